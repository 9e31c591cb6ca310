// The fallback ad network: placements loaded, checked and shown by name, with one listener
// interface for ready, error, start and finish. Listener calls arrive on the main thread.
#pragma once

#include <string>

namespace stilts {

enum class FallbackShowResult { Failed, Skipped, Finished };

class FallbackAdsListener {
 public:
  virtual ~FallbackAdsListener() = default;
  virtual void OnFallbackAdsReady(const std::string& placementId) = 0;
  virtual void OnFallbackAdsDidError(const std::string& message) = 0;
  virtual void OnFallbackAdsDidStart(const std::string& placementId) = 0;
  virtual void OnFallbackAdsDidFinish(const std::string& placementId,
                                      FallbackShowResult result) = 0;
};

class FallbackAdNetwork {
 public:
  virtual ~FallbackAdNetwork() = default;
  virtual bool IsInitialized() const = 0;
  /// `perPlacementLoad`: placements load only when asked with Load.
  virtual void Initialize(const std::string& gameId, bool testMode, bool perPlacementLoad) = 0;
  virtual void Load(const std::string& placementId) = 0;
  virtual bool IsReady(const std::string& placementId) const = 0;
  virtual void Show(const std::string& placementId) = 0;
  /// The listener must outlive the network or be removed first.
  virtual void AddListener(FallbackAdsListener* listener) = 0;
  virtual void RemoveListener(FallbackAdsListener* listener) = 0;
};

}  // namespace stilts
