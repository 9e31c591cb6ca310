#include <gtest/gtest.h>

#include "platform/json.h"

namespace stilts {

// Outside the unnamed namespace, as a real record is: there the writer the macro also declares
// would be an unused internal function.
struct JsonRecordTestRecord {
  std::string name = "unset";
  int count = 7;
  double share = 0.5;
};
STILTS_JSON_RECORD(JsonRecordTestRecord, name, count, share)

namespace {

using Record = JsonRecordTestRecord;

TEST(JsonRecord, FillsFieldsByNameAndKeepsTheRest) {
  auto r = ReadJsonRecord<Record>(R"({"name":"coin","extra":true,"share":0.25})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, "coin");
  EXPECT_EQ(r->count, 7) << "no member: the field keeps its value";
  EXPECT_EQ(r->share, 0.25);
}

TEST(JsonRecord, RefusesWhatIsNotARecord) {
  for (const char* text : {"", "[1,2]", "{\"count\":\"many\"}", "{broken"})
    EXPECT_FALSE(ReadJsonRecord<Record>(text)) << text;
}

}  // namespace
}  // namespace stilts
