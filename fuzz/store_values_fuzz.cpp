// Values read back from a store someone edited: each saved number clamped into its range, and
// the rules built on them free of overflow (the sanitizers catch any).
#include <cstring>

#include "core/saved_progress.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace stilts;
  auto store = MemorySettingsStore();
  constexpr size_t kKeys = std::size(kSavedRanges);
  // Five bytes a value: which key (or a string in its place), then the 32 bits.
  for (size_t at = 0; at + 5 <= size; at += 5) {
    const SavedRange& r = kSavedRanges[data[at] % kKeys];
    int32_t v;
    std::memcpy(&v, data + at + 1, 4);
    if (data[at] >= 0xf0)
      store->SetString(r.key, std::to_string(v));
    else
      store->SetInt(r.key, v);
  }
  progress::ClampStoredValues(*store);
  for (const SavedRange& r : kSavedRanges) {
    int32_t v = store->GetInt(r.key, r.min);
    if (store->GetInt(r.key, r.min) == store->GetInt(r.key, r.max) && (v < r.min || v > r.max))
      __builtin_trap();
  }
  (void)progress::ShownLevelNumber(*store);
  (void)progress::LevelName(*store);
  (void)progress::SpeedLevel(*store);
  (void)progress::ScalingLevel(*store);
  progress::AdvanceDisplayedLevel(*store);
  (void)progress::GrowthStep(store->GetInt(keys::ScaleUpSpeed, 0));
  return 0;
}
