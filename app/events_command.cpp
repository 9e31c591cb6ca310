#include "app/events_command.h"

#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "data/data_node.h"
#include "platform/settings_store.h"
#include "sdk/event_log.h"
#include "sdk/event_summary.h"

namespace stilts {

namespace {

constexpr const char* kUsage = "usage: stilts events [--data-dir DIR] [--json]\n";
using Summary = EventSummary;

long long ll(int64_t v) {
  return static_cast<long long>(v);
}
using LevelFunnel = EventSummary::LevelFunnel;

// Names and lines come from the log: control bytes would reach the terminal raw.
std::string Shown(const std::string& text) {
  return Printable(text, EventSummary::kLineBytes);
}

double Rate(const LevelFunnel& f) {
  return f.starts ? static_cast<double>(f.completes) / static_cast<double>(f.starts) : 0.0;
}

void PrintJson(const Summary& s) {
  nlohmann::ordered_json out;
  nlohmann::ordered_json levels = nlohmann::ordered_json::object();
  for (const auto& [name, f] : s.levels)
    levels[name] = {{"starts", f.starts},
                    {"completes", f.completes},
                    {"fails", f.fails},
                    {"completionRate", Rate(f)}};
  out["levels"] = levels;
  out["rewardedVideos"] = nlohmann::ordered_json(s.rewardedVideos);
  nlohmann::ordered_json networks = nlohmann::ordered_json::object();
  for (const auto& [name, t] : s.impressions)
    networks[name] = {{"impressions", t.impressions}, {"revenue", t.revenue}};
  out["impressions"] = networks;
  out["currency"] = {{"earned", nlohmann::ordered_json(s.earned)},
                     {"spent", nlohmann::ordered_json(s.spent)}};
  out["crashLog"] = {{"lines", s.errorLineCount}, {"latest", s.errorLines}};
  out["events"] = s.events;
  out["unreadableLines"] = s.unreadable;
  // JSON escapes the C0 controls only; the log's text goes to a terminal as often as a pipe.
  std::cout << EscapeTerminalControls(
                   out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace))
            << "\n";
}

void PrintText(const Summary& s, const std::string& dir) {
  std::printf("event log in %s: %lld events", Shown(dir).c_str(), ll(s.events));
  if (s.unreadable) std::printf(", %lld unreadable lines", ll(s.unreadable));
  std::printf("\n\nlevels                starts  completes  fails  completion\n");
  for (const auto& [name, f] : s.levels)
    std::printf("  %-18s %7lld %10lld %6lld %10.0f%%\n", Shown(name).c_str(), ll(f.starts),
                ll(f.completes), ll(f.fails), 100.0 * Rate(f));
  std::printf("\nrewarded videos\n");
  if (s.rewardedVideos.empty()) std::printf("  none\n");
  for (const auto& [kind, n] : s.rewardedVideos)
    std::printf("  %-18s %7lld\n", Shown(kind).c_str(), ll(n));
  std::printf("\nimpressions           shown    revenue\n");
  if (s.impressions.empty()) std::printf("  none\n");
  for (const auto& [net, t] : s.impressions)
    std::printf("  %-18s %7lld %10.4f\n", Shown(net).c_str(), ll(t.impressions), t.revenue);
  std::printf("\ncurrency              earned      spent\n");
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

int RunEventsCommand(const std::vector<std::string>& args) {
  std::string dir;
  bool json = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--data-dir" && i + 1 < args.size() && !args[i + 1].empty()) {
      dir = args[++i];
    } else if (args[i] == "--help") {
      std::cout << kUsage;
      return 0;
    } else {
      std::fprintf(stderr, "stilts: events: unexpected '%s'\n%s", args[i].c_str(), kUsage);
      return 2;
    }
  }
  if (dir.empty()) dir = DefaultDataDir();
  const std::string path = dir + "/events.jsonl";
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    std::fprintf(stderr, "stilts: events: no event log in %s\n", Shown(dir).c_str());
    return 1;
  }
  Summary s;
  // Older events first, when the log has rotated.
  for (const std::string& file : {EventLog::RotatedPath(path), path}) {
    std::string why;
    if (!s.ReadFile(file, why)) {
      std::fprintf(stderr, "stilts: events: cannot read %s: %s\n", Shown(file).c_str(),
                   why.c_str());
      return 1;
    }
  }
  if (json)
    PrintJson(s);
  else
    PrintText(s, dir);
  return 0;
}

}  // namespace stilts
