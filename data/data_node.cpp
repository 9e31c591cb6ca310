/*
 * Loads JSON data files under size and depth limits and hands out checked values from them.
 * ReadSmallFile fetches the bytes, Parse builds the document, and a DataNode walks it by key or
 * index, adding to its path at each step so that a refusal, thrown as a DataError, names the file
 * and the exact member. A node only points into the parsed document, which must therefore outlive
 * it. File reads and link checks are also noted with the data cache, so a record is made again
 * when its files change.
 */
#include "data/data_node.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/data_cache.h"
#include "data/limits.h"
#include "platform/json_depth.h"

namespace stilts {

namespace {
// Stream formatting keeps limits short in messages: 0.1 prints as 0.1, where std::to_string would
// give 0.100000.
std::string Num(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}
}  // namespace

namespace {

// The code point of a C1 control or bidi control encoded at the start of `text` and its length
// in bytes; 0 for anything else.
size_t TerminalControlAt(std::string_view text, unsigned& code) {
  // Past the end this gives 0, which fits none of the ranges below, so a sequence cut off at the
  // end never matches.
  auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  if (byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) {
    code = byte(1);
    return 2;
  }
  if (byte(0) == 0xE2 && (byte(1) == 0x80 || byte(1) == 0x81) && byte(2) >= 0x80 &&
      byte(2) <= 0xBF) {
    // E2 80 AE gives 0x2000 + 0 + 0x2E = 0x202E; E2 81 A6 gives 0x2000 + 0x40 + 0x26 = 0x2066.
    code = 0x2000 + ((byte(1) & 0x3F) << 6) + (byte(2) & 0x3F);
    // Other characters of this block leave `code` set but return 0, so callers must go by the
    // length.
    if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069)) return 3;
  }
  return 0;
}

void AppendCodePoint(std::string& out, unsigned code) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04x", code);
  out += buf;
}

}  // namespace

// Newlines, quotes and backslashes pass through as they are, unlike in Printable.
std::string EscapeTerminalControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned code = 0;
    if (size_t n = TerminalControlAt(text.substr(i), code)) {
      AppendCodePoint(out, code);
      i += n;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// `maxBytes` limits the input, not the result: an escaped byte grows to four characters or more,
// and a cut text gains "..." at the end.
std::string Printable(std::string_view text, size_t maxBytes) {
  std::string out;
  bool cut = text.size() > maxBytes;
  if (cut) text = text.substr(0, maxBytes);
  int continuing = 0;  // continuation bytes the last lead byte announced
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned code = 0;
    if (size_t n = TerminalControlAt(text.substr(i), code)) {
      AppendCodePoint(out, code);
      // The loop's own ++i steps over the last byte.
      i += n - 1;
      continuing = 0;
      continue;
    }
    // A byte 0x80-0x9F that continues no character is a C1 control to a terminal that reads
    // 8-bit controls.
    bool lone = false;
    // After C3 one continuation is due, so A9 passes; a 9B right after it finds none due and is
    // written as \x9b. Stray bytes from A0 to BF pass, being no controls. The count may fall below
    // 0 and is set afresh by the next byte outside 80-BF.
    if (c >= 0x80 && c <= 0xBF)
      lone = continuing-- <= 0 && c <= 0x9F;
    else
      continuing = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
    // The backslash is escaped too, so an escape already spelt out in the text can't be mistaken
    // for one made here.
    if (c < 0x20 || c == 0x7f || c == '\\' || lone) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else if (c == '"') {
      out += "\\\"";
    } else {
      out += static_cast<char>(c);
    }
  }
  if (cut) out += "...";
  return out;
}

// On failure returns nullopt with the reason in `why`, without the path; on success `why` is left
// alone.
std::optional<std::string> TryReadSmallFile(const std::string& path, size_t maxBytes,
                                            std::string& why) {
  // Noted before the stat, so a change made during the read no longer matches the noted stamp.
  NoteDataSource(path);
  auto fail = [&why](std::string reason) {
    why = std::move(reason);
    return std::nullopt;
  };
  const std::string tooLarge = "larger than the limit of " + std::to_string(maxBytes) + " bytes";
  // stat before opening: a FIFO or device would block or never end.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return fail(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail("is a directory");
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  // Tested before the buffer is allocated, since its size comes from the stat.
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return fail(tooLarge);
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(std::strerror(errno));
  // One byte more than the stat said: a file that grew since is noticed, not cut short.
  std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Asking for one byte too many makes the read of an unchanged file stop at its end and set
  // failbit, so only bad() means an error here.
  if (in.bad()) return fail("read error");
  text.resize(static_cast<size_t>(in.gcount()));
  // Holds only when the extra byte was filled: with 100 bytes at the stat and 101 read, the file
  // has grown and the remainder is fetched as well.
  if (text.size() > static_cast<size_t>(st.st_size)) {
    std::ostringstream rest;
    rest << in.rdbuf();
    text += rest.str();
  }
  if (text.size() > maxBytes) return fail(tooLarge);  // grew after the stat
  return text;
}

