// The disk fills up mid-game in the window: the player reads so on screen before it closes.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support/window_fixture.h"

namespace stilts {
namespace {

class SaveFailureWindow : public WindowFixture<> {};

TEST_F(SaveFailureWindow, AFullDiskIsToldOnScreenBeforeTheGameCloses) {
  // A disk too small for the store's log: mounting it needs root, as CI runs.
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  const std::filesystem::path disk = dir / "disk";
  std::filesystem::create_directories(disk);
  ASSERT_EQ(mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k"), 0) << strerror(errno);
  struct Unmount {
    std::filesystem::path p;
    ~Unmount() { umount(p.c_str()); }
  } unmount{disk};
  const std::string shot = (dir / "notice.png").string();
  ProgramOutcome r = RunStilts("--autoplay --frames 20000 --size 360x640 --data-dir " +
                               (disk / "data").string() + " --screenshot " + shot);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("the disk holding " + (disk / "data").string() + " is full"),
            std::string::npos)
      << r.err;
  // The notice: a dark panel across the middle of the screen with red writing on it.
  int w = 0, h = 0, channels = 0;
  unsigned char* px = stbi_load(shot.c_str(), &w, &h, &channels, 3);
  ASSERT_NE(px, nullptr) << "no picture of the notice";
  int panel = 0, red = 0, all = 0;
  for (int y = h * 2 / 5; y < h * 3 / 5; ++y)
    for (int x = w / 5; x < w * 4 / 5; ++x, ++all) {
      const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 3;
      panel += p[0] < 50 && p[1] < 55 && p[2] < 70;
      red += p[0] > 170 && p[1] < 110 && p[2] < 110;
    }
  stbi_image_free(px);
  EXPECT_GT(panel, all / 2);
  EXPECT_GT(red, 50) << "no writing on the notice";
}

}  // namespace
}  // namespace stilts
