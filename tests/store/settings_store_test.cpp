/*
 * Exercises the settings store from outside, by opening it, writing, closing or killing it, and
 * reading back. Tests that hold for both kinds of store run once on the memory store and once on
 * the SQLite one; the rest work on database files in a temporary directory, which they damage,
 * copy or make read-only between two openings. A directory admits one open store at a time, so a
 * test must close its store before it opens the next one there. Child processes are forked where a
 * writer has to die or run without root rights, and the parent judges them by exit status or by a
 * report sent through a pipe.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/engine.h"

namespace stilts {
namespace {

namespace fs = std::filesystem;

// A fresh directory under /tmp, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/stilts-store-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    // The error_code overload reports failure through `ec`; the throwing one could end the program
    // from inside a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy would remove the directory while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Only joins text and creates nothing, so `name` may hold slashes, as in "a/b/c".
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A file that cannot be opened gives an empty string, not an error, so callers that need content
// check the size themselves.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before a
  // store opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Files the store moved aside, oldest name first.
std::vector<std::string> MovedAside(const TempDir& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().starts_with("progress.db.corrupt-"))
      found.push_back(e.path().string());
  // directory_iterator promises no order, and the stderr test relies on back() being the last
  // name.
  std::sort(found.begin(), found.end());
  return found;
}

// Runs `write` against a store in a child process that kills itself with SIGKILL as soon as
// `write` returns, so nothing gets a chance to be flushed on the way out.
void WriteThenKill(const std::string& dir, const std::function<void(SettingsStore&)>& write) {
  pid_t pid = fork();
  // An ASSERT leaves only this helper: the calling test records the failure and carries on.
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // An exception must not leave this block, or the child would unwind into the test runner and
    // go on as a second copy of it.
    try {
      auto store = OpenSettingsStore(dir, nullptr);
      write(*store);
      // SIGKILL cannot be caught, so the store's destructor never runs and only what the writes
      // themselves made durable is left.
      raise(SIGKILL);
    } catch (...) {
    }
    // Reached only when opening or writing threw. _exit skips exit handlers and the flushing of
    // output buffers copied from the parent, and the normal exit status fails the parent's signal
    // check.
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the writing child failed before it was killed (status " << status << ")";
}

// One value of each kind and every type change; ExpectSample checks what a reader sees.
void WriteSample(SettingsStore& s) {
  s.SetInt("coins", 250);
  s.SetInt("zero", 0);
  s.SetInt("min", INT32_MIN);
  s.SetInt("max", INT32_MAX);
  s.SetString("skin", "zebra");
  s.SetString("digits", "42");               // text that looks like a number stays text
  s.SetString("empty", std::string_view{});  // an empty view has no data pointer
  // The next four writes change a key's type in both directions. The last write decides, and the
  // value of the earlier type must be gone.
  s.SetString("to int", "text");
  s.SetInt("to int", 7);
  s.SetInt("to string", 7);
  s.SetString("to string", "text");
  s.SetInt("overwritten", 1);
  s.SetInt("overwritten", 2);
}

// Reads each key through both getters, because a value asked for as the wrong type must give the
// caller's default, not a conversion. For "digits", which holds the text "42", GetInt returns -1
// and GetString returns "42", while HasKey is true whatever the type.
void ExpectSample(const SettingsStore& s) {
  struct Case {
    const char* key;
    bool has;
    int32_t asInt;         // with default -1
    const char* asString;  // with default "default"
  };
  // The last two keys are never written. "Coins" differs from the stored "coins" only in case, so
  // it shows that lookup is case-sensitive.
  const Case cases[] = {
      {"coins", true, 250, "default"},
      {"zero", true, 0, "default"},
      {"min", true, INT32_MIN, "default"},
      {"max", true, INT32_MAX, "default"},
      {"skin", true, -1, "zebra"},
      {"digits", true, -1, "42"},
      {"empty", true, -1, ""},
      {"to int", true, 7, "default"},
      {"to string", true, -1, "text"},
      {"overwritten", true, 2, "default"},
      {"missing", false, -1, "default"},
      {"Coins", false, -1, "default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(s.HasKey(c.key), c.has);
    EXPECT_EQ(s.GetInt(c.key, -1), c.asInt);
    EXPECT_EQ(s.GetString(c.key, "default"), c.asString);
  }
}

enum class Kind { Memory, Sqlite };

class StoreTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override { store_ = Open(); }
  std::unique_ptr<SettingsStore> Open() {
    // Each opening gets the same `log_`, so lines logged before and after a reopen add up in one
    // place.
    return GetParam() == Kind::Memory ? MemorySettingsStore()
                                      : OpenSettingsStore(dir_.path(), &log_);
  }
  // The memory store has nothing to reopen from, so it keeps its instance.
  void Reopen() {
    if (GetParam() == Kind::Memory) return;
    // The old store must close first. A plain assignment would run Open() while the old one still
    // holds the directory, and that is refused.
    store_.reset();
    store_ = Open();
  }

  // Members are destroyed in reverse order, so `store_` goes first, while the log it was given and
  // its directory still exist. Keep it declared last.
  TempDir dir_;
  Log log_;
  std::unique_ptr<SettingsStore> store_;
};

// The lambda supplies the last part of each test's name, so a failure reads ".../Memory" or
// ".../Sqlite" instead of an index.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Kind::Memory, Kind::Sqlite),
                         [](const auto& info) {
                           return info.param == Kind::Memory ? "Memory" : "Sqlite";
                         });

TEST_P(StoreTest, ValuesKeepTheirTypeAcrossReopen) {
  WriteSample(*store_);
  ExpectSample(*store_);
  Reopen();
  ExpectSample(*store_);
  // Opening a healthy database, new or existing, must log nothing.
  EXPECT_TRUE(log_.lines().empty());
}

TEST_P(StoreTest, KeysAndValuesAreDataNotSql) {
  // Each text serves as a key and as a value. The one with a NUL passes its length, 3 + 1 + 6 =
  // 10, because a string built from the bare literal would end after "nul".
  const std::string texts[] = {
      "'; DROP TABLE settings; --",
      "'",
      "\"quoted\" and 'single'",
      "?1 ?2 :key @v $x",
      std::string("nul\0inside", 10),
      "",
      "кошка 🏁",
  };
  // An unrelated row that would be lost if the first text ran as SQL and dropped the table.
  store_->SetInt("sentinel", 99);
  for (size_t i = 0; i < std::size(texts); ++i) {
    store_->SetString(texts[i], texts[i]);
    // The prefix keeps this key apart from the text key; without it the number would replace the
    // string just written.
    store_->SetInt("int " + texts[i], static_cast<int32_t>(i));
  }
  Reopen();
  for (size_t i = 0; i < std::size(texts); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(store_->GetString(texts[i], "default"), texts[i]);
    EXPECT_EQ(store_->GetInt("int " + texts[i], -1), static_cast<int32_t>(i));
  }
  EXPECT_FALSE(store_->HasKey("nul"));  // the key did not stop at its NUL byte
  EXPECT_EQ(store_->GetInt("sentinel", -1), 99);
}

TEST_P(StoreTest, TransactionsCommitWholeAndRollBackWholeInnerOnesAlone) {
  store_->SetInt("coins", 10);
  store_->SetString("name", "before");
  {
    StoreTransaction tx(*store_);
    store_->SetInt("coins", 20);
    store_->SetString("name", "after");
    store_->SetInt("new", 1);
    EXPECT_EQ(store_->GetInt("coins", 0), 20) << "a transaction reads its own writes";
    store_->Save();  // waits for the commit
  }                  // left without Commit()
  // Save() ran inside the transaction, yet the writes are undone: "coins" goes from 20 back to 10,
  // and "new", which had no earlier value, does not exist at all.
  EXPECT_EQ(store_->GetInt("coins", 0), 10);
  EXPECT_EQ(store_->GetString("name", ""), "before");
  EXPECT_FALSE(store_->HasKey("new"));

  // InTransaction must roll back and also let the exception through to its caller.
  EXPECT_THROW(InTransaction(*store_,
                             [&] {
                               store_->SetInt("coins", 30);
                               throw std::runtime_error("the action failed half-way");
                             }),
               std::runtime_error);
  EXPECT_EQ(store_->GetInt("coins", 0), 10);

  // The outer transaction writes 40. The first inner one ends without a commit, which drops "keys"
  // and takes "coins" from 41 back to 40, not to the 10 from before the outer one. The second
  // inner one completes, so its "nested" is kept along with the outer's writes.
  InTransaction(*store_, [&] {
    store_->SetInt("coins", 40);
    {
      StoreTransaction inner(*store_);
      store_->SetInt("keys", 2);
      store_->SetInt("coins", 41);
    }
    InTransaction(*store_, [&] { store_->SetString("name", "nested"); });
  });
  // Reopening before the checks makes the SQLite case read what was committed, not the state of
  // the live store.
  Reopen();
  EXPECT_EQ(store_->GetInt("coins", 0), 40);
  EXPECT_FALSE(store_->HasKey("keys"));
  EXPECT_EQ(store_->GetString("name", ""), "nested");

  store_->SetInt("coins", 50);  // outside any transaction again: a write commits itself
  Reopen();
  EXPECT_EQ(store_->GetInt("coins", 0), 50);
}

// Holds only a directory: how and when a store opens is what these tests are about, so each opens
// its own.
class SqliteStoreTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(SqliteStoreTest, WriteSurvivesKillRightAfterItReturns) {
  WriteThenKill(dir_.path(), WriteSample);
  // The temporary store lives until the end of the full statement, so it is open for all of
  // ExpectSample and closed right after.
  ExpectSample(*OpenSettingsStore(dir_.path(), nullptr));
}

TEST_F(SqliteStoreTest, SaveLeavesEverythingInTheDatabaseFile) {
  auto store = OpenSettingsStore(dir_.path(), nullptr);
  WriteSample(*store);
  store->Save();
  // Only the main file is copied: what is still in the WAL would be missing.
  TempDir copy;
  // The original is still open here, so closing it cannot be what moved the data into the main
  // file; Save() has to have done it.
  fs::copy_file(dir_ / "progress.db", copy / "progress.db");
  ExpectSample(*OpenSettingsStore(copy.path(), nullptr));
}

TEST_F(SqliteStoreTest, CorruptFileIsMovedAsideAndTheStoreStartsFresh) {
  const std::string db = dir_ / "progress.db";
  struct Case {
    const char* name;
    // Starts in an empty directory and must leave a damaged progress.db with no store open on it,
    // since the shared checks below open one.
    std::function<void()> corrupt;
  };
  const Case cases[] = {
      {"text garbage",
       [&] {
         std::string garbage;
         for (int i = 0; i < 200; ++i)
           garbage += "this is not a database, line " + std::to_string(i) + "\n";
         WriteFile(db, garbage);
       }},
      {"damaged pages behind a valid header",
       [&] {
         {
           // The inner scope closes the store before the raw bytes are read, so that the rows are
           // in the main file and not in the WAL. 300 values of 100 bytes come to about 30,000
           // bytes, well over the 12,288 needed below.
           auto s = OpenSettingsStore(dir_.path(), nullptr);
           for (int i = 0; i < 300; ++i)
             s->SetString("key " + std::to_string(i), std::string(100, 'v'));
         }
         std::string bytes = ReadFile(db);
         // The fill below reaches offset 12,288, so a shorter file would make it write past the
         // end of the string.
         ASSERT_GT(bytes.size(), 3 * 4096u);
         // Overwrites bytes 4096 to 12,287 and leaves the first 4096 alone, so the file still
         // starts like a real database.
         std::fill(bytes.begin() + 4096, bytes.begin() + 3 * 4096, '\xAB');
         WriteFile(db, bytes);
       }},
      {"free-page list damaged, which only a later write would reach",
       [&] {
         {
           auto s = OpenSettingsStore(dir_.path(), nullptr);
           for (int i = 0; i < 300; ++i)
             s->SetString("key " + std::to_string(i), std::string(100, 'v'));
         }
         // Header numbers are big-endian: 00 00 03 e8 is 3 * 256 + 232 = 1000, and 00 00 00 01 is
         // a count of 1. Eight bytes replace eight, so the file keeps its size and its rows stay
         // untouched.
         std::string bytes = ReadFile(db);
         // The header's first free-list page and free-page count: page 1000, far past the end.
         bytes.replace(32, 8, std::string("\0\0\x03\xe8\0\0\0\x01", 8));
         WriteFile(db, bytes);
       }},
      {"garbage next to the WAL of a killed session",
       [&] {
         // The WAL holds only the page of the last write, so the garbage header is read. Closing
         // that attempt must not checkpoint the WAL into the file that is kept.
         WriteSample(*OpenSettingsStore(dir_.path(), nullptr));
         // A clean close would clear the WAL away; the kill leaves it next to the database, as the
         // next check confirms.
         WriteThenKill(dir_.path(), [](SettingsStore& s) { s.SetInt("coins", 1); });
         ASSERT_GT(fs::file_size(db + "-wal"), 0u);
         WriteFile(db, std::string(8192, 'x'));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting empty lets the checks expect exactly one moved file and keeps one case's rows out
    // of the next.
    fs::remove_all(dir_.path());
    fs::create_directory(dir_.path());
    c.corrupt();
    // Taken after the damage and before the opening, so the comparison below shows the file was
    // moved byte for byte.
    const std::string before = ReadFile(db);

    Log log;
    log.SetEcho(false);
    auto store = OpenSettingsStore(dir_.path(), &log);

    auto moved = MovedAside(dir_);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(std::regex_match(moved[0], std::regex(".*/progress\\.db\\.corrupt-\\d{8}-\\d{6}")))
        << moved[0];
    EXPECT_EQ(ReadFile(moved[0]), before);
    ASSERT_EQ(log.lines().size(), 1u);
    // The trailing space matters: the moved file's name begins with the same path, so `db` alone
    // would also match there.
    EXPECT_NE(log.lines()[0].find(db + " "), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(moved[0]), std::string::npos) << log.lines()[0];

    // These keys come from the cases' own sample data, so finding one would mean old rows, perhaps
    // from a leftover WAL, leaked into the new database.
    EXPECT_FALSE(store->HasKey("coins"));
    EXPECT_FALSE(store->HasKey("key 1"));
    store->SetInt("after", 5);
    store.reset();
    // The replacement must be an ordinary database: it keeps its data over a reopen, and this
    // opening adds no second log line.
    store = OpenSettingsStore(dir_.path(), &log);
    EXPECT_EQ(store->GetInt("after", -1), 5);
    EXPECT_FALSE(store->HasKey("coins"));
    EXPECT_EQ(log.lines().size(), 1u);
  }
}

