// Headless races with skin rewards switched on remotely, run as a player's script would.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

namespace fs = std::filesystem;

TEST(SkinCli, TwelveRacesWithWheelRewardOnAllReport) {
  char tmpl[] = "/tmp/stilts-skin-cli-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  std::ofstream(dir / "remote.json") << R"({"wheelreward_enabled": true})";
  std::string cmd = std::string(STILTS_BINARY) +
                    " --headless --autoplay --races 12 --remote-config " +
                    (dir / "remote.json").string() + " --data-dir " + (dir / "data").string() +
                    " 2>" + (dir / "err.txt").string();
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = pclose(p);
  std::ifstream errFile(dir / "err.txt");
  std::stringstream err;
  err << errFile.rdbuf();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err.str();

  std::istringstream lines(out);
  int races = 0, wins = 0;
  for (std::string l; std::getline(lines, l);) {
    if (l.empty()) continue;
    auto j = nlohmann::json::parse(l);
    ++races;
    wins += j["result"] == "won";
    ASSERT_TRUE(j.contains("skin")) << l;
    EXPECT_EQ(j["skin"], 0) << "the careful player declines every skin offer";
  }
  EXPECT_EQ(races, 12) << out << err.str();
  EXPECT_GT(wins, 0);
  fs::remove_all(dir);
}

}  // namespace
