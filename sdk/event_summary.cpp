/*
 * Turns JSON Lines text into running totals on an EventSummary. ReadFile loads a size-limited file
 * and hands its text to Read, which cuts it into lines, parses each one and passes the resulting
 * object to Count to be added. Nothing is reset between calls, so several logs can be summed into
 * one summary; reading the older log first keeps the latest crash lines the right ones.
 */
#include "sdk/event_summary.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/data_node.h"
#include "platform/json_depth.h"

namespace stilts {

namespace {

// A missing key gives an empty string and a non-string value its JSON text, so a revenue written
// as 0.5 or as "0.5" reads the same.
std::string Text(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// No single impression earns anywhere near this; a larger value is a damaged line.
constexpr double kMaxRevenue = 1e6;

// A revenue as the cloud analytics writes it: a decimal from 0 to kMaxRevenue.
std::optional<double> Revenue(const std::string& text) {
  // strtod converts nothing here and leaves `end` at the text's end, so the check below would take
  // empty text for 0.
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // Trailing characters, as in "0.5x", stop `end` early. The range test is negated so that NaN,
  // which fails every comparison, is refused too.
  if (end != text.c_str() + text.size() || errno == ERANGE || !(v >= 0 && v <= kMaxRevenue))
    return std::nullopt;
  return v;
}

// False when the event's numbers cannot be added to the summary (it is then left unchanged).
bool Count(EventSummary& s, const nlohmann::json& e) {
  const std::string service = Text(e, "service"), event = Text(e, "event");
  static const nlohmann::json kNone = nlohmann::json::object();
  const nlohmann::json& p =
      e.contains("parameters") && e["parameters"].is_object() ? e["parameters"] : kNone;
  if (service == "game_analytics" && event == "progression") {
    EventSummary::LevelFunnel& f = s.levels[Text(p, "progression")];
    const std::string status = Text(p, "status");
    if (status == "start") ++f.starts;
    if (status == "complete") ++f.completes;
    if (status == "fail") ++f.fails;
  } else if (service == "game_analytics" && event == "ad" && Text(p, "action") == "show") {
    ++s.rewardedVideos[Text(p, "placement")];
  } else if (service == "cloud_analytics" && event == "ad_impression_shown") {
    std::optional<double> revenue = Revenue(Text(p, "publisher_revenue"));
    const std::string network = Text(p, "network_name");
    // Looked up with find, since operator[] would leave an empty entry for the network if the line
    // is then refused.
    auto known = s.impressions.find(network);
    const double before = known == s.impressions.end() ? 0.0 : known->second.revenue;
    if (!revenue || !std::isfinite(before + *revenue)) return false;
    EventSummary::NetworkTally& t = s.impressions[network];
    ++t.impressions;
    t.revenue += *revenue;
  } else if (service == "cloud_analytics" &&
             (event == "earn_virtual_currency" || event == "spend_virtual_currency")) {
    auto& tally = event == "earn_virtual_currency" ? s.earned : s.spent;
    if (!p.contains("value") || !p["value"].is_number_integer()) return false;
    if (p["value"].is_number_unsigned() && p["value"].get<uint64_t>() > uint64_t{INT64_MAX})
      return false;
    const int64_t value = p["value"].get<int64_t>();
    if (value < 0) return false;
    // This may insert a zero entry, but zero plus a value that fits cannot overflow, so a refused
    // line never leaves a new currency behind.
    int64_t& sum = tally[Text(p, "virtual_currency_name")];
    int64_t next;
    if (__builtin_add_overflow(sum, value, &next)) return false;
    sum = next;
  } else if (service == "crash_log") {
    std::string line =
        event == "exception" ? "exception: " + Text(p, "description") : Text(p, "line");
    ++s.errorLineCount;
    s.errorLines.push_back(Printable(line, EventSummary::kLineBytes));
    if (s.errorLines.size() > EventSummary::kLinesKept) s.errorLines.erase(s.errorLines.begin());
  }
  // Events with no tally of their own still count as read.
  return true;
}

}  // namespace

void EventSummary::Read(std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    // A line cut short by a crash, or anything else that is not one event, is counted only.
    nlohmann::json e = JsonNestingDepth(line, 8) > 8 ? nlohmann::json()
                                                     : nlohmann::json::parse(line, nullptr, false);
    // Failed parses and over-deep lines are not objects, so Count sees neither.
    if (e.is_object() && Count(*this, e))
      ++events;
    else
      ++unreadable;
  }
}

bool EventSummary::ReadFile(const std::string& path, std::string& why) {
  std::optional<std::string> text = TryReadSmallFile(path, kFileBytes, why);
  // A missing file is recognised by its error text, so TryReadSmallFile must report exactly
  // strerror's words.
  if (!text) return why == std::strerror(ENOENT);
  Read(*text);
  return true;
}

}  // namespace stilts
