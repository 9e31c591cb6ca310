// Adapter to the game-analytics service: level progression and rewarded-ad events.
#pragma once

#include <string_view>

#include "core/singleton.h"

namespace stilts {

class GameplayAnalyticsSdk;

class ProgressionAnalyticsScr : public Singleton<ProgressionAnalyticsScr> {
 public:
  static constexpr const char* kClassName = "ProgressionAnalyticsScr";
  /// The ad SDK name sent with every ad event: the primary ad network's.
  static constexpr std::string_view kAdSdkName = "mediation";

  bool IsInitialized() const { return isInitialized_; }
  /// Starts the service and its impression subscription; ready when this returns.
  void Initialize();
  /// `levelFile`: the level file raced, logged beside the name.
  void LevelStart(std::string_view levelName, std::string_view levelFile = {});
  void LevelEnd(std::string_view levelName, std::string_view levelFile = {});
  void LevelFail(std::string_view levelName, std::string_view levelFile = {});
  void LevelRestart(std::string_view levelName, std::string_view levelFile = {});
  void RewardedAdShowed(std::string_view reward);
  void RewardedAdClicked(std::string_view reward);

 private:
  GameplayAnalyticsSdk* Sdk() const;
  bool isInitialized_ = false;
};

}  // namespace stilts
