// Saved progress on SQLite: one WAL-mode database per data directory, mirrored in memory.
//
// Reads come from the in-memory copy loaded at open; every write goes to the database first and
// reaches the copy only once it has committed, so the two never disagree. The copy assumes one
// open store per file, which is how the game uses it; an advisory lock on a file beside the
// database keeps a second game process off the same data directory.
#include "platform/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine.h"

namespace stilts {
namespace {

namespace fs = std::filesystem;

using Value = std::variant<int32_t, std::string>;

// Shared by both stores: typed values by key. The hooks let the database store refuse a write
// before the in-memory value changes, and follow the transactions.
class MapStore : public SettingsStore {
 public:
  int32_t GetInt(std::string_view key, int32_t defaultValue) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int32_t* v = std::get_if<int32_t>(&it->second);
    return v ? *v : defaultValue;
  }

  std::string GetString(std::string_view key, std::string_view defaultValue) const override {
    auto it = values_.find(key);
    if (it != values_.end())
      if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(defaultValue);
  }

  void SetInt(std::string_view key, int32_t value) override {
    PersistInt(key, value);
    auto it = values_.find(key);
    if (it == values_.end()) {
      it = values_.emplace(std::string(key), value).first;
      Remember(it->first, std::nullopt);
    } else {
      Remember(it->first, it->second);
      it->second = value;
    }
  }

  void SetString(std::string_view key, std::string_view value) override {
    PersistString(key, value);
    auto it = values_.find(key);
    if (it == values_.end()) {
      it = values_.emplace(std::string(key), std::string(value)).first;
      Remember(it->first, std::nullopt);
    } else {
      Remember(it->first, it->second);
      if (std::string* s = std::get_if<std::string>(&it->second))
        s->assign(value);
      else
        it->second = std::string(value);
    }
  }

  bool HasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }

  void Save() override {
    if (marks_.empty())
      Checkpoint();
    else
      saveAfterCommit_ = true;
  }

  void BeginTransaction() override {
    PersistBegin();
    marks_.push_back(undo_.size());
  }

  void CommitTransaction() override {
    if (marks_.empty()) return;
    try {
      PersistCommit();
    } catch (...) {
      RollbackTransaction();
      throw;
    }
    marks_.pop_back();
    if (!marks_.empty()) return;
    undo_.clear();
    if (std::exchange(saveAfterCommit_, false)) Checkpoint();
  }

  void RollbackTransaction() noexcept override {
    if (marks_.empty()) return;
    PersistRollback();
    const size_t mark = marks_.back();
    marks_.pop_back();
    for (size_t i = undo_.size(); i > mark; --i) {
      auto& [key, before] = undo_[i - 1];
      if (before)
        values_[key] = std::move(*before);
      else
        values_.erase(key);
    }
    undo_.resize(mark);
    if (marks_.empty()) saveAfterCommit_ = false;
  }

 protected:
  virtual void PersistInt(std::string_view, int32_t) {}
  virtual void PersistString(std::string_view, std::string_view) {}
  virtual void PersistBegin() {}
  virtual void PersistCommit() {}
  virtual void PersistRollback() noexcept {}
  virtual void Checkpoint() {}

  // std::less<> looks keys up by string_view without building a string.
  std::map<std::string, Value, std::less<>> values_;

 private:
  // Outside a transaction nothing needs undoing, and a write pays for no copy.
  void Remember(const std::string& key, std::optional<Value> before) {
    if (!marks_.empty()) undo_.emplace_back(key, std::move(before));
  }

  // The value each write replaced (none: the key was new), oldest first, and where each open
  // transaction's writes start in it.
  std::vector<std::pair<std::string, std::optional<Value>>> undo_;
  std::vector<size_t> marks_;
  bool saveAfterCommit_ = false;
};

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// `value` has no declared type, so SQLite keeps each value's own storage class (INTEGER or TEXT)
// instead of converting it: that is what keeps the type across a reopen.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kSelectAll = "SELECT key, value FROM settings";

// A database file that is not, or no longer, a readable SQLite database.
struct Unreadable {
  std::string reason;
};

bool IsCorruption(int rc) {
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// A view's data may be null when it is empty; SQLite would bind that as NULL, not as "".
const char* TextData(std::string_view s) {
  return s.empty() ? "" : s.data();
}

// The reason goes into a single log line.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  if (s.size() > 160) s.resize(160);
  return s;
}

std::string ErrnoText(int err) {
  return std::error_code(err, std::generic_category()).message();
}