std::string ReadSmallFile(const std::string& path, size_t maxBytes, const char* what) {
  std::string why;
  auto text = TryReadSmallFile(path, maxBytes, why);
  if (!text) throw DataError(path + ": cannot read " + what + ": " + why);
  return std::move(*text);
}

bool InsideAssetDir(const std::string& assetDir, const std::string& relative) {
  namespace fs = std::filesystem;
  NoteDataSource((fs::path(assetDir) / relative).string());
  std::error_code ec;
  // weakly_canonical resolves links in the part of the path that exists and accepts a missing
  // tail, so a file not there yet is judged by its folder.
  fs::path root = fs::weakly_canonical(assetDir, ec);
  if (ec) return false;
  if (root.filename().empty()) root = root.parent_path();  // "assets/" ends in an empty name
  fs::path target = fs::weakly_canonical(root / relative, ec);
  if (ec) return false;
  // Compared name by name, not as text: for the root /a/assets, /a/assets2/x differs at the second
  // name, although the string begins the same. A target shorter than the root also leaves r before
  // the end.
  auto [r, t] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  return r == root.end();
}

nlohmann::json DataNode::LoadFile(const std::string& path) {
  return Parse(ReadSmallFile(path, limits::kFileBytes, "the data file"), path);
}

// `file` serves only to name the source in errors; nothing is opened here. Both limits are tested
// on the raw text, before any of the document is built.
nlohmann::json DataNode::Parse(std::string_view text, const std::string& file) {
  if (text.size() > limits::kFileBytes)
    throw DataError(file + ": larger than the limit of " + std::to_string(limits::kFileBytes) +
                    " bytes");
  if (JsonNestingDepth(text, limits::kJsonDepth) > limits::kJsonDepth)
    throw DataError(file + ": nested deeper than " + std::to_string(limits::kJsonDepth) +
                    " levels");
  // Where the parser is, kept for the error message: a parser complaint (a syntax error, or a
  // number out of range like 1e999) then names the JSON path as every other data error does.
  struct Frame {
    bool array;
    std::string key;
    // Also the index of the element being parsed, which is what the error path needs.
    size_t done = 0;  // array elements completed
  };
  std::vector<Frame> frames;
  auto completed = [&frames] {
    if (frames.empty()) return;
    if (frames.back().array)
      ++frames.back().done;
    else
      frames.back().key.clear();  // between members: the object itself is where the fault is
  };
  auto track = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    switch (event) {
      case E::object_start:
        frames.push_back({false, {}});
        break;
      case E::array_start:
        frames.push_back({true, {}});
        break;
      case E::key:
        if (!frames.empty()) frames.back().key = parsed.get<std::string>();
        break;
      case E::object_end:
      case E::array_end:
        // The closed container counts as one finished value of its parent, so its own frame has to
        // go first.
        frames.pop_back();
        completed();
        break;
      case E::value:
        completed();
        break;
    }
    // False would make the parser discard the value.
    return true;
  };
  try {
    return nlohmann::json::parse(text, track);
  } catch (const nlohmann::json::exception& e) {
    std::string where;
    // For {"rows": [1, 2, x]} the frames are an object at key "rows" and an array with 2 done,
    // giving /rows/2.
    for (const Frame& f : frames) {
      if (f.array)
        where += "/" + std::to_string(f.done);
      else if (!f.key.empty())
        where += "/" + f.key;
    }
    if (where.empty()) where = "/";
    std::string why = e.what();
    // Drops the library's bracketed exception name and number from the front of its message.
    if (auto end = why.find("] "); end != std::string::npos) why = why.substr(end + 2);
    throw DataError(file + ": not valid JSON at " + Printable(where, 200) + " (" +
                    Printable(why, 200) + ")");
  }
}

// Never returns: the accessors rely on the throw and use the value right after their check.
void DataNode::Fail(const std::string& what) const {
  throw DataError(file_ + ": " + Printable(path(), 200) + ": " + what);
}

DataNode DataNode::operator[](const std::string& key) const {
  if (!value_->is_object()) Fail("expected an object");
  auto it = value_->find(key);
  // There is no value to point at, so a temporary node borrows the parent's just to put the
  // missing member's path into the message.
  if (it == value_->end()) DataNode(value_, file_, path_ + "/" + key).Fail("missing");
  return DataNode(&*it, file_, path_ + "/" + key);
}

DataNode DataNode::operator[](size_t i) const {
  if (!value_->is_array()) Fail("expected an array");
  if (i >= value_->size()) Fail("has no element " + std::to_string(i));
  return DataNode(&(*value_)[i], file_, path_ + "/" + std::to_string(i));
}

size_t DataNode::size() const {
  if (!value_->is_array()) Fail("expected an array");
  return value_->size();
}

