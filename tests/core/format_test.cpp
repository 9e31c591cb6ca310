// Numbers on labels: plain decimals from either standard library.
#include <gtest/gtest.h>

#include "core/format.h"

namespace stilts {
namespace {

TEST(ShortestDecimal, PlainDigitsWhicheverLibraryFormats) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {10, "10"},    {24, "24"}, {12.5f, "12.5"},   {100000, "100000"},
      {0.1f, "0.1"}, {0, "0"},   {-3.25f, "-3.25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortestDecimal(c.value), c.text);
    EXPECT_EQ(ShortestDecimalByPrintf(c.value), c.text) << "the browser build's path";
  }
  // A float that is not a short decimal still reads back as itself.
  float odd = 2.4000001f;
  EXPECT_EQ(std::strtof(ShortestDecimalByPrintf(odd).c_str(), nullptr), odd);
}

}  // namespace
}  // namespace stilts
