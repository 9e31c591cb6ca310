// Reading the game's JSON data files. Every error names the file and the JSON path of the bad
// value, and the game refuses to start on it rather than guessing.
#pragma once

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace stilts {

class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Outside text made fit to quote in a one-line message: cut to `maxBytes` (with "..." when
/// cut), control bytes and backslashes escaped as \xNN, quotes as \", and the characters
/// EscapeTerminalControls names as \uNNNN (a lone byte 0x80-0x9F as \xNN).
std::string Printable(std::string_view text, size_t maxBytes);
/// `text` (UTF-8, or JSON text) with the characters a terminal acts on beyond the C0 controls
/// written as \uNNNN: the C1 controls (U+0080-U+009F) and the bidi overrides and isolates
/// (U+202A-U+202E, U+2066-U+2069) that would reorder the rest of a line.
std::string EscapeTerminalControls(std::string_view text);

/// Reads a whole regular file of at most `maxBytes`; throws DataError naming the file when it is
/// missing, not a regular file, unreadable or too large.
std::string ReadSmallFile(const std::string& path, size_t maxBytes, const char* what);
/// The same read without throwing: nothing when the file cannot be read, with the reason in `why`
/// ("is a directory", "not a regular file", "larger than the limit of N bytes", an errno text).
std::optional<std::string> TryReadSmallFile(const std::string& path, size_t maxBytes,
                                            std::string& why);

/// True when `relative`, with every symbolic link resolved, names something inside `assetDir`
/// (itself resolved). Missing files resolve as far as they exist.
bool InsideAssetDir(const std::string& assetDir, const std::string& relative);

/// A value inside a data file, with where it came from.
class DataNode {
 public:
  DataNode(const nlohmann::json* value, std::string file, std::string path)
      : value_(value), file_(std::move(file)), path_(std::move(path)) {}

  /// Parses a whole file; throws DataError naming the file when it cannot be read or parsed,
  /// is not a regular file, or exceeds the size and nesting limits (data/limits.h).
  static nlohmann::json LoadFile(const std::string& path);
  /// Parses text as LoadFile does, `file` naming it in errors.
  static nlohmann::json Parse(std::string_view text, const std::string& file);

  const std::string& file() const { return file_; }
  const std::string& path() const { return path_.empty() ? kRoot : path_; }
  const nlohmann::json& json() const { return *value_; }
  bool Has(const std::string& key) const { return value_->is_object() && value_->contains(key); }

  /// A required member; throws when missing.
  DataNode operator[](const std::string& key) const;
  /// Array element.
  DataNode operator[](size_t i) const;
  size_t size() const;
  std::vector<DataNode> Items() const;
  /// Items, refusing more than `max` of them.
  std::vector<DataNode> Items(size_t max) const;
  std::vector<std::string> Keys() const;
  /// Fails on the first member whose key is not in `known` (a misspelt key is an error, not a
  /// silently kept default).
  void OnlyKeys(const std::vector<std::string_view>& known) const;

  float Float(float min = -1e30f, float max = 1e30f) const;
  int Int(int min = INT32_MIN, int max = INT32_MAX) const;
  bool Bool() const;
  std::string String() const;
  /// A path inside the asset directory: relative, no "..".
  std::string AssetPath() const;
  /// AssetPath, also refused when a link inside `assetDir` leads out of it.
  std::string AssetPath(const std::string& assetDir) const;
  Vec3 Vector3() const;
  Color ColorValue() const;

  /// Optional members with defaults.
  float Float(const std::string& key, float fallback, float min = -1e30f, float max = 1e30f) const;
  int Int(const std::string& key, int fallback, int min = INT32_MIN, int max = INT32_MAX) const;
  bool Bool(const std::string& key, bool fallback) const;
  std::string String(const std::string& key, const std::string& fallback) const;
  Vec3 Vector3(const std::string& key, Vec3 fallback) const;

  [[noreturn]] void Fail(const std::string& what) const;

 private:
  inline static const std::string kRoot = "/";
  const nlohmann::json* value_;
  std::string file_;
  std::string path_;
};

}  // namespace stilts
