// The game-analytics service: level progression and ad events.
#pragma once

#include <string_view>

namespace stilts {

enum class ProgressionStatus { Start, Complete, Fail };
enum class AdAction { Show, Clicked };
enum class AdType { RewardedVideo };

class GameplayAnalyticsSdk {
 public:
  virtual ~GameplayAnalyticsSdk() = default;
  virtual void Start() = 0;
  /// Lets the service follow the primary ad network's impression reports on its own.
  virtual void SubscribeToAdImpressions() = 0;
  /// One progression name per event: no sub-levels, no score. `levelFile` names the level raced
  /// (the progression's number runs on past the end of the list); a service may ignore it.
  virtual void ProgressionEvent(ProgressionStatus status, std::string_view progression,
                                std::string_view levelFile) = 0;
  virtual void AdEvent(AdAction action, AdType type, std::string_view adSdkName,
                       std::string_view placement) = 0;
};

}  // namespace stilts