std::vector<DataNode> DataNode::Items() const {
  std::vector<DataNode> out;
  for (size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
  return out;
}

std::vector<DataNode> DataNode::Items(size_t max) const {
  // Refuses a list that is too long before any node is made for it.
  if (size() > max)
    Fail("has " + std::to_string(size()) + " elements; the limit is " + std::to_string(max));
  return Items();
}

// Catches a misspelt optional member, which the getters with a fallback would otherwise silently
// pass over. The error carries the unknown member's own path.
void DataNode::OnlyKeys(const std::vector<std::string_view>& known) const {
  if (!value_->is_object()) Fail("expected an object");
  for (auto it = value_->begin(); it != value_->end(); ++it)
    if (std::find(known.begin(), known.end(), it.key()) == known.end())
      DataNode(&*it, file_, path_ + "/" + it.key()).Fail("unknown member");
}

std::vector<std::string> DataNode::Keys() const {
  if (!value_->is_object()) Fail("expected an object");
  std::vector<std::string> keys;
  // Sorted by name rather than in file order, as nlohmann::json keeps an object's members in a
  // map.
  for (auto it = value_->begin(); it != value_->end(); ++it) keys.push_back(it.key());
  return keys;
}

float DataNode::Float(float min, float max) const {
  if (!value_->is_number()) Fail("expected a number");
  // Compared as a double: narrowing one beyond float's range is undefined.
  double v = value_->get<double>();
  // Both bounds are allowed, and the negated test makes NaN fail as well.
  if (!(v >= min && v <= max)) Fail("expected a number from " + Num(min) + " to " + Num(max));
  return static_cast<float>(v);
}

int DataNode::Int(int min, int max) const {
  // 5.0 is refused too: the parser stores a number written with a fraction or exponent as floating
  // point.
  if (!value_->is_number_integer()) Fail("expected a whole number");
  // An unsigned value above INT64_MAX would wrap to a negative one.
  int64_t v = value_->is_number_unsigned() && value_->get<uint64_t>() > uint64_t{INT32_MAX}
                  ? int64_t{INT32_MAX} + 1
                  : value_->get<int64_t>();
  // Any unsigned value above INT32_MAX arrives here as 2147483648, one more than the largest
  // possible `max`, so 4000000000 is refused whatever the range.
  if (v < min || v > max)
    Fail("expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  return static_cast<int>(v);
}

bool DataNode::Bool() const {
  if (!value_->is_boolean()) Fail("expected true or false");
  return value_->get<bool>();
}

std::string DataNode::String() const {
  if (!value_->is_string()) Fail("expected a string");
  return value_->get<std::string>();
}

std::string DataNode::AssetPath() const {
  std::string p = String();
  // A test of the text alone, without touching the disk. Two dots are refused anywhere, even
  // inside a name such as a..b.
  if (p.empty() || p[0] == '/' || p.find("..") != std::string::npos ||
      p.find('\\') != std::string::npos)
    Fail("expected a relative path inside assets/");
  return p;
}

std::string DataNode::AssetPath(const std::string& assetDir) const {
  std::string p = AssetPath();
  // Links don't show in the text, so the path is resolved on disk once its spelling has passed.
  if (!InsideAssetDir(assetDir, p)) Fail("leads out of assets/ through a link");
  return p;
}

Vec3 DataNode::Vector3() const {
  if (!value_->is_array() || value_->size() != 3) Fail("expected [x, y, z]");
  // Each number is read through its own node, so a bad one is reported under its index, as in
  // /position/1.
  return {(*this)[size_t{0}].Float(), (*this)[1].Float(), (*this)[2].Float()};
}

Color DataNode::ColorValue() const {
  if (!value_->is_array() || (value_->size() != 3 && value_->size() != 4))
    Fail("expected [r, g, b] or [r, g, b, a]");
  Color c;
  c.r = (*this)[size_t{0}].Float(0, 1);
  c.g = (*this)[1].Float(0, 1);
  c.b = (*this)[2].Float(0, 1);
  // With three numbers, alpha keeps the value a new Color starts with.
  if (value_->size() == 4) c.a = (*this)[3].Float(0, 1);
  return c;
}

// The fallback stands in for an absent member only and isn't held to the range; a present one of
// the wrong type or size still throws. The getters below follow the same pattern.
float DataNode::Float(const std::string& key, float fallback, float min, float max) const {
  return Has(key) ? (*this)[key].Float(min, max) : fallback;
}
int DataNode::Int(const std::string& key, int fallback, int min, int max) const {
  return Has(key) ? (*this)[key].Int(min, max) : fallback;
}
bool DataNode::Bool(const std::string& key, bool fallback) const {
  return Has(key) ? (*this)[key].Bool() : fallback;
}
std::string DataNode::String(const std::string& key, const std::string& fallback) const {
  return Has(key) ? (*this)[key].String() : fallback;
}
// The fallback replaces the whole vector, never single parts: [1, 2] is refused, not filled up.
Vec3 DataNode::Vector3(const std::string& key, Vec3 fallback) const {
  return Has(key) ? (*this)[key].Vector3() : fallback;
}

}  // namespace stilts
