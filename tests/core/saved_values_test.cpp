// Values read back from an edited or damaged store are clamped before the game computes with
// them (the asan preset's undefined-behaviour checks catch any overflow left).
#include <gtest/gtest.h>

#include <climits>

#include "core/saved_progress.h"

namespace stilts {
namespace {

// Feeds extreme integers to an in-memory settings store and checks two defences separately:
// ClampStoredValues, which rewrites the store, and the progress rules, which must give usable
// results from a store that was not clamped. Each case builds a fresh store, so no value carries
// over to the next.
TEST(SavedValues, OutOfRangeValuesAreClampedAndWrittenBack) {
  struct Case {
    std::string_view key;
    int32_t stored, expected;
  } cases[] = {
      {keys::CoinCount, -50, 0},
      {keys::CoinCount, INT32_MAX, INT32_MAX},
      {keys::KeyCount, -1, 0},
      {keys::KeyCount, 40, 3},
      {keys::ReachedLevel, INT32_MAX, kMaxLevelReached},
      {keys::DisplayedLevel, INT32_MIN, 0},
      {keys::MaxSpedd, INT32_MAX, 205},
      {keys::MaxSpedd, INT32_MIN, 140},
      {keys::MaxSpeed, 0, 140},
      {keys::ScaleUpSpeed, INT32_MAX, 6},
      {keys::ScaleUpSpeed, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
    auto s = MemorySettingsStore();
    s->SetInt(c.key, c.stored);
    // The result counts corrections: a KeyCount of 40 becomes 3 and gives 1, while a ScaleUpSpeed
    // of 3 is already in range and gives 0.
    EXPECT_EQ(progress::ClampStoredValues(*s), c.stored == c.expected ? 0 : 1);
    // The fallback -7 is none of the expected values, so a key missing from the store cannot pass.
    EXPECT_EQ(s->GetInt(c.key, -7), c.expected);
  }
}

TEST(SavedValues, RulesStayInRangeAtTheExtremes) {
  for (int32_t v : {INT32_MIN, -1, INT32_MAX}) {
    SCOPED_TRACE(v);
    auto s = MemorySettingsStore();
    for (const SavedRange& r : kSavedRanges) s->SetInt(r.key, v);
    // Read without clamping first: the rules must hold on their own.
    EXPECT_GE(progress::ShownLevelNumber(*s), 1);
    EXPECT_LE(progress::ShownLevelNumber(*s), kMaxLevelReached + 1);
    EXPECT_EQ(progress::LevelName(*s), v < 0 ? "Level(1)" : "Level(1000001)");
    EXPECT_GE(progress::SpeedLevel(*s), 1);
    EXPECT_LE(progress::SpeedLevel(*s), 14);
    EXPECT_GE(progress::ScalingLevel(*s), 1);
    EXPECT_LE(progress::ScalingLevel(*s), 7);
    // With INT32_MAX stored, adding one to the raw value would overflow, so the step has to stay
    // within the limit by itself.
    progress::AdvanceDisplayedLevel(*s);
    EXPECT_LE(progress::DisplayedLevel(*s), kMaxLevelReached);
    EXPECT_FLOAT_EQ(progress::GrowthStep(v), v < 0 ? 0.05f : 0.11f);
  }
}

TEST(SavedValues, AStringInPlaceOfANumberIsLeftAlone) {
  auto s = MemorySettingsStore();
  s->SetString(keys::CoinCount, "-5");
  // An entry stored as text is skipped and not counted, although -5 as a number would be below the
  // floor of 0.
  EXPECT_EQ(progress::ClampStoredValues(*s), 0);
  EXPECT_EQ(s->GetString(keys::CoinCount, ""), "-5");
}

}  // namespace
}  // namespace stilts
