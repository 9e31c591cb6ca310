/*
 * Reads devices' event logs into one summary and prints it as text tables or as JSON. Given paths
 * are first expanded into a sorted list of logs, and a shard reads its share of that list. Each
 * log is added to the shared summary as one device, the rotated part before the current one. The
 * merge form adds up the JSON summaries of earlier runs and checks that no shard is doubled or
 * absent. A bad command line gives exit code 2, input that cannot be used gives 1.
 */
#include "app/events_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_node.h"
#include "data/limits.h"
#include "platform/settings_store.h"
#include "sdk/event_log.h"
#include "sdk/event_summary.h"

namespace stilts {

namespace {

constexpr const char* kUsage =
    "usage: stilts events [--data-dir DIR] [--json]      this device's event log\n"
    "       stilts events [--json] [--shard I/N] LOG|DIR...\n"
    "           many devices' logs: a file is one device's log, a folder holding events.jsonl\n"
    "           one device's data, any other folder the devices in it (searched 4 deep)\n"
    "       stilts events merge [--json] SUMMARY.json...   shards' --json summaries added up\n";
using Summary = EventSummary;

// int64_t is `long` on some platforms, while %lld wants a `long long`.
long long ll(int64_t v) {
  return static_cast<long long>(v);
}
using LevelFunnel = EventSummary::LevelFunnel;

// Names and lines come from the log: control bytes would reach the terminal raw.
std::string Shown(const std::string& text) {
  // Also caps the length, so one huge name cannot flood the terminal.
  return Printable(text, EventSummary::kLineBytes);
}

// Bytes that are not valid UTF-8 are replaced; with the default handler dump would throw on them.
void PrintJson(const Summary& s) {
  // JSON escapes the C0 controls only; the log's text goes to a terminal as often as a pipe.
  std::cout << EscapeTerminalControls(
                   s.ToJson().dump(2, ' ', false, nlohmann::json::error_handler_t::replace))
            << "\n";
}

// "Level(2)" before "Level(10)": runs of digits compare as numbers.
bool NaturalLess(const std::string& a, const std::string& b) {
  // Walks both names in step, taking a run of digits as one unit when both have one at the same
  // point.
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // The cast matters: isdigit is undefined for a negative char, which a byte of a UTF-8 name can
    // be.
    if (std::isdigit(static_cast<unsigned char>(a[i])) &&
        std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t ie = i, je = j;
      while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
      while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
      const std::string_view x = std::string_view(a).substr(i, ie - i);
      const std::string_view y = std::string_view(b).substr(j, je - j);
      // Leading zeros are cut, so "007" compares as "7". A run of zeros only finds no other digit;
      // the min then cuts the whole run and leaves an empty text, the smallest number.
      const std::string_view xs = x.substr(std::min(x.find_first_not_of('0'), x.size()));
      const std::string_view ys = y.substr(std::min(y.find_first_not_of('0'), y.size()));
      // Without leading zeros the longer run is the larger number: "2" is shorter than "10" and
      // comes first. Equal lengths compare as text. No number is ever built, so a long run cannot
      // overflow.
      if (xs.size() != ys.size()) return xs.size() < ys.size();
      if (xs != ys) return xs < ys;
      i = ie;
      j = je;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // One name has run out: the one with less left comes first, so "Level" stands before "Level 2".
  return a.size() - i < b.size() - j;
}

void PrintTable(const char* title, const std::map<std::string, LevelFunnel>& table) {
  // The rows point into `table`, which must outlive them; only the printable names are copies.
  std::vector<std::pair<std::string, const LevelFunnel*>> rows;
  int width = 18;
  for (const auto& [name, f] : table) {
    rows.emplace_back(Shown(name), &f);
    width = std::max(width, static_cast<int>(rows.back().first.size()));
  }
  // Names such as "Level 7" and "Level 07" count as equal, and the stable sort keeps those in the
  // map's order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& x, const auto& y) { return NaturalLess(x.first, y.first); });
  // The 3 covers the two blanks before a row's name and the one after it, which lines the headings
  // up with the columns.
  std::printf("\n%-*s starts  completes  fails  completion  players  ended here\n", width + 3,
              title);
  for (const auto& [name, f] : rows)
    std::printf("  %-*s %7lld %10lld %6lld %10.0f%% %8lld %11lld\n", width, name.c_str(),
                ll(f->starts), ll(f->completes), ll(f->fails), 100.0 * f->Rate(), ll(f->players),
                ll(f->endedHere));
}

void PrintText(const Summary& s, const std::string& where) {
  std::printf("event log%s in %s: %lld events", s.devices > 1 ? "s" : "", Shown(where).c_str(),
              ll(s.events));
  if (s.unreadable) std::printf(", %lld unreadable lines", ll(s.unreadable));
  if (s.otherLevelEvents)
    std::printf(", %lld level events past the %zu levels kept", ll(s.otherLevelEvents),
                EventSummary::kLevelsKept);
  std::printf("\n");
  PrintTable("levels", s.levels);
  if (!s.levelFiles.empty()) PrintTable("level files", s.levelFiles);
  std::printf("\nrewarded videos\n");
  if (s.rewardedVideos.empty()) std::printf("  none\n");
  for (const auto& [kind, n] : s.rewardedVideos)
    std::printf("  %-18s %7lld\n", Shown(kind).c_str(), ll(n));
  std::printf("\nimpressions           shown    revenue\n");
  if (s.impressions.empty()) std::printf("  none\n");
  for (const auto& [net, t] : s.impressions)
    std::printf("  %-18s %7lld %10.4f\n", Shown(net).c_str(), ll(t.impressions), t.revenue);
  std::printf("\ncurrency              earned      spent\n");
  // Earned and spent amounts are joined by currency. One found on a single side gets 0 on the
  // other, since a new map entry starts at zero.
  std::map<std::string, std::pair<int64_t, int64_t>> currencies;
  for (const auto& [c, n] : s.earned) currencies[c].first = n;
  for (const auto& [c, n] : s.spent) currencies[c].second = n;
  if (currencies.empty()) std::printf("  none\n");
  for (const auto& [c, n] : currencies)
    std::printf("  %-18s %7lld %10lld\n", Shown(c).c_str(), ll(n.first), ll(n.second));
  std::printf("\ncrash log and errors: %lld lines\n", ll(s.errorLineCount));
  for (const auto& l : s.errorLines) std::printf("  %s\n", l.c_str());
}

}  // namespace

std::string EventsUsage() {
  return kUsage;
}

namespace {

namespace fs = std::filesystem;

// A device's log: its rotated part (older events) first, then the current one.
bool ReadDevice(Summary& s, const std::string& log) {
  for (const std::string& file : {EventLog::RotatedPath(log), log}) {
    std::string why;
    if (!s.ReadFile(file, why)) {
      std::fprintf(stderr, "stilts: events: cannot read %s: %s\n", Shown(file).c_str(),
                   why.c_str());
      return false;
    }
  }
  // Called once after both parts, so that they count as one device.
  s.EndDevice();
  return true;
}

// The given path is depth 0. A folder at depth 4 is still looked at for a device's own log, but
// its other entries are not.
constexpr int kSearchDepth = 4;

// The device logs under `path`, in name order, so that a shard is the same set on every machine.
// Links to folders are not followed: a loop of them would never end.
void FindLogs(const fs::path& path, int depth, std::vector<std::string>& out) {
  std::error_code ec;
  // Whatever is not a folder is taken as one device's log, whatever its name.
  if (!fs::is_directory(fs::symlink_status(path, ec))) {
    out.push_back(path.string());
    return;
  }
  // A folder with only the rotated part is a device too. The current log's name is listed either
  // way, because ReadDevice works out the rotated name from it, and the search goes no deeper
  // here.
  if (fs::exists(path / "events.jsonl", ec) || fs::exists(path / "events.jsonl.1", ec)) {
    out.push_back((path / "events.jsonl").string());
    return;
  }
  if (depth >= kSearchDepth) return;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    const std::string name = it->path().filename().string();
    // Links pass neither test, as their own status is what is asked for. Other files must end in
    // .jsonl, so a rotated "x.jsonl.1" is not taken for another device.
    if (fs::is_directory(st) || (fs::is_regular_file(st) && name.ends_with(".jsonl")))
      entries.push_back(it->path());
  }
  std::sort(entries.begin(), entries.end());
  for (const fs::path& e : entries) FindLogs(e, depth + 1, out);
}

// Adds up summaries and prints only after the whole set has passed, so a faulty set gives no
// partial totals.
int RunMerge(const std::vector<std::string>& args) {
  bool json = false;
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (a == "--json")
      json = true;
    else if (a.starts_with("-")) {
      std::fprintf(stderr, "stilts: events merge: unexpected '%s'\n%s", Shown(a).c_str(), kUsage);
      return 2;
    } else
      files.push_back(a);
  }
  if (files.empty()) {
    std::fprintf(stderr, "stilts: events merge needs the summaries to add up\n%s", kUsage);
    return 2;
  }
  Summary total;
  std::map<int, std::set<int>> shards;  // shard count -> indexes seen
  try {
    for (const std::string& f : files) {
      std::string why;
      std::optional<std::string> text = TryReadSmallFile(f, limits::kFileBytes, why);
      if (!text) throw std::invalid_argument(Shown(f) + ": " + why);
      Summary one = Summary::FromJson(*text, Shown(f));
      // Shards of a job array must each come once: a shard twice would count its devices twice.
      if (!shards[one.shardCount].insert(one.shardIndex).second && one.shardCount > 1)
        throw std::invalid_argument(Shown(f) + ": shard " + std::to_string(one.shardIndex) + "/" +
                                    std::to_string(one.shardCount) + " is given twice");
      total.Merge(one);
    }
    // Each shard count must be complete by itself: with 0, 1 and 3 of 4 seen, one is missing and
    // the merge fails. Summaries with a count of 1 were never split and may be given in any
    // number.
    for (const auto& [count, seen] : shards)
      if (count > 1 && static_cast<int>(seen.size()) != count)
        throw std::invalid_argument(std::to_string(count - static_cast<int>(seen.size())) +
                                    " of the " + std::to_string(count) + " shards are missing");
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "stilts: events merge: %s\n", e.what());
    return 1;
  }
  if (json)
    PrintJson(total);
  else
    PrintText(total, std::to_string(files.size()) + " summaries");
  return 0;
}

}  // namespace

