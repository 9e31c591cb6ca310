// The event log `stilts events` summarises: any bytes, line by line, never an exception.
#include <algorithm>

#include "fuzz/fuzz.h"
#include "sdk/event_summary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace stilts;
  const std::string text = fuzz::Text(data, size);
  EventSummary s;
  s.Read(text);
  int64_t lines = 0;
  for (size_t from = 0; from < text.size();) {
    size_t end = std::min(text.find('\n', from), text.size());
    lines += end > from;
    from = end + 1;
  }
  // Every line counted once, every sum within its range.
  if (s.events + s.unreadable != lines) __builtin_trap();
  for (const auto* tally : {&s.earned, &s.spent})
    for (const auto& [currency, sum] : *tally)
      if (sum < 0) __builtin_trap();
  for (const auto& [network, t] : s.impressions)
    if (!(t.revenue >= 0) || t.revenue > 1e300) __builtin_trap();
  for (const std::string& line : s.errorLines)
    if (line.size() > 4 * EventSummary::kLineBytes + 3) __builtin_trap();  // each byte escaped
  return 0;
}
