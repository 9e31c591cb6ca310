// The remote-config "server" file: every problem is a message, never an exception.
#include "fuzz/fuzz.h"
#include "sdk/local_sdks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::map<std::string, stilts::RemoteValue, std::less<>> values;
  stilts::ParseRemoteConfig(stilts::fuzz::Text(data, size), values);
  return 0;
}