int RunEventsCommand(const std::vector<std::string>& args) {
  // "merge" counts only as the first argument; further on it is read as a path.
  if (!args.empty() && args[0] == "merge") return RunMerge({args.begin() + 1, args.end()});
  std::string dir;
  bool json = false;
  int shardIndex = 0, shardCount = 1;
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--data-dir" && i + 1 < args.size() && !args[i + 1].empty()) {
      dir = args[++i];
    } else if (args[i] == "--shard" && i + 1 < args.size()) {
      const std::string& v = args[++i];
      const size_t slash = v.find('/');
      char* end = nullptr;
      // For "3/8" the slash is at 1: strtol reads 3 and must stop right at the slash, then reads 8
      // up to the end. "/8" is refused by slash > 0, and "3/" by the test for an empty count.
      shardIndex = static_cast<int>(std::strtol(v.c_str(), &end, 10));
      const bool indexOk = slash != std::string::npos && end == v.c_str() + slash && slash > 0;
      // A bad index sets the count to 0, which the range test below refuses.
      shardCount = indexOk ? static_cast<int>(std::strtol(v.c_str() + slash + 1, &end, 10)) : 0;
      if (!indexOk || end != v.c_str() + v.size() || slash + 1 == v.size() || shardCount < 1 ||
          shardCount > 10000 || shardIndex < 0 || shardIndex >= shardCount) {
        std::fprintf(stderr, "stilts: events: --shard %s: expected I/N with 0 <= I < N <= 10000\n",
                     Shown(v).c_str());
        return 2;
      }
    } else if (args[i] == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (!args[i].starts_with("-") && !args[i].empty()) {
      paths.push_back(args[i]);
    } else {
      std::fprintf(stderr, "stilts: events: unexpected '%s'\n%s", Shown(args[i]).c_str(), kUsage);
      return 2;
    }
  }
  if (!paths.empty() && !dir.empty()) {
    std::fprintf(stderr, "stilts: events: give --data-dir or log paths, not both\n");
    return 2;
  }
  Summary s;
  // The shard goes into the summary, where the merge later looks for it to find doubled and
  // missing shards.
  s.shardIndex = shardIndex;
  s.shardCount = shardCount;
  if (paths.empty()) {
    if (dir.empty()) dir = DefaultDataDir();
    const std::string path = dir + "/events.jsonl";
    struct stat st;
    // lstat looks at the entry itself, so a link that leads nowhere passes here and is left to
    // ReadDevice.
    if (lstat(path.c_str(), &st) != 0) {
      std::fprintf(stderr, "stilts: events: no event log in %s\n", Shown(dir).c_str());
      return 1;
    }
    if (!ReadDevice(s, path)) return 1;
  } else {
    // The logs are listed first (names only), then read one at a time.
    std::vector<std::string> logs;
    // The paths keep the order they were given in, so all shards of a run need the same paths in
    // the same order to split the logs without overlap.
    for (const std::string& p : paths) {
      std::error_code ec;
      if (!fs::exists(fs::symlink_status(p, ec))) {
        std::fprintf(stderr, "stilts: events: no such file or folder: %s\n", Shown(p).c_str());
        return 1;
      }
      FindLogs(p, 0, logs);
    }
    // Shard 1 of 3 over 8 logs reads numbers 1, 4 and 7. A shard past the last log reads nothing
    // but still prints its summary, which the merge needs for a complete set.
    for (size_t k = static_cast<size_t>(shardIndex); k < logs.size();
         k += static_cast<size_t>(shardCount))
      if (!ReadDevice(s, logs[k])) return 1;
    // `dir` is not a path from here on: it becomes the text that the printed heading shows as the
    // place.
    dir = std::to_string(s.devices) + " device" + (s.devices == 1 ? "" : "s");
    if (shardCount > 1)
      dir += " (shard " + std::to_string(shardIndex) + "/" + std::to_string(shardCount) + ")";
  }
  if (json)
    PrintJson(s);
  else
    PrintText(s, dir);
  return 0;
}

}  // namespace stilts
