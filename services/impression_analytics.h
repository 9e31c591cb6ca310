// A standalone impression reporter: the same report as the cloud services wrapper, listening
// only while its object is active, with its own readiness from its own dependency check.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "core/singleton.h"
#include "platform/ad_impressions.h"
#include "services/impression_reporting.h"
#include "services/life_line.h"

namespace stilts {

class ImpressionAnalytics : public Singleton<ImpressionAnalytics> {
 public:
  static constexpr const char* kClassName = "ImpressionAnalytics";
  using ImpressionObject = stilts::ImpressionObject;

  ImpressionAnalytics();

  /// Set (from the check's worker thread) once the dependency check reports them available.
  bool IsInitialized() const { return initialized_->load(std::memory_order_acquire); }
  /// Starts the dependency check unless already initialised; returns at once.
  void Init();
  /// The impression-tracked listener; runs on the ad network's thread.
  void OnImpressionTrackedEvent(const std::string& adUnitId, const ImpressionData& impression);

  void onActivated() override;
  void onDeactivated() override;
  void onDestroyed() override;

 private:
  ImpressionReporter Reporter();
  void Leave();

  std::shared_ptr<std::atomic<bool>> initialized_;
  AdImpressionFeed* feed_ = nullptr;
  AdImpressionFeed::Token token_ = 0;
};

}  // namespace stilts
