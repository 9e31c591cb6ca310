/*
 * Starts the social SDK, or just reports the app activation if it already runs. After a start,
 * InitCallback finishes the work and sets isInitialized_ only if the SDK confirms that it runs.
 */
#include "services/social_sdk_scr.h"

#include "platform/social_sdk.h"

namespace stilts {

void SocialSdkScr::Initialize() {
  SocialSdk* sdk = world().Service<SocialSdk>();
  if (!sdk) {
    world().log().Warning("social SDK is not available in this build");
    return;
  }
  if (sdk->IsInitialized()) {
    sdk->ActivateApp();
    isInitialized_ = true;
    return;
  }
  // The callbacks may come late, so each tests this reference before using it.
  Ref<SocialSdkScr> self(this);
  sdk->Init(
      [self] {
        if (self) self->InitCallback();
      },
      [self](bool shown) {
        if (self) self->OnHideGame(shown);
      });
}

void SocialSdkScr::InitCallback() {
  SocialSdk* sdk = world().Service<SocialSdk>();
  if (sdk && sdk->IsInitialized()) {
    sdk->ActivateApp();
    isInitialized_ = true;
  } else {
    world().log().Info("Failed to Initialize the social SDK");
  }
}

void SocialSdkScr::OnHideGame(bool) {}

}  // namespace stilts