TEST_F(SqliteStoreTest, SecondCorruptionKeepsTheFirstBackup) {
  const std::string db = dir_ / "progress.db";
  WriteFile(db, "first garbage");
  OpenSettingsStore(dir_.path(), nullptr).reset();
  WriteFile(db, "second garbage");
  // Both moves probably fall within the same second, so a name built from the time alone would
  // clash and could cost the first backup.
  OpenSettingsStore(dir_.path(), nullptr).reset();

  auto moved = MovedAside(dir_);
  ASSERT_EQ(moved.size(), 2u);
  std::vector<std::string> contents = {ReadFile(moved[0]), ReadFile(moved[1])};
  // Sorted by content, so the test does not depend on which backup got which name.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first garbage", "second garbage"}));
}

TEST_F(SqliteStoreTest, CorruptFileIsReportedOnStderrWhateverTheLog) {
  const std::string db = dir_ / "progress.db";
  // Both rounds share the directory. The second overwrites the healthy database left by the first,
  // so two moved files exist by then and back() picks the later one.
  for (bool withLog : {false, true}) {
    SCOPED_TRACE(withLog ? "quiet log" : "no log");
    WriteFile(db, "not a database at all");
    Log log;
    log.SetEcho(false);
    ::testing::internal::CaptureStderr();
    OpenSettingsStore(dir_.path(), withLog ? &log : nullptr).reset();
    std::string err = ::testing::internal::GetCapturedStderr();
    auto moved = MovedAside(dir_);
    ASSERT_FALSE(moved.empty());
    // Exactly one line in both rounds: the message is neither lost without a log nor printed twice
    // with one.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("saved progress at " + db + " was unreadable"), std::string::npos) << err;
    EXPECT_NE(err.find("moved it to " + moved.back()), std::string::npos) << err;
  }
}

