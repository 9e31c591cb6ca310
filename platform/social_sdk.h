// The social SDK: start-up and app activation reports.
#pragma once

#include <functional>

namespace stilts {

class SocialSdk {
 public:
  virtual ~SocialSdk() = default;
  virtual bool IsInitialized() const = 0;
  /// Starts the SDK; `onInitComplete` runs on the main thread when start-up ends (either way).
  /// `onHideGame` is told when the SDK's own screens hide (false) or show (true) the game.
  virtual void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) = 0;
  virtual void ActivateApp() = 0;
};

}  // namespace stilts
