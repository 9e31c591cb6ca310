/*
 * Forwards game events to the attribution service that the world provides. The tracking methods
 * look the service up on each call, so nothing is cached here and a missing service turns the call
 * into a no-op.
 */
#include "services/attribution_helper.h"

#include "platform/attribution.h"

namespace stilts {

AttributionSdk* AttributionHelper::Sdk() const {
  return world().Service<AttributionSdk>();
}

// Without the service the token comes from a default-constructed AttributionConfig, so the caller
// gets that struct's built-in value instead of a failure.
std::string AttributionHelper::LevelCompletedToken() const {
  AttributionSdk* sdk = Sdk();
  return sdk ? sdk->config().levelCompletedToken : AttributionConfig{}.levelCompletedToken;
}

void AttributionHelper::TrackEvent(
    std::string_view eventToken,
    const std::vector<std::pair<std::string, std::string>>& additionalParameters) {
  AttributionSdk* sdk = Sdk();
  if (!sdk) return;
  AttributionEvent event{std::string(eventToken)};
  for (const auto& [key, value] : additionalParameters) event.AddPartnerParameter(key, value);
  sdk->TrackEvent(event);
}

void AttributionHelper::TrackLevelCompleted() {
  AttributionSdk* sdk = Sdk();
  if (!sdk) return;
  sdk->TrackEvent(AttributionEvent{sdk->config().levelCompletedToken});
}

void AttributionHelper::TrackRevenue(std::string_view eventToken, float revenueAmount,
                                     std::string_view currency, std::string_view transactionId) {
  AttributionSdk* sdk = Sdk();
  if (!sdk) return;
  AttributionEvent event{std::string(eventToken)};
  event.SetRevenue(revenueAmount, std::string(currency));
  event.SetTransactionId(std::string(transactionId));
  sdk->TrackEvent(event);
}

// ImpressionReporter::Report makes the same SDK call, so sending one impression through both
// submits its revenue twice.
void AttributionHelper::TrackAdRevenue(std::string_view payload) {
  if (AttributionSdk* sdk = Sdk())
    sdk->TrackAdRevenue(AttributionSdk::kAdRevenueSourcePrimary, payload);
}

}  // namespace stilts
