/*
 * Turns one ad impression's JSON into two reports: the raw text goes to the attribution service,
 * and its parsed fields go to event analytics. Report sends the revenue first, then stops if the
 * services are not ready or the text is not a usable object.
 */
#include "services/impression_reporting.h"

#include <nlohmann/json.hpp>

#include "platform/json_depth.h"

namespace stilts {

namespace {

constexpr int kMaxImpressionDepth = 8;

std::string FieldText(const nlohmann::json& j, const char* name) {
  auto it = j.find(name);
  if (it == j.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  // dump() would put quotes around text, hence the separate branch above; the number 0.012 becomes
  // "0.012" and true becomes "true".
  if (it->is_number() || it->is_boolean()) return it->dump();
  return {};
}

}  // namespace

std::optional<ImpressionObject> ImpressionObject::FromJson(std::string_view json) {
  // Depth is tested before parsing, so the parser does not receive text nested past the limit.
  if (JsonNestingDepth(json, kMaxImpressionDepth) > kMaxImpressionDepth) return std::nullopt;
  // Exceptions are off: malformed text yields a discarded value, which fails is_object() just as
  // an array or a bare number does.
  nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  ImpressionObject o;
  o.adunit = FieldText(j, "adunit");
  o.adunit_name = FieldText(j, "adunit_name");
  o.adunit_format = FieldText(j, "adunit_format");
  o.id = FieldText(j, "id");
  o.currency = FieldText(j, "currency");
  o.publisher_revenue = FieldText(j, "publisher_revenue");
  o.network_name = FieldText(j, "network_name");
  o.network_placement_id = FieldText(j, "network_placement_id");
  o.adgroup_id = FieldText(j, "adgroup_id");
  o.adgroup_name = FieldText(j, "adgroup_name");
  o.adgroup_type = FieldText(j, "adgroup_type");
  o.adgroup_priority = FieldText(j, "adgroup_priority");
  o.country = FieldText(j, "country");
  o.precision = FieldText(j, "precision");
  return o;
}

std::vector<EventParameter> ImpressionObject::Parameters() const {
  return {{"adunit", adunit},
          {"adunit_name", adunit_name},
          {"adunit_format", adunit_format},
          {"currency", currency},
          {"publisher_revenue", publisher_revenue},
          {"network_name", network_name},
          {"network_placement_id", network_placement_id},
          {"adgroup_id", adgroup_id},
          {"adgroup_name", adgroup_name},
          {"adgroup_type", adgroup_type},
          {"adgroup_priority", adgroup_priority},
          {"country", country},
          {"precision", precision}};
}

void ImpressionReporter::Report(const ImpressionData& data) const {
  // The debug log belongs to the main thread.
  World* w = world;
  w->PostToMainThread([w] { w->log().Info("OnImpressionTrackedEvent!!!"); });
  if (attribution) attribution->TrackAdRevenue(AttributionSdk::kAdRevenueSourcePrimary, data.json);
  // The acquire load pairs with the release store made by the dependency check. Revenue has
  // already gone out above, so an unready flag costs only the analytics event, which is not kept
  // for later.
  if (!ready || !ready->load(std::memory_order_acquire) || !cloud) return;
  std::optional<ImpressionObject> impression = ImpressionObject::FromJson(data.json);
  if (!impression) {
    w->PostToMainThread(
        [w] { w->log().Warning("ad impression: not a JSON object, not reported"); });
    return;
  }
  cloud->LogEvent("ad_impression_shown", impression->Parameters());
}

}  // namespace stilts
