#include <emscripten.h>

#include "app/web.h"

int main(int argc, char** argv) {
  // A fresh race each visit unless the page names a seed.
  auto seed = static_cast<uint64_t>(emscripten_get_now() * 1000.0) ^ 0x9e3779b97f4a7c15ull;
  return stilts::RunWeb(stilts::ParseWebArguments({argv + 1, argv + argc}, seed));
}