// One game per data directory: a second store on it is refused while the first is open, and
// the directory is free again once it closes (or its process dies: see the kill tests).
TEST_F(SqliteStoreTest, SecondStoreOnTheDirectoryIsRefusedWhileTheFirstIsOpen) {
  auto first = OpenSettingsStore(dir_.path(), nullptr);
  first->SetInt("coins", 497);
  // A try block instead of EXPECT_THROW, because the message is checked too. Any other exception
  // type escapes and fails the test.
  try {
    OpenSettingsStore(dir_.path(), nullptr);
    ADD_FAILURE() << "a second store opened";
  } catch (const DataDirError& e) {
    EXPECT_NE(std::string(e.what()).find("the data directory " + dir_.path() +
                                         " is in use by another stilts process"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(first->GetInt("coins", 0), 497);
  first->SetInt("coins", 498);  // the refused open left the first untouched
  first.reset();
  EXPECT_EQ(OpenSettingsStore(dir_.path(), nullptr)->GetInt("coins", 0), 498);
}

// Runs `body` in a child as a player would, without root's right to write read-only files;
// returns what it reported ("" for success).
std::string AsPlayer(const std::string& dir, const std::function<std::string()>& body) {
  // The child has its own copy of memory, so its report has to come back through a pipe.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  if (geteuid() == 0) {
    namespace fs = std::filesystem;
    // mkdtemp makes its directory accessible to the owner only. The unprivileged child needs to
    // pass through the parent of `dir` and to create files in `dir` itself, so `dir` must already
    // exist inside a directory that may be opened up this way.
    fs::permissions(fs::path(dir).parent_path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(dir, fs::perms::all);
  }
  pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return "cannot fork";
  }
  if (pid == 0) {
    close(pipeFds[0]);
    std::string report;
    // The group goes first: once setuid has given up root, the process may no longer change its
    // group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) report = "cannot drop root";
    if (report.empty()) try {
        report = body();
      } catch (const std::exception& e) {
        report = std::string("threw: ") + e.what();
      }
    if (write(pipeFds[1], report.data(), report.size()) < 0) _exit(2);
    // Ends the child here, so it never returns into the test and removes the directory its parent
    // still uses.
    _exit(0);
  }
  // While the parent keeps its own write end open, the read loop below never sees end of file and
  // hangs.
  close(pipeFds[1]);
  std::string report;
  char buf[512];
  // Reads to the end before waiting: a child blocked on a full pipe would never exit if the parent
  // waited first.
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) report.append(buf, n);
  close(pipeFds[0]);
  // A child that died before reporting must not read as success.
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return report + " (lost the child)";
  // Each of these endings adds text, so even an empty report turns into a failure, such as " (the
  // child exited with 2)".
  if (WIFSIGNALED(status))
    return report + " (the child died of signal " + std::to_string(WTERMSIG(status)) + ")";
  if (WEXITSTATUS(status) != 0)
    return report + " (the child exited with " + std::to_string(WEXITSTATUS(status)) + ")";
  return report;
}

TEST_F(SqliteStoreTest, ReadOnlyDatabaseIsRefusedAndLeavesNoSideFileBehind) {
  // A subdirectory, because AsPlayer loosens the permissions of both this directory and its
  // parent.
  const std::string dir = dir_.path() + "/data";
  const std::string db = dir + "/progress.db";
  std::filesystem::create_directory(dir);
  std::string report = AsPlayer(dir, [&]() -> std::string {
    // The store closes at the end of this statement, so the next opening meets a read-only file
    // and not a directory in use.
    OpenSettingsStore(dir, nullptr)->SetInt("coins", 5);
    chmod(db.c_str(), 0444);
    try {
      OpenSettingsStore(dir, nullptr);
      return "a read-only database opened";
    } catch (const DataDirError& e) {
      if (std::string(e.what()) !=
          "saved progress at " + db + " is read-only; make it writable (chmod u+w " + db + ")")
        return std::string("wrong message: ") + e.what();
    }
    for (const char* side : {"-shm", "-wal"})
      if (access((db + side).c_str(), F_OK) == 0) return db + side + " was left behind";
    // Made writable again, with a read-only index an older game left: the game starts.
    chmod(db.c_str(), 0644);
    std::ofstream(db + "-shm") << std::string(32768, '\0');
    chmod((db + "-shm").c_str(), 0444);
    auto store = OpenSettingsStore(dir, nullptr);
    if (store->GetInt("coins", 0) != 5) return "the saved coins are gone";
    // Reading alone could succeed with an unusable index, so a write is tried too; if it throws,
    // AsPlayer turns that into a failing report.
    store->SetInt("coins", 6);
    return "";
  });
  EXPECT_EQ(report, "");
}

TEST_F(SqliteStoreTest, UnusableDirectoryIsRefusedWithItsName) {
  // A path through a regular file fails even for root, unlike a chmod.
  WriteFile(dir_ / "file", "a regular file");
  // The file itself, a child of it and a grandchild: the error must name the full path that was
  // asked for, not just the part that failed.
  for (const std::string& bad : {dir_ / "file", dir_ / "file/sub", dir_ / "file/sub/deeper"}) {
    SCOPED_TRACE(bad);
    try {
      OpenSettingsStore(bad, nullptr);
      ADD_FAILURE() << "opened a store in " << bad;
    } catch (const DataDirError& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
  }
}

TEST_F(SqliteStoreTest, CreatesMissingParentDirectories) {
  const std::string nested = dir_ / "a/b/c";
  // The temporary store closes at the semicolon, which frees the directory for the opening on the
  // next line.
  OpenSettingsStore(nested, nullptr)->SetInt("level", 3);
  EXPECT_EQ(OpenSettingsStore(nested, nullptr)->GetInt("level", -1), 3);
}

TEST_F(SqliteStoreTest, StoresInDifferentThreadsAreIndependent) {
  constexpr int kThreads = 4;
  // Held by pointer because TempDir can be neither copied nor moved, which a growing vector would
  // need.
  std::vector<std::unique_ptr<TempDir>> dirs;
  for (int t = 0; t < kThreads; ++t) dirs.push_back(std::make_unique<TempDir>());
  // Starts at -1, so a thread that never reached its checks does not pass for one with no wrong
  // values. Each thread touches only its own element, so no lock is needed.
  std::vector<int> wrong(kThreads, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      {
        auto s = OpenSettingsStore(dirs[t]->path(), nullptr);
        // All threads use the same keys but separate value ranges: key "5" is 2005 in thread 2 and
        // 3005 in thread 3, so a value from another store is noticed.
        for (int i = 0; i < 200; ++i) s->SetInt(std::to_string(i), t * 1000 + i);
        s->Save();
      }
      auto s = OpenSettingsStore(dirs[t]->path(), nullptr);
      wrong[t] = 0;
      for (int i = 0; i < 200; ++i)
        if (s->GetInt(std::to_string(i), -1) != t * 1000 + i) ++wrong[t];
    });
  // The threads use `dirs` and `wrong` by reference, so they must finish before the result is read
  // and the directories go.
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

// Restores HOME and XDG_DATA_HOME after each case.
class DefaultDataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records only variables that are set, and copies their text because a later setenv may
    // invalidate what getenv returned.
    for (const char* name : {"HOME", "XDG_DATA_HOME"})
      if (const char* v = getenv(name)) saved_.emplace_back(name, v);
  }
  void TearDown() override {
    // Clearing both first means a variable that was unset before the test ends up unset again, not
    // left with a test value.
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(DefaultDataDirTest, FollowsXdgDataHomeElseHome) {
  struct Case {
    // Tells an unset variable (nullopt) from one set to an empty string; both must fall back to
    // HOME.
    std::optional<std::string> xdg;
    std::string expected;
  };
  const Case cases[] = {
      {"/xdg/data", "/xdg/data/stilts"},
      {"", "/home/player/.local/share/stilts"},
      {std::nullopt, "/home/player/.local/share/stilts"},
      {"relative/data", "/home/player/.local/share/stilts"},  // not absolute: ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("(unset)"));
    setenv("HOME", "/home/player", 1);
    if (c.xdg)
      setenv("XDG_DATA_HOME", c.xdg->c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultDataDir(), c.expected);
  }
}

}  // namespace
}  // namespace stilts
