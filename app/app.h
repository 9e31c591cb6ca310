#pragma once

#include <string>
#include <vector>

namespace stilts {

/// The whole `stilts` program; returns the process exit code.
int RunApp(const std::vector<std::string>& args);

}  // namespace stilts
