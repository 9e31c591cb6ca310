// The attribution SDK: marketing events from a token (partner parameters, revenue, a
// transaction id) and ad-revenue reports. Calls are fire-and-forget and safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stilts {

/// An attribution event being built; nothing is sent until `AttributionSdk::TrackEvent`.
class AttributionEvent {
 public:
  explicit AttributionEvent(std::string eventToken) : token_(std::move(eventToken)) {}
  void AddPartnerParameter(std::string key, std::string value) {
    partnerParameters_.emplace_back(std::move(key), std::move(value));
  }
  void SetRevenue(double amount, std::string currency) {
    revenue_ = amount;
    currency_ = std::move(currency);
  }
  void SetTransactionId(std::string id) { transactionId_ = std::move(id); }

  const std::string& token() const { return token_; }
  const std::vector<std::pair<std::string, std::string>>& partnerParameters() const {
    return partnerParameters_;
  }
  std::optional<double> revenue() const { return revenue_; }
  const std::string& currency() const { return currency_; }
  const std::string& transactionId() const { return transactionId_; }

 private:
  std::string token_;
  std::vector<std::pair<std::string, std::string>> partnerParameters_;
  std::optional<double> revenue_;
  std::string currency_;
  std::string transactionId_;
};

/// The attribution service's configuration, supplied by whoever deploys the game.
struct AttributionConfig {
  /// Identifies the app to the attribution service: 12 letters and digits.
  std::string appToken = "a1b2c3d4e5f6";
  /// The event token of a completed level: 6 letters and digits.
  std::string levelCompletedToken = "l7v3c0";
};

class AttributionSdk {
 public:
  /// The source identifier of ad revenue from the primary ad network.
  static constexpr std::string_view kAdRevenueSourcePrimary = "mediation";

  virtual ~AttributionSdk() = default;
  virtual const AttributionConfig& config() const = 0;
  /// Sends a built event.
  virtual void TrackEvent(const AttributionEvent& event) = 0;
  /// Reports ad revenue; `payload` is passed on exactly as given.
  virtual void TrackAdRevenue(std::string_view source, std::string_view payload) = 0;
};

}  // namespace stilts
