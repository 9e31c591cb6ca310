// A finger script; an error line quotes at most a short, escaped piece of the input.
#include "data/limits.h"
#include "fuzz/fuzz.h"
#include "headless/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace stilts;
  try {
    auto events = ParseInputScript(fuzz::Text(data, size), "script.txt");
    for (size_t i = 1; i < events.size(); ++i)
      if (events[i].seconds < events[i - 1].seconds) __builtin_trap();
  } catch (const InputScriptError& e) {
    std::string what = e.what();
    for (unsigned char c : what)
      if (c < 0x20 || c == 0x7f) __builtin_trap();  // a raw control byte reached the message
    if (what.size() > 200 + 4 * limits::kEchoBytes) __builtin_trap();
  }
  return 0;
}
