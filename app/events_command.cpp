#include "app/events_command.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/json_depth.h"
#include "platform/settings_store.h"
#include "sdk/event_log.h"

namespace stilts {

namespace {

constexpr const char* kUsage = "usage: stilts events [--data-dir DIR] [--json]\n";
constexpr size_t kErrorLinesShown = 20;

struct LevelFunnel {
  long starts = 0, completes = 0, fails = 0;
};

struct NetworkTally {
  long impressions = 0;
  double revenue = 0;
};

struct Summary {
  std::map<std::string, LevelFunnel> levels;
  std::map<std::string, long> rewardedVideos;  // by award kind
  std::map<std::string, NetworkTally> impressions;
  std::map<std::string, long> earned, spent;  // by currency
  long errorLineCount = 0;
  std::vector<std::string> errorLines;  // the latest ones
  long events = 0, unreadable = 0;
};

std::string Text(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

void AddErrorLine(Summary& s, std::string line) {
  ++s.errorLineCount;
  s.errorLines.push_back(std::move(line));
  if (s.errorLines.size() > kErrorLinesShown) s.errorLines.erase(s.errorLines.begin());
}

void Count(Summary& s, const nlohmann::json& e) {
  const std::string service = Text(e, "service"), event = Text(e, "event");
  const nlohmann::json& p = e.contains("parameters") && e["parameters"].is_object()
                                ? e["parameters"]
                                : nlohmann::json::object();
  ++s.events;
  if (service == "game_analytics" && event == "progression") {
    LevelFunnel& f = s.levels[Text(p, "progression")];
    const std::string status = Text(p, "status");
    if (status == "start") ++f.starts;
    if (status == "complete") ++f.completes;
    if (status == "fail") ++f.fails;
  } else if (service == "game_analytics" && event == "ad" && Text(p, "action") == "show") {
    ++s.rewardedVideos[Text(p, "placement")];
  } else if (service == "cloud_analytics" && event == "ad_impression_shown") {
    NetworkTally& t = s.impressions[Text(p, "network_name")];
    ++t.impressions;
    try {
      t.revenue += std::stod(Text(p, "publisher_revenue"));
    } catch (...) {
    }
  } else if (service == "cloud_analytics" &&
             (event == "earn_virtual_currency" || event == "spend_virtual_currency")) {
    auto& tally = event == "earn_virtual_currency" ? s.earned : s.spent;
    if (p.contains("value") && p["value"].is_number_integer())
      tally[Text(p, "virtual_currency_name")] += p["value"].get<long>();
  } else if (service == "crash_log") {
    AddErrorLine(s,
                 event == "exception" ? "exception: " + Text(p, "description") : Text(p, "line"));
  }
}

void ReadLog(Summary& s, const std::string& path) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    // A line cut short by a crash, or anything else that is not one event, is counted only.
    nlohmann::json e = JsonNestingDepth(line, 8) > 8 ? nlohmann::json()
                                                     : nlohmann::json::parse(line, nullptr, false);
    if (e.is_object())
      Count(s, e);
    else
      ++s.unreadable;
  }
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
  std::cout << out.dump(2) << "\n";
}

void PrintText(const Summary& s, const std::string& dir) {
  std::printf("event log in %s: %ld events", dir.c_str(), s.events);
  if (s.unreadable) std::printf(", %ld unreadable lines", s.unreadable);
  std::printf("\n\nlevels                starts  completes  fails  completion\n");
  for (const auto& [name, f] : s.levels)
    std::printf("  %-18s %7ld %10ld %6ld %10.0f%%\n", name.c_str(), f.starts, f.completes, f.fails,
                100.0 * Rate(f));
  std::printf("\nrewarded videos\n");
  if (s.rewardedVideos.empty()) std::printf("  none\n");
  for (const auto& [kind, n] : s.rewardedVideos) std::printf("  %-18s %7ld\n", kind.c_str(), n);
  std::printf("\nimpressions           shown    revenue\n");
  if (s.impressions.empty()) std::printf("  none\n");
  for (const auto& [net, t] : s.impressions)
    std::printf("  %-18s %7ld %10.4f\n", net.c_str(), t.impressions, t.revenue);
  std::printf("\ncurrency              earned      spent\n");
  std::map<std::string, std::pair<long, long>> currencies;
  for (const auto& [c, n] : s.earned) currencies[c].first = n;
  for (const auto& [c, n] : s.spent) currencies[c].second = n;
  if (currencies.empty()) std::printf("  none\n");
  for (const auto& [c, n] : currencies)
    std::printf("  %-18s %7ld %10ld\n", c.c_str(), n.first, n.second);
  std::printf("\ncrash log and errors: %ld lines\n", s.errorLineCount);
  for (const auto& l : s.errorLines) std::printf("  %s\n", l.c_str());
}

}  // namespace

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
  std::ifstream probe(path);
  if (!probe) {
    std::fprintf(stderr, "stilts: events: no event log in %s\n", dir.c_str());
    return 1;
  }
  Summary s;
  ReadLog(s, EventLog::RotatedPath(path));  // older events first, when the log has rotated
  ReadLog(s, path);
  if (json)
    PrintJson(s);
  else
    PrintText(s, dir);
  return 0;
}

}  // namespace stilts
