// The persistent key-value store of saved progress: 32-bit integers and strings by key.
//
// Every write is durable when the call returns (a process killed right after finds it on
// reopen), unless it is made inside a StoreTransaction: then the writes of the transaction become
// durable together when it commits, and a process killed before that finds none of them. A value
// keeps its type: reading a key stored with the other type gives the caller's default. Keys and
// values are data, never part of a query's text.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace stilts {

class Log;

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual int32_t GetInt(std::string_view key, int32_t defaultValue) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue) const = 0;
  virtual void SetInt(std::string_view key, int32_t value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  /// True once the key has been written (with either type).
  virtual bool HasKey(std::string_view key) const = 0;
  /// Flushes pending writes to durable storage now (also a calm moment for housekeeping).
  /// Inside a transaction it waits for the outermost commit.
  virtual void Save() = 0;

  /// Transactions nest: an inner one is a part of the outer that can be rolled back alone, and
  /// nothing is durable before the outermost commits. Reads see the transaction's own writes at
  /// once. Use StoreTransaction rather than these.
  virtual void BeginTransaction() = 0;
  /// Throws DataDirError when the commit fails; the transaction is then rolled back.
  virtual void CommitTransaction() = 0;
  /// Undoes every write since the matching BeginTransaction, on disk and in what reads return.
  virtual void RollbackTransaction() noexcept = 0;
};

/// The scope of one player action that changes more than one saved value: commit them together,
/// or leave the store as it was. Leaving the scope without Commit() (an exception, or an early
/// return that changed its mind) rolls back.
class StoreTransaction {
 public:
  explicit StoreTransaction(SettingsStore& store) : store_(&store) { store.BeginTransaction(); }
  ~StoreTransaction() {
    if (store_) store_->RollbackTransaction();
  }
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;

  void Commit() {
    SettingsStore* s = std::exchange(store_, nullptr);
    if (s) s->CommitTransaction();
  }

 private:
  SettingsStore* store_;
};

/// Runs `action` in one transaction and commits when it returns, whatever path it returned by;
/// an exception rolls back. For the entry points of player actions with many ways out.
template <class Action>
void InTransaction(SettingsStore& store, Action&& action) {
  StoreTransaction tx(store);
  std::forward<Action>(action)();
  tx.Commit();
}

/// A data directory that cannot be created or written.
class DataDirError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  DataDirError(const std::string& what, bool diskFull)
      : std::runtime_error(what), diskFull_(diskFull) {}
  /// The disk holding the directory has no room left: what was saved before is still there.
  bool diskFull() const { return diskFull_; }

 private:
  bool diskFull_ = false;
};

/// The longest data directory the store can use, as a full path with symlinks resolved: the
/// database's own path, its journal suffix included, must fit SQLite's 512 bytes.
inline constexpr size_t kMaxDataDirPath = 512 - sizeof("/progress.db-journal") + 1;

/// Opens (creating when needed) the store in `dataDir` and locks the directory for the store's
/// life. A corrupt or non-database file is moved aside with a timestamp and one line naming
/// both paths, on stderr and in the log; the store then starts fresh. Throws DataDirError when
/// the directory cannot be created or written, its path is longer than kMaxDataDirPath, the
/// database is read-only, or another process holds its lock.
std::unique_ptr<SettingsStore> OpenSettingsStore(const std::string& dataDir, Log* log);

/// A store held in memory only (tests, simulations that must not touch the disk).
std::unique_ptr<SettingsStore> MemorySettingsStore();

/// The default data directory: $XDG_DATA_HOME/stilts, else ~/.local/share/stilts.
std::string DefaultDataDir();

}  // namespace stilts
