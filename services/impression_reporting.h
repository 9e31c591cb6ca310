// The ad impression report shared by `CloudServicesHelper` and `ImpressionAnalytics`: ad revenue
// to the attribution service and "ad_impression_shown" to the event analytics.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ad_impressions.h"
#include "platform/attribution.h"
#include "platform/cloud_services.h"
#include "platform/engine.h"

namespace stilts {

/// One impression as the primary network describes it; every field is text.
struct ImpressionObject {
  std::string adunit, adunit_name, adunit_format, id, currency, publisher_revenue, network_name,
      network_placement_id, adgroup_id, adgroup_name, adgroup_type, adgroup_priority, country,
      precision;

  /// Fills the fields from the members of the same name: text as it is, a number or boolean as
  /// its JSON text, anything missing or of another kind as empty text. Nothing when the text is
  /// not a JSON object (or nests too deep to be an impression).
  static std::optional<ImpressionObject> FromJson(std::string_view json);
  /// The thirteen analytics parameters, in report order (every field but `id`).
  std::vector<EventParameter> Parameters() const;
};

/// What the report needs, fixed on the main thread before the first impression arrives: the
/// routine then runs on the ad network's thread and touches nothing else.
struct ImpressionReporter {
  World* world = nullptr;
  CloudServicesSdk* cloud = nullptr;
  AttributionSdk* attribution = nullptr;
  std::shared_ptr<std::atomic<bool>> ready;

  /// Reports one impression; `ready` gates only the analytics event.
  void Report(const ImpressionData& data) const;
};

}  // namespace stilts