// SQLite reports a full disk as SQLITE_FULL on a write, but as a plain I/O error when the shared
// memory index cannot grow; the system's own error tells them apart.
bool DiskFull(sqlite3* db, int rc) {
  if ((rc & 0xff) == SQLITE_FULL) return true;
  int err = db ? sqlite3_system_errno(db) : 0;
  return (rc & 0xff) == SQLITE_IOERR && (err == ENOSPC || err == EDQUOT);
}

DataDirError FullDisk(const std::string& path, const std::string& what) {
  return DataDirError("the disk holding " + fs::path(path).parent_path().string() +
                          " is full: cannot " + what + " " + path +
                          "; what was saved before is kept. Free some space and start again",
                      true);
}

// Holds an exclusive flock on the data directory itself, through a descriptor kept open for the
// store's life: no file in it can be removed to let a second game in, as a lock file could. The
// kernel drops the lock when the process dies, so a killed game never leaves it locked.
class DirLock {
 public:
  explicit DirLock(const std::string& dir) {
    fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
      throw DataDirError("cannot open the data directory " + dir + ": " + ErrnoText(errno));
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      close(fd_);
      if (err == EWOULDBLOCK)
        throw DataDirError("the data directory " + dir +
                           " is in use by another stilts process; close it, or pass another "
                           "--data-dir");
      throw DataDirError("cannot lock the data directory " + dir + ": " + ErrnoText(err));
    }
  }
  ~DirLock() { close(fd_); }
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;

 private:
  int fd_ = -1;
};

class SqliteStore final : public MapStore {
 public:
  SqliteStore(std::string path, std::shared_ptr<DirLock> lock)
      : lock_(std::move(lock)), path_(std::move(path)) {}

  // Opens the file and loads every value. Throws Unreadable for a corrupt or foreign file and
  // DataDirError for anything else (locked, I/O error, cannot open).
  void Open() {
    try {
      OpenOrThrow();
    } catch (const Unreadable&) {
      // Closing would checkpoint a leftover WAL into the unreadable file, altering the copy that
      // is kept for inspection.
      if (db_) sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      upsert_.reset();
      savepoint_.reset();
      release_.reset();
      rollbackTo_.reset();
      db_.reset();
      throw;
    }
  }

