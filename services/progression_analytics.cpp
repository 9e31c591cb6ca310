/*
 * Passes level progress and rewarded-ad events on to the world's GameplayAnalyticsSdk service.
 * Each method looks the service up again through Sdk(), so no pointer is kept between calls, and a
 * world without the service turns each call into a no-op.
 */
#include "services/progression_analytics.h"

#include <string>

#include "platform/gameplay_analytics.h"

namespace stilts {

GameplayAnalyticsSdk* ProgressionAnalyticsScr::Sdk() const {
  return world().Service<GameplayAnalyticsSdk>();
}

void ProgressionAnalyticsScr::Initialize() {
  if (GameplayAnalyticsSdk* sdk = Sdk()) {
    sdk->Start();
    sdk->SubscribeToAdImpressions();
  }
  // Set even when the world has no such service, so code waiting on IsInitialized() is not held up
  // by its absence.
  isInitialized_ = true;
}

void ProgressionAnalyticsScr::LevelStart(std::string_view levelName, std::string_view levelFile) {
  if (auto* sdk = Sdk()) sdk->ProgressionEvent(ProgressionStatus::Start, levelName, levelFile);
}

void ProgressionAnalyticsScr::LevelEnd(std::string_view levelName, std::string_view levelFile) {
  if (auto* sdk = Sdk()) sdk->ProgressionEvent(ProgressionStatus::Complete, levelName, levelFile);
}

void ProgressionAnalyticsScr::LevelFail(std::string_view levelName, std::string_view levelFile) {
  if (auto* sdk = Sdk()) sdk->ProgressionEvent(ProgressionStatus::Fail, levelName, levelFile);
}

// A restart is sent as a Start under a changed name: "Level 3" goes out as "Level 3(Restart)",
// which keeps it apart from first starts.
void ProgressionAnalyticsScr::LevelRestart(std::string_view levelName, std::string_view levelFile) {
  if (auto* sdk = Sdk())
    sdk->ProgressionEvent(ProgressionStatus::Start, std::string(levelName) + "(Restart)",
                          levelFile);
}

void ProgressionAnalyticsScr::RewardedAdShowed(std::string_view reward) {
  if (auto* sdk = Sdk()) sdk->AdEvent(AdAction::Show, AdType::RewardedVideo, kAdSdkName, reward);
}

void ProgressionAnalyticsScr::RewardedAdClicked(std::string_view reward) {
  if (auto* sdk = Sdk()) sdk->AdEvent(AdAction::Clicked, AdType::RewardedVideo, kAdSdkName, reward);
}

}  // namespace stilts
