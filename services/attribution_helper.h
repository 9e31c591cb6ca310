// Adapter to the attribution service: token events, revenue and ad revenue.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/singleton.h"

namespace stilts {

class AttributionSdk;

class AttributionHelper : public Singleton<AttributionHelper> {
 public:
  static constexpr const char* kClassName = "AttributionHelper";

  /// The event token of a completed level (6 letters and digits), from the services config.
  std::string LevelCompletedToken() const;

  /// Sends an event with the partner parameters in list order (the list may be empty).
  void TrackEvent(std::string_view eventToken,
                  const std::vector<std::pair<std::string, std::string>>& additionalParameters);
  void TrackLevelCompleted();
  void TrackRevenue(std::string_view eventToken, float revenueAmount, std::string_view currency,
                    std::string_view transactionId);
  /// Reports the primary ad network's impression JSON as ad revenue, unchanged.
  void TrackAdRevenue(std::string_view payload);

 private:
  AttributionSdk* Sdk() const;
};

}  // namespace stilts