  void Checkpoint() override {
    int rc =
        sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // Busy means another connection is reading: the writes are safe in the WAL and the next
    // Save() finishes the checkpoint.
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY) {
      if (DiskFull(db_.get(), rc)) throw FullDisk(path_, "checkpoint saved progress at");
      throw DataDirError("cannot checkpoint saved progress at " + path_ + ": " +
                         sqlite3_errmsg(db_.get()));
    }
  }

 protected:
  void PersistInt(std::string_view key, int32_t value) override {
    sqlite3_stmt* s = upsert_.get();
    sqlite3_bind_text64(s, 1, TextData(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(s, 2, value);
    Step(s);
  }

  void PersistString(std::string_view key, std::string_view value) override {
    sqlite3_stmt* s = upsert_.get();
    sqlite3_bind_text64(s, 1, TextData(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_text64(s, 2, TextData(value), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    Step(s);
  }

  // A savepoint outside any transaction opens one; releasing the outermost commits it, as
  // durable as an autocommit write. Prepared once: an action's commit costs no parsing.
  void PersistBegin() override { Step(savepoint_.get(), "begin a change of saved progress at"); }
  void PersistCommit() override { Step(release_.get(), "commit saved progress to"); }
  void PersistRollback() noexcept override {
    // Cannot fail on an open savepoint short of a lost connection, and the next write says so.
    sqlite3_step(rollbackTo_.get());
    sqlite3_reset(rollbackTo_.get());
    sqlite3_step(release_.get());
    sqlite3_reset(release_.get());
  }

 private:
  void OpenOrThrow() {
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path_.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(raw);  // a failed open still hands back a handle to close
    Check(rc, "open");
    sqlite3_extended_result_codes(db_.get(), 1);
    // Another copy of the game holding the lock: wait briefly rather than fail the write.
    sqlite3_busy_timeout(db_.get(), 1000);

    // The first statement that reads the file is where a non-database shows up (SQLITE_NOTADB).
    // It checks the schema before anything is written: a trigger or a view of someone else's
    // would run on the game's own writes.
    CheckSchema();
    Exec("PRAGMA journal_mode = WAL");
    Exec("PRAGMA synchronous = NORMAL");
    // Checkpoints happen in Save(); an automatic one would stall a write for a frame or more.
    Exec("PRAGMA wal_autocheckpoint = 0");

    StmtPtr check = Prepare("PRAGMA quick_check");
    rc = sqlite3_step(check.get());
    if (rc == SQLITE_ROW) {
      const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
      if (!verdict || std::strcmp(verdict, "ok") != 0)
        throw Unreadable{verdict ? verdict : "integrity check failed"};
    } else {
      Check(rc, "check");
    }
    check.reset();

    Exec(kCreateTable);
    Load();
    upsert_ = Prepare(kUpsert);
    savepoint_ = Prepare("SAVEPOINT action");
    release_ = Prepare("RELEASE action");
    rollbackTo_ = Prepare("ROLLBACK TO action");
  }

  // The one table the game writes, or nothing yet.
  void CheckSchema() {
    StmtPtr rows = Prepare("SELECT type, name FROM sqlite_schema");
    std::string foreign;
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
      auto text = [&](int c) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), c));
        return std::string(t ? t : "");
      };
      if (foreign.empty() && !(text(0) == "table" && text(1) == "settings"))
        foreign = (text(0) == "index" ? "an " : "a ") + text(0) + " \"" + OneLine(text(1)) + "\"";
    }
    Check(rc == SQLITE_DONE ? SQLITE_OK : rc, "read the schema");
    rows.reset();
    if (foreign.empty()) {
      std::vector<std::string> columns;
      StmtPtr info = Prepare("SELECT name FROM pragma_table_info('settings')");
      while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
        columns.push_back(t ? t : "");
      }
      Check(rc == SQLITE_DONE ? SQLITE_OK : rc, "read the schema");
      if (!columns.empty() && columns != std::vector<std::string>{"key", "value"})
        foreign = "a settings table of other columns";
    }
    if (!foreign.empty())
      throw DataDirError("saved progress at " + path_ + " is not the game's: it holds " + foreign +
                         "; it was left as it is (move it away to start fresh)");
  }

  // Outside a transaction a write commits itself: durable against a crash of the program once
  // it returns.
  void Step(sqlite3_stmt* s, const char* what = "write saved progress to") {
    int rc = sqlite3_step(s);
    std::string message = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_.get());
    bool full = rc != SQLITE_DONE && DiskFull(db_.get(), rc);
    sqlite3_reset(s);
    if (full) throw FullDisk(path_, what);
    if (rc != SQLITE_DONE)
      throw DataDirError(std::string("cannot ") + what + " " + path_ + ": " + message);
  }

  void Load() {
    StmtPtr all = Prepare(kSelectAll);
    int rc;
    while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
      const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(all.get(), 0));
      std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(all.get(), 0)));
      switch (sqlite3_column_type(all.get(), 1)) {
        case SQLITE_INTEGER: {
          sqlite3_int64 v = sqlite3_column_int64(all.get(), 1);
          // Only 32-bit values are ever written; anything else was not written by us.
          if (v >= INT32_MIN && v <= INT32_MAX) values_[key] = static_cast<int32_t>(v);
          break;
        }
        case SQLITE_TEXT: {
          const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(all.get(), 1));
          values_[key] =
              std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(all.get(), 1)));
          break;
        }
        default:
          break;
      }
    }
    Check(rc == SQLITE_DONE ? SQLITE_OK : rc, "read");
  }

  void Exec(const char* sql) {
    Check(sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr), sql);
  }

  StmtPtr Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    StmtPtr owned(s);
    Check(rc, sql);
    return owned;
  }

  void Check(int rc, const char* what) {
    if (rc == SQLITE_OK) return;
    std::string message = db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(rc);
    if (IsCorruption(rc)) throw Unreadable{message};
    if (DiskFull(db_.get(), rc)) throw FullDisk(path_, "open saved progress at");
    throw DataDirError("cannot open saved progress at " + path_ + " (" + what + "): " + message);
  }

  std::shared_ptr<DirLock> lock_;  // released only after the database is closed
  std::string path_;
  DbPtr db_;  // declared before the statements so that it is closed after them
  StmtPtr upsert_, savepoint_, release_, rollbackTo_;
};

// Creates the directory and proves that a file can be created in it.
void PrepareDataDir(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw DataDirError("cannot create the data directory " + dir + ": " + ec.message());
  if (!fs::is_directory(dir, ec))
    throw DataDirError("cannot use the data directory " + dir + ": it is not a directory");
  std::string probe = (fs::path(dir) / ".write-probe-XXXXXX").string();
  int fd = mkstemp(probe.data());
  if (fd < 0)
    throw DataDirError("cannot write the data directory " + dir + ": " + ErrnoText(errno));
  close(fd);
  unlink(probe.c_str());
}

