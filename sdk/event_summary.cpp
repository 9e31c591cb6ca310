/*
 * Reduces JSON Lines event logs to totals for levels, adverts, currency and crash lines, and
 * writes, reads back and merges those totals as JSON. Log text goes line by line from Read into
 * CountEvent, which adds to the totals and also keeps scratch counts for the device being read.
 * EndDevice folds the scratch into the level rows and clears it, so it belongs after the last log
 * of one device and before the first of the next. ToJson and Merge ignore the scratch. Damaged log
 * lines are counted and passed over, whereas a damaged summary or a merge that does not fit throws
 * std::invalid_argument.
 */
#include "sdk/event_summary.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "data/data_node.h"
#include "platform/json_depth.h"

namespace stilts {

namespace {

// A missing key reads as an empty string, and a value that is not text reads as its JSON form, so
// a level logged as the number 3 and one logged as "3" share a row.
std::string Text(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// No single impression earns anywhere near this; a larger value is a damaged line.
constexpr double kMaxRevenue = 1e6;

// A revenue as the cloud analytics writes it: a decimal from 0 to kMaxRevenue.
std::optional<double> Revenue(const std::string& text) {
  // strtod on an empty string gives 0 and stops at the end of the text, so without this test an
  // empty revenue would pass as 0.
  if (text.empty()) return std::nullopt;
  // strtod sets errno only on failure, so an ERANGE left by an earlier call would otherwise refuse
  // a good number.
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The whole text must be used up: "0.004x" stops at the x and is refused. The range is written
  // as a negated "inside" test because NaN fails both comparisons and so is refused too.
  if (end != text.c_str() + text.size() || errno == ERANGE || !(v >= 0 && v <= kMaxRevenue))
    return std::nullopt;
  return v;
}

// A progression event's funnel row, or none once the table holds kLevelsKept other names.
EventSummary::LevelFunnel* Row(std::map<std::string, EventSummary::LevelFunnel>& table,
                               const std::string& name) {
  // A name already in the table keeps counting after the table is full; only new names are turned
  // away.
  auto it = table.find(name);
  if (it != table.end()) return &it->second;
  if (table.size() >= EventSummary::kLevelsKept) return nullptr;
  return &table[name];
}

// Adds one status to the table's row and to the current device's own counts. Start, fail, start,
// complete gives the row 2 starts, 1 fail and 1 complete, and the device 2 attempts and 1 win: an
// attempt is counted when it finishes, not when it starts. An unknown status changes neither. The
// template parameter spares this helper from naming the device type.
template <class DeviceLevel>
void CountStatus(EventSummary::LevelFunnel& f, DeviceLevel& mine, const std::string& status) {
  if (status == "start") {
    ++f.starts;
    mine.started = true;
  }
  if (status == "complete") {
    ++f.completes;
    ++mine.attempts;
    ++mine.wins;
  }
  if (status == "fail") {
    ++f.fails;
    ++mine.attempts;
  }
}

}  // namespace

// False when the event's numbers cannot be added to the summary (it is then left unchanged).
bool CountEvent(EventSummary& s, const nlohmann::json& e) {
  const std::string service = Text(e, "service"), event = Text(e, "event");
  // Static so that the reference below can bind to it for an event without a parameters object;
  // the lookups then find no keys instead of failing.
  static const nlohmann::json kNone = nlohmann::json::object();
  const nlohmann::json& p =
      e.contains("parameters") && e["parameters"].is_object() ? e["parameters"] : kNone;
  if (service == "game_analytics" && event == "progression") {
    const std::string name = Text(p, "progression"), file = Text(p, "level"),
                      status = Text(p, "status");
    EventSummary::LevelFunnel* f = Row(s.levels, name);
    EventSummary::LevelFunnel* byFile = file.empty() ? nullptr : Row(s.levelFiles, file);
    // Counted once per event, even when both the name and the file found their table full. The one
    // that did get a row is still counted below.
    if (!f || (!file.empty() && !byFile)) ++s.otherLevelEvents;
    if (f) {
      // The device entry is made only when the table has a row for the name, which keeps the
      // scratch within the table's limit and means EndDevice brings in no new names.
      CountStatus(*f, s.deviceLevels_[name], status);
      s.deviceLast_ = name;
      // A flag of its own is needed because an event without a "progression" value has an empty
      // name, which is still a valid row.
      s.deviceHasLast_ = true;
    }
    if (byFile) {
      CountStatus(*byFile, s.deviceFiles_[file], status);
      s.deviceLastFile_ = file;
      s.deviceHasLastFile_ = true;
    }
  } else if (service == "game_analytics" && event == "ad" && Text(p, "action") == "show") {
    ++s.rewardedVideos[Text(p, "placement")];
  } else if (service == "cloud_analytics" && event == "ad_impression_shown") {
    std::optional<double> revenue = Revenue(Text(p, "publisher_revenue"));
    const std::string network = Text(p, "network_name");
    auto known = s.impressions.find(network);
    const double before = known == s.impressions.end() ? 0.0 : known->second.revenue;
    // Tested before the row is looked up with [], so a refused event does not leave an empty
    // network behind.
    if (!revenue || !std::isfinite(before + *revenue)) return false;
    EventSummary::NetworkTally& t = s.impressions[network];
    ++t.impressions;
    t.revenue += *revenue;
  } else if (service == "cloud_analytics" &&
             (event == "earn_virtual_currency" || event == "spend_virtual_currency")) {
    auto& tally = event == "earn_virtual_currency" ? s.earned : s.spent;
    if (!p.contains("value") || !p["value"].is_number_integer()) return false;
    // A value above INT64_MAX is held as unsigned and would turn negative in the conversion below,
    // so it is refused first.
    if (p["value"].is_number_unsigned() && p["value"].get<uint64_t>() > uint64_t{INT64_MAX})
      return false;
    const int64_t value = p["value"].get<int64_t>();
    if (value < 0) return false;
    int64_t& sum = tally[Text(p, "virtual_currency_name")];
    int64_t next;
    // The sum goes through a temporary so that a refusal leaves the tally as it was. A row just
    // created by the lookup starts at 0 and cannot overflow here, so no empty currency is left
    // behind either.
    if (__builtin_add_overflow(sum, value, &next)) return false;
    sum = next;
  } else if (service == "crash_log") {
    std::string line =
        event == "exception" ? "exception: " + Text(p, "description") : Text(p, "line");
    // The count covers every crash-log event, while the list holds only the latest kLinesKept,
    // dropping the oldest.
    ++s.errorLineCount;
    s.errorLines.push_back(Printable(line, EventSummary::kLineBytes));
    if (s.errorLines.size() > EventSummary::kLinesKept) s.errorLines.erase(s.errorLines.begin());
  }
  return true;
}

// Adds to what was read before, so the logs of one device can be passed in several calls, oldest
// first to keep the last level right. Each call needs whole lines, as nothing is carried over from
// an unfinished one; a last line without a newline is still read.
void EventSummary::Read(std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    // A line cut short by a crash, or anything else that is not one event, is counted only.
    nlohmann::json e = JsonNestingDepth(line, 8) > 8 ? nlohmann::json()
                                                     : nlohmann::json::parse(line, nullptr, false);
    // Text that is nested too deeply becomes null and text that does not parse becomes a discarded
    // value; neither is an object. An event of a service not tallied here still counts as read.
    if (e.is_object() && CountEvent(*this, e))
      ++events;
    else
      ++unreadable;
  }
}

bool EventSummary::ReadFile(const std::string& path, std::string& why) {
  std::optional<std::string> text = TryReadSmallFile(path, kFileBytes, why);
  // A file that does not exist counts as an empty log and succeeds, though `why` keeps its
  // message; other failures return false. The test compares message texts, so it depends on
  // TryReadSmallFile reporting strerror's wording.
  if (!text) return why == std::strerror(ENOENT);
  Read(*text);
  return true;
}

void EventSummary::EndDevice() {
  ++devices;
  auto count = [](std::map<std::string, LevelFunnel>& table,
                  const std::map<std::string, DeviceLevel>& mine) {
    for (const auto& [name, d] : mine) {
      LevelFunnel& f = table[name];
      // Adds 0 or 1, so a device that started a level five times is one player.
      f.players += d.started;
      // A device's tries are bounded by its log's size, so the squares cannot overflow.
      f.attemptsSquared += d.attempts * d.attempts;
      // The squares are taken per device, after its last event: 3 attempts with 1 win add 9, 1 and
      // 3 to the three sums.
      f.winsSquared += d.wins * d.wins;
      f.attemptsByWins += d.attempts * d.wins;
    }
  };
  count(levels, deviceLevels_);
  count(levelFiles, deviceFiles_);
  // Only the level of the device's last counted progression event gets this: a device that played
  // A, B, A ended at A.
  if (deviceHasLast_) ++levels[deviceLast_].endedHere;
  if (deviceHasLastFile_) ++levelFiles[deviceLastFile_].endedHere;
  deviceLevels_.clear();
  deviceFiles_.clear();
  deviceHasLast_ = deviceHasLastFile_ = false;
}

namespace {

// Sums of counts read from two summaries; a sum that does not fit is refused, not wrapped.
void Add(int64_t& into, int64_t more) {
  if (__builtin_add_overflow(into, more, &into))
    throw std::invalid_argument("a count is too large to add up");
}

void AddTable(std::map<std::string, EventSummary::LevelFunnel>& into,
              const std::map<std::string, EventSummary::LevelFunnel>& more) {
  for (const auto& [name, f] : more) {
    EventSummary::LevelFunnel& t = into[name];
    Add(t.starts, f.starts);
    Add(t.completes, f.completes);
    Add(t.fails, f.fails);
    Add(t.players, f.players);
    Add(t.endedHere, f.endedHere);
    // Adding squares is right only when the two sides hold different devices. One device's 3
    // attempts split 2 and 1 would give 4 + 1 = 5 instead of 9, and count it as two players.
    Add(t.attemptsSquared, f.attemptsSquared);
    Add(t.winsSquared, f.winsSquared);
    Add(t.attemptsByWins, f.attemptsByWins);
  }
}

nlohmann::ordered_json TableJson(const std::map<std::string, EventSummary::LevelFunnel>& table) {
  // Starts as an object so that an empty table is written as {} and not null, which TableFrom
  // would refuse.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [name, f] : table)
    out[name] = {{"starts", f.starts},
                 {"completes", f.completes},
                 {"fails", f.fails},
                 {"completionRate", f.Rate()},
                 {"players", f.players},
                 {"endedHere", f.endedHere},
                 {"attemptsSquared", f.attemptsSquared},
                 {"winsSquared", f.winsSquared},
                 {"attemptsByWins", f.attemptsByWins}};
  return out;
}

int64_t CountOf(const nlohmann::json& j, const char* key) {
  const nlohmann::json& v = j.at(key);
  // The unsigned test comes before the signed read, which would wrap a larger value. A number with
  // a fraction part, even 2.0, is refused.
  if (!v.is_number_integer() ||
      (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t{INT64_MAX}) || v.get<int64_t>() < 0)
    throw std::invalid_argument(std::string("\"") + key + "\" is not a whole number from 0");
  return v.get<int64_t>();
}

std::map<std::string, EventSummary::LevelFunnel> TableFrom(const nlohmann::json& j) {
  if (!j.is_object()) throw std::invalid_argument("a level table is not an object");
  if (j.size() > EventSummary::kLevelsKept)
    throw std::invalid_argument("a level table holds more than " +
                                std::to_string(EventSummary::kLevelsKept) + " levels");
  std::map<std::string, EventSummary::LevelFunnel> out;
  for (const auto& [name, e] : j.items()) {
    EventSummary::LevelFunnel& f = out[name];
    f.starts = CountOf(e, "starts");
    f.completes = CountOf(e, "completes");
    f.fails = CountOf(e, "fails");
    // Summaries of one device's log from before the device counts read as that device's.
    f.players = e.contains("players") ? CountOf(e, "players") : 0;
    f.endedHere = e.contains("endedHere") ? CountOf(e, "endedHere") : 0;
    // Summaries from before the sums were kept: the tries read as unclustered.
    for (auto [key, into] :
         {std::pair{"attemptsSquared", &f.attemptsSquared},
          std::pair{"winsSquared", &f.winsSquared}, std::pair{"attemptsByWins", &f.attemptsByWins}})
      *into = e.contains(key) ? CountOf(e, key) : 0;
  }
  return out;
}

std::map<std::string, int64_t> CountsFrom(const nlohmann::json& j) {
  if (!j.is_object()) throw std::invalid_argument("a tally is not an object");
  std::map<std::string, int64_t> out;
  for (const auto& [name, v] : j.items()) {
    // Wrapped in an object of one key so that CountOf can apply the same checks to a bare value.
    nlohmann::json one = {{"n", v}};
    out[name] = CountOf(one, "n");
  }
  return out;
}

}  // namespace

void EventSummary::Merge(const EventSummary& o) {
  AddTable(levels, o.levels);
  AddTable(levelFiles, o.levelFiles);
  // Checked after adding, since names found on both sides share a row and the sizes cannot simply
  // be summed. Unlike CountEvent, which moves surplus levels to otherLevelEvents, a merge refuses
  // them.
  if (levels.size() > kLevelsKept || levelFiles.size() > kLevelsKept)
    throw std::invalid_argument("the merged summary names more than " +
                                std::to_string(kLevelsKept) + " levels");
  for (const auto& [k, n] : o.rewardedVideos) Add(rewardedVideos[k], n);
  for (const auto& [k, t] : o.impressions) {
    NetworkTally& into = impressions[k];
    Add(into.impressions, t.impressions);
    into.revenue += t.revenue;
  }
  for (const auto& [k, n] : o.earned) Add(earned[k], n);
  for (const auto& [k, n] : o.spent) Add(spent[k], n);
  Add(errorLineCount, o.errorLineCount);
  // The other summary's lines go last, so when the list is too long this one's oldest lines are
  // dropped first.
  errorLines.insert(errorLines.end(), o.errorLines.begin(), o.errorLines.end());
  if (errorLines.size() > kLinesKept)
    errorLines.erase(errorLines.begin(),
                     errorLines.end() - static_cast<std::ptrdiff_t>(kLinesKept));
  Add(events, o.events);
  Add(unreadable, o.unreadable);
  Add(otherLevelEvents, o.otherLevelEvents);
  Add(devices, o.devices);
}

nlohmann::ordered_json EventSummary::ToJson() const {
  nlohmann::ordered_json out;
  out["devices"] = devices;
  // Left out for an unsplit summary; FromJson then keeps the default shard values.
  if (shardCount > 1) out["shard"] = {{"index", shardIndex}, {"count", shardCount}};
  out["levels"] = TableJson(levels);
  out["levelFiles"] = TableJson(levelFiles);
  out["rewardedVideos"] = nlohmann::ordered_json(rewardedVideos);
  nlohmann::ordered_json networks = nlohmann::ordered_json::object();
  for (const auto& [name, t] : impressions)
    networks[name] = {{"impressions", t.impressions}, {"revenue", t.revenue}};
  out["impressions"] = networks;
  out["currency"] = {{"earned", nlohmann::ordered_json(earned)},
                     {"spent", nlohmann::ordered_json(spent)}};
  out["crashLog"] = {{"lines", errorLineCount}, {"latest", errorLines}};
  out["events"] = events;
  out["unreadableLines"] = unreadable;
  out["otherLevelEvents"] = otherLevelEvents;
  return out;
}

EventSummary EventSummary::FromJson(const std::string& text, const std::string& source) {
  EventSummary s;
  try {
    nlohmann::json j = JsonNestingDepth(text, 8) > 8 ? nlohmann::json()
                                                     : nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) throw std::invalid_argument("not a summary written with --json");
    s.devices = j.contains("devices") ? CountOf(j, "devices") : 1;
    if (j.contains("shard")) {
      const nlohmann::json& shard = j.at("shard");
      s.shardIndex = static_cast<int>(CountOf(shard, "index"));
      s.shardCount = static_cast<int>(CountOf(shard, "count"));
      if (s.shardCount < 1 || s.shardIndex >= s.shardCount || s.shardCount > 10000)
        throw std::invalid_argument("\"shard\" is not I of N with 0 <= I < N <= 10000");
    }
    s.levels = TableFrom(j.at("levels"));
    if (j.contains("levelFiles")) s.levelFiles = TableFrom(j.at("levelFiles"));
    s.rewardedVideos = CountsFrom(j.at("rewardedVideos"));
    for (const auto& [name, t] : j.at("impressions").items()) {
      const nlohmann::json& revenue = t.at("revenue");
      // A revenue written as null or text is refused here, before it is read as a number.
      if (!revenue.is_number() || !(revenue.get<double>() >= 0))
        throw std::invalid_argument("a revenue is not a number from 0");
      s.impressions[name] = {CountOf(t, "impressions"), revenue.get<double>()};
    }
    s.earned = CountsFrom(j.at("currency").at("earned"));
    s.spent = CountsFrom(j.at("currency").at("spent"));
    const nlohmann::json& crash = j.at("crashLog");
    s.errorLineCount = CountOf(crash, "lines");
    for (const auto& l : crash.at("latest")) {
      if (!l.is_string()) throw std::invalid_argument("a crash-log line is not text");
      s.errorLines.push_back(Printable(l.get<std::string>(), kLineBytes));
    }
    if (s.errorLines.size() > kLinesKept)
      throw std::invalid_argument("more crash-log lines than a summary keeps");
    s.events = CountOf(j, "events");
    s.unreadable = CountOf(j, "unreadableLines");
    s.otherLevelEvents = j.contains("otherLevelEvents") ? CountOf(j, "otherLevelEvents") : 0;
  } catch (const nlohmann::json::exception& e) {
    // A missing key or a value of the wrong type surfaces as a JSON library exception; it is
    // rethrown so that callers meet one exception type, with the source named.
    throw std::invalid_argument(source + " is not a summary written with --json (" + e.what() +
                                ")");
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(source + ": " + e.what());
  }
  return s;
}

}  // namespace stilts
