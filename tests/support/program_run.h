// The real `stilts` binary run as a player's shell would: its exit code, what it printed and
// what it said on stderr. Shared by the command-line tests.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace stilts {

/// A fresh folder under /tmp, removed with everything in it when the object goes.
struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const std::string& name = "stilts-test") {
    std::string tmpl = "/tmp/" + name + "-XXXXXX";
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

struct ProgramOutcome {
  /// -1 for a death by signal.
  int exitCode = -1;
  std::string out, err;
  /// The non-empty lines of stdout.
  std::vector<std::string> OutLines() const {
    std::vector<std::string> lines;
    std::istringstream s(out);
    for (std::string l; std::getline(s, l);)
      if (!l.empty()) lines.push_back(l);
    return lines;
  }
};

/// Runs `stilts ARGS`; `prefix` goes before the binary (variables, `cd DIR &&`, xvfb-run).
inline ProgramOutcome RunStilts(const std::string& args, const std::string& prefix = "") {
  TempDir scratch("stilts-run");
  const std::filesystem::path err = scratch.path / "stderr.txt";
  const std::string cmd = prefix + " " + STILTS_BINARY + " " + args + " 2>" + err.string();
  ProgramOutcome r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream ss;
  ss << std::ifstream(err).rdbuf();
  r.err = ss.str();
  return r;
}

}  // namespace stilts