// SQLite names its files by their absolute, symlink-free path in a buffer of 512 bytes, which
// must also hold the "-journal" suffix; past that it only says "unable to open database file".
void CheckPathLength(const std::string& dir) {
  std::error_code ec;
  fs::path full = fs::weakly_canonical(fs::absolute(dir, ec), ec);
  if (ec) return;  // the directory checks that follow say what is wrong with it
  const size_t length = full.string().size();
  if (length > kMaxDataDirPath)
    throw DataDirError("the data directory " + dir +
                       " is too long for saved progress: " + std::to_string(length) +
                       " bytes as a full path, at most " + std::to_string(kMaxDataDirPath));
}

// Runs under the directory lock, so no other game has the database open. A read-only database
// would only fail at the first write and leave read-only side files behind; a read-only shared
// memory index left so by an earlier run is rebuilt from the log, so it is removed.
void CheckSideFiles(const std::string& path) {
  auto readOnly = [](const std::string& file) {
    return access(file.c_str(), F_OK) == 0 && access(file.c_str(), W_OK) != 0;
  };
  for (const std::string& file : {path, path + "-wal"})
    if (readOnly(file))
      throw DataDirError("saved progress at " + file +
                         " is read-only; make it writable (chmod u+w " + file + ")");
  const std::string shm = path + "-shm";
  if (readOnly(shm) && unlink(shm.c_str()) != 0)
    throw DataDirError("cannot remove the read-only " + shm + ": " + ErrnoText(errno));
}

// Under the directory lock, with the database closed: a shared memory index is rebuilt from the
// log at the next open, and an empty log holds nothing, so neither is left behind on a full disk.
void RemoveEmptySideFiles(const std::string& path) {
  unlink((path + "-shm").c_str());
  struct stat st;
  const std::string wal = path + "-wal";
  if (stat(wal.c_str(), &st) == 0 && st.st_size == 0) unlink(wal.c_str());
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Moves the unreadable file out of the way and removes the journal files that belong to it, so
// that none of them is taken for the fresh database's. Returns the new name.
std::string MoveAside(const std::string& path) {
  std::string base = path + ".corrupt-" + Timestamp();
  std::string target = base;
  for (int n = 2; Exists(target) && n < 1000; ++n) target = base + "-" + std::to_string(n);
  if (std::rename(path.c_str(), target.c_str()) != 0)
    throw DataDirError("cannot move unreadable saved progress " + path + " to " + target + ": " +
                       ErrnoText(errno));
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::string side = path + suffix;
    if (unlink(side.c_str()) != 0 && errno != ENOENT)
      throw DataDirError("cannot remove " + side + ": " + ErrnoText(errno));
  }
  return target;
}

}  // namespace

std::unique_ptr<SettingsStore> OpenSettingsStore(const std::string& dataDir, Log* log) {
  CheckPathLength(dataDir);
  PrepareDataDir(dataDir);
  const std::string path = (fs::path(dataDir) / "progress.db").string();
  auto lock = std::make_shared<DirLock>(dataDir);
  CheckSideFiles(path);
  try {
    auto store = std::make_unique<SqliteStore>(path, lock);
    store->Open();
    return store;
  } catch (const DataDirError& e) {
    if (e.diskFull()) RemoveEmptySideFiles(path);
    throw;
  } catch (const Unreadable& bad) {
    std::string moved = MoveAside(path);
    std::string line = "saved progress at " + path + " was unreadable (" + OneLine(bad.reason) +
                       "); moved it to " + moved + " and started fresh";
    // Progress the player had is gone from view: say so whatever the log's echo.
    std::fprintf(stderr, "stilts: %s\n", line.c_str());
    if (log) log->Error(line);
  }
  try {
    auto store = std::make_unique<SqliteStore>(path, lock);
    store->Open();
    return store;
  } catch (const Unreadable& bad) {
    throw DataDirError("saved progress at " + path +
                       " is unreadable even after starting fresh: " + OneLine(bad.reason));
  }
}

std::unique_ptr<SettingsStore> MemorySettingsStore() {
  return std::make_unique<MapStore>();
}

std::string DefaultDataDir() {
  // Relative values of XDG_DATA_HOME are invalid by the XDG convention and are ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return (fs::path(xdg) / "stilts").string();
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else {
    passwd entry{};
    passwd* found = nullptr;
    std::string buf(16384, '\0');
    if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
      home = found->pw_dir;
  }
  if (home.empty()) throw DataDirError("no data directory: neither XDG_DATA_HOME nor HOME is set");
  return (fs::path(home) / ".local" / "share" / "stilts").string();
}

}  // namespace stilts
