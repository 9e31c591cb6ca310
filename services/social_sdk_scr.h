// Adapter to the social SDK: start-up and the app activation report.
#pragma once

#include "core/singleton.h"

namespace stilts {

class SocialSdkScr : public Singleton<SocialSdkScr> {
 public:
  static constexpr const char* kClassName = "SocialSdkScr";
  bool IsInitialized() const { return isInitialized_; }
  /// Reports the activation at once when the SDK already runs; otherwise starts it and returns.
  void Initialize();
  void InitCallback();
  void OnHideGame(bool isGameShown);

 private:
  bool isInitialized_ = false;
};

}  // namespace stilts
