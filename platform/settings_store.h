// The persistent key-value store of saved progress: 32-bit integers and strings by key.
//
// Every write is durable when the call returns (a process killed right after finds it on
// reopen). A value keeps its type: reading a key stored with the other type gives the caller's
// default. Keys and values are data, never part of a query's text.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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
  virtual void Save() = 0;
};

/// A data directory that cannot be created or written.
class DataDirError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Opens (creating when needed) the store in `dataDir` and locks the directory for the store's
/// life. A corrupt or non-database file is moved aside with a timestamp and one line naming
/// both paths, on stderr and in the log; the store then starts fresh. Throws DataDirError when
/// the directory cannot be created or written, or another process holds its lock.
std::unique_ptr<SettingsStore> OpenSettingsStore(const std::string& dataDir, Log* log);

/// A store held in memory only (tests, simulations that must not touch the disk).
std::unique_ptr<SettingsStore> MemorySettingsStore();

/// The default data directory: $XDG_DATA_HOME/stilts, else ~/.local/share/stilts.
std::string DefaultDataDir();

}  // namespace stilts
