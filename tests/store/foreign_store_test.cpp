// A store that is not the game's, and a full disk: refused or stopped with one line that says
// why and where, the file kept as it was and nothing left beside it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/settings_store.h"
#include "tests/support/program_run.h"

namespace stilts {
namespace {

namespace fs = std::filesystem;

// Returns the raw bytes, so a store can be compared before and after an attempt to open it. A file
// that cannot be opened gives an empty string.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Changes the database directly through SQLite, past the game's store. sqlite3_open would create a
// missing file, so GameStore has to run first. The connection is closed before the game opens the
// file.
void Sql(const fs::path& db, const std::string& sql) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
  // The message stays null on success, and sqlite3_free accepts null.
  sqlite3_free(error);
  sqlite3_close(raw);
}

// The game's own store holding a few coins.
fs::path GameStore(const fs::path& dir) {
  // The store is a temporary that goes at the end of the statement, so this function does not keep
  // it open while a test alters the file.
  OpenSettingsStore(dir.string(), nullptr)->SetInt("coinCount", 120);
  return dir / "progress.db";
}

// Each case adds one foreign thing to a valid store. The last field is what the refusal must
// mention: the object's name, or for a changed settings table the words about its columns.
TEST(ForeignStore, ASchemaBesideTheGamesTableIsRefusedAndTheFileKept) {
  struct Case {
    const char* what;
    const char* sql;
    const char* names;
  } cases[] = {
      {"trigger", "CREATE TRIGGER wipe AFTER INSERT ON settings BEGIN DELETE FROM settings; END",
       "wipe"},
      {"view", "CREATE VIEW everything AS SELECT * FROM settings", "everything"},
      {"table", "CREATE TABLE extra (x)", "extra"},
      {"index", "CREATE INDEX by_value ON settings (value)", "by_value"},
      {"columns", "DROP TABLE settings; CREATE TABLE settings (key TEXT, value, extra)",
       "other columns"},
  };
  // A new directory for each case keeps one case's change from causing the refusal of the next.
  for (const Case& c : cases) {
    TempDir dir("stilts-foreign");
    fs::path db = GameStore(dir.path);
    Sql(db, c.sql);
    // Taken after the foreign SQL and before the opening, so a difference later can only come from
    // the refused opening.
    const std::string before = Read(db);
    try {
      OpenSettingsStore(dir.path.string(), nullptr);
      // Reached only when nothing was thrown. It records the failure without ending the loop, so
      // the other cases still run.
      ADD_FAILURE() << c.what << " was opened";
    } catch (const DataDirError& e) {
      EXPECT_NE(std::string(e.what()).find(db.string() + " is not the game's"), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
    }
    EXPECT_EQ(Read(db), before) << c.what << ": the refused file was changed";
  }
  // The game's own store, fresh or used, opens.
  TempDir dir("stilts-foreign");
  // The counterpart to the refusals: an unaltered store opens and still holds its 120 coins.
  GameStore(dir.path);
  EXPECT_EQ(OpenSettingsStore(dir.path.string(), nullptr)->GetInt("coinCount", 0), 120);
}

TEST(ForeignStore, TheGameRefusesAStoreWithATriggerInOneLine) {
  TempDir dir("stilts-foreign");
  fs::path db = GameStore(dir.path);
  Sql(db, "CREATE TRIGGER wipe AFTER UPDATE ON settings BEGIN DELETE FROM settings; END");
  ProgramOutcome r = RunStilts("--headless --autoplay --races 2 --data-dir " + dir.path.string());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.empty()) << "raced on a foreign store:\n" << r.out;
  // Comparing the whole error output, newline included, also proves that nothing else was printed
  // beside the one line.
  EXPECT_EQ(r.err, "stilts: saved progress at " + db.string() +
                       " is not the game's: it holds a trigger \"wipe\"; it was left as it is "
                       "(move it away to start fresh)\n");
}

// A tmpfs that the test fills; mounting it needs root, as CI runs.
class FullDisk : public ::testing::Test {
 protected:
  TempDir scratch{"stilts-full"};
  fs::path disk = scratch.path / "disk";
  // A skip or a failed assertion here keeps the test body from running, but TearDown still runs.
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
    fs::create_directories(disk);
    ASSERT_EQ(mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k"), 0) << strerror(errno);
    // Set only once the mount has succeeded, so TearDown never unmounts something this test did
    // not mount.
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount(disk.c_str());
  }
  // Flushing after each block makes a write that no longer fits show at once, which ends the loop.
  // Whatever a test needs on the disk has to be there before this call.
  void Fill() {
    std::ofstream out(disk / "filler", std::ios::binary);
    std::string block(4096, 'x');
    while (out.write(block.data(), block.size()) && out.flush()) {
    }
  }

 private:
  bool mounted_ = false;
};

TEST_F(FullDisk, AStoreOnAFullDiskSaysSoAndWhereKeepsItsValuesAndLeavesNoSideFiles) {
  const fs::path data = disk / "data";
  // The store is made while there is still room, so the run on the full disk has 120 coins to
  // keep.
  GameStore(data);
  Fill();
  ProgramOutcome r = RunStilts("--headless --autoplay --races 3 --data-dir " + data.string());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("stilts: the disk holding " + data.string() + " is full"), std::string::npos)
      << r.err;
  // SQLite's own wording must not reach the player in place of the line above.
  EXPECT_EQ(r.err.find("disk I/O error"), std::string::npos) << r.err;
  for (const char* side : {"progress.db-shm", "progress.db-wal"})
    EXPECT_FALSE(fs::exists(data / side)) << side << " was left behind";
  // Freeing the space first lets the store open normally, so the check is about its values and not
  // about the disk.
  fs::remove(disk / "filler");
  EXPECT_EQ(OpenSettingsStore(data.string(), nullptr)->GetInt("coinCount", 0), 120);
}

TEST_F(FullDisk, AScreenshotOnAFullDiskOrADeviceFailsWithOneLineAndLeavesNothing) {
  std::string why;
  Fill();
  // Writes to /dev/full fail with "No space left on device" on their own, so the second target
  // covers a device that is not on the small disk.
  for (const std::string& shot : {(disk / "shot.png").string(), std::string("/dev/full")}) {
    ProgramOutcome r =
        RunStilts("--frames 3 --size 360x640 --screenshot " + shot, "SDL_VIDEODRIVER=offscreen");
    if (r.err.find("no display") != std::string::npos) GTEST_SKIP() << r.err;
    EXPECT_EQ(r.exitCode, 1) << shot;
    EXPECT_NE(r.err.find("stilts: screenshot not saved: cannot write " + shot +
                         ": No space left on device"),
              std::string::npos)
        << r.err;
  }
  // Walks the whole disk rather than looking for shot.png, so a partial file under another name is
  // caught too.
  for (const auto& e : fs::directory_iterator(disk))
    EXPECT_EQ(e.path().filename(), "filler") << "left behind: " << e.path();
}

}  // namespace
}  // namespace stilts
