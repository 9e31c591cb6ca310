/*
 * Runs the life of a rewarded video: loads ads, shows one for a request, falls back when it can't
 * play and grants the award. onFirstTick subscribes to the primary network and initializes it; its
 * initialized report brings in the fallback network and starts the first load. Request stores the
 * award in pending_ and starts a show, and whichever route pays out ends in RewardReceived, which
 * empties pending_ so one request pays at most once. Load failures and closed ads trigger new
 * requests, spaced by counters that a successful load resets. _isRewardedLoaded follows the
 * primary network alone.
 */
#include "ads/advertisement_helper.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/saved_progress.h"
#include "platform/primary_ad_network.h"
#include "services/progression_analytics.h"

namespace stilts {

// These names also go to analytics through RewardReceived, so changing one changes what is
// reported. The switch has no default, which lets a compiler warn about a new kind left out; the
// throw below catches integers cast to the enum, such as 7.
std::string_view ToString(RewardedVideoAwardType kind) {
  switch (kind) {
    case RewardedVideoAwardType::Coins300:
      return "Coins300";
    case RewardedVideoAwardType::LevelPass:
      return "LevelPass";
    case RewardedVideoAwardType::X2:
      return "X2";
    case RewardedVideoAwardType::Keys3:
      return "Keys3";
    case RewardedVideoAwardType::SpeedLevelUp:
      return "SpeedLevelUp";
    case RewardedVideoAwardType::ScalingLevelUp:
      return "ScalingLevelUp";
    case RewardedVideoAwardType::ClaimSkin:
      return "ClaimSkin";
  }
  throw std::out_of_range("award kind " + std::to_string(static_cast<int32_t>(kind)) +
                          " is not one of the seven rewarded video awards");
}

bool IsWellFormedAdUnitId(const std::string& id) {
  return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Checked as text, so leading zeros count: "0012345" passes and "12345" doesn't.
bool IsWellFormedGameId(const std::string& id) {
  return id.size() == 7 &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

AdvertisementHelper::AdvertisementHelper() {
  // InvokeRepeating in onFirstTick finds the method by this string, so both spellings have to
  // match.
  Expose("SetRewardedButton", &AdvertisementHelper::SetRewardedButton);
}

AdvertisementHelper::~AdvertisementHelper() {
  // The fallback network outlives its listener only as long as someone tells it.
  if (FallbackAdNetwork* fallback = Fallback()) fallback->RemoveListener(this);
}

// Copies the ids once. A config installed in the world after this point has no effect on this
// object, and without one the defaults of AdServiceConfig apply.
void AdvertisementHelper::onCreated() {
  Singleton::onCreated();
  AdServiceConfig c;
  if (auto* configured = world().Service<AdServiceConfig>()) c = *configured;
  rewardedVideoAdUnitAndroid = c.rewardedVideoAdUnitAndroid;
  interstitialAdUnitAndroid = c.interstitialAdUnitAndroid;
  interstitialAdUnitiOS = c.interstitialAdUnitiOS;
  FallbackGameIdAndroid = c.FallbackGameIdAndroid;
}

PrimaryAdNetwork* AdvertisementHelper::Primary() const {
  return world().Service<PrimaryAdNetwork>();
}

FallbackAdNetwork* AdvertisementHelper::Fallback() const {
  return world().Service<FallbackAdNetwork>();
}

void AdvertisementHelper::onFirstTick() {
  // A copy that isn't the registered singleton stops here; otherwise it would subscribe as well
  // and each report would be handled twice.
  if (!IsRegisteredInstance()) return;
  PrimaryAdNetwork* primary = Primary();
  if (primary) {
    Ref<AdvertisementHelper> self(this);
    // Reports for a destroyed service go nowhere.
    auto on = [self](auto method) {
      return [self, method](const auto&... args) {
        if (AdvertisementHelper* s = self.get()) (s->*method)(args...);
      };
    };
    PrimaryAdNetworkHandlers h;
    h.interstitialLoaded = on(&AdvertisementHelper::AdNetworkInterstitialLoaded);
    h.interstitialFailed = on(&AdvertisementHelper::AdNetworkInterstitialFailed);
    h.interstitialShown = on(&AdvertisementHelper::AdNetworkInterstitialShown);
    h.interstitialClicked = on(&AdvertisementHelper::AdNetworkInterstitialClicked);
    h.interstitialDismissed = on(&AdvertisementHelper::AdNetworkInterstitialDismissed);
    h.rewardedVideoLoaded = on(&AdvertisementHelper::AdNetworkRewardedVideoLoaded);
    h.rewardedVideoFailedToLoad = on(&AdvertisementHelper::AdNetworkRewardedVideoFailedToLoad);
    h.rewardedVideoShown = [](const std::string&) {};
    h.rewardedVideoFailedToPlay = on(&AdvertisementHelper::AdNetworkRewardedVideoFailedToPlay);
    h.rewardedVideoClosed = on(&AdvertisementHelper::AdNetworkRewardedVideoClosed);
    h.rewardedVideoReceivedReward = on(&AdvertisementHelper::AdNetworkRewardedVideoReceivedReward);
    h.rewardedVideoClicked = on(&AdvertisementHelper::AdNetworkRewardedVideoClicked);
    subscription_ = primary->Subscribe(std::move(h));
  }
  // Started before the check for a primary network, so that buttons are told false each second
  // even in a build without one.
  InvokeRepeating("SetRewardedButton", 0.5f, 1.0f);
  if (!primary) return;  // no network in this build: nothing ever loads
  Ref<AdvertisementHelper> self(this);
  // Listening comes before initializing: a network that reports at once would otherwise be missed,
  // and with it all the loading that AdNetworkInitialized starts.
  primary->AddInitializedListener([self](const std::string&) {
    if (AdvertisementHelper* s = self.get()) s->AdNetworkInitialized();
  });
  primary->InitializeWithAdUnit(interstitialAdUnitiOS);
}

void AdvertisementHelper::onDeactivated() {
  if (PrimaryAdNetwork* primary = Primary(); primary && subscription_) {
    primary->Unsubscribe(subscription_);
    subscription_ = 0;
    primary->RemoveAllInitializedListeners();
  }
}

void AdvertisementHelper::AdNetworkInitialized() {
  world().log().Info("Primary ad network initialized");
  // The listener goes in before RequestFallbackAds loads anything, so a placement that gets ready
  // quickly is still reported.
  if (FallbackAdNetwork* fallback = Fallback()) fallback->AddListener(this);
  // Unchecked because onFirstTick registers this callback only when the primary network exists.
  Primary()->LoadRewardedVideoPluginsForAdUnits({rewardedVideoAdUnitAndroid});
  StartRoutine(StartLoadingAdUnits());
  RequestFallbackAds();
  isInitializationFinished_ = true;
}

Routine AdvertisementHelper::StartLoadingAdUnits() {
  RequestRewardedAd();
  co_return;
}

void AdvertisementHelper::RequestFallbackAds() {
  FallbackAdNetwork* fallback = Fallback();
  if (!fallback) return;
  if (!fallback->IsInitialized()) fallback->Initialize(FallbackGameIdAndroid, false, true);
  fallback->Load(FallbackRewardedAdUnit);
  fallback->Load(FallbackInterstitialAdUnit);
}

// The count sets the delay in the helper. It resets only above the limit: 6 still goes through and
// becomes 7, and the next call starts over at 0, so a long outage returns to short waits.
void AdvertisementHelper::RequestRewardedAd() {
  if (rewardedRequestCount > RewardedRequestLimit) rewardedRequestCount = 0;
  StartRoutine(RequestRewardedAdHelper());
  ++rewardedRequestCount;
}

Routine AdvertisementHelper::RequestRewardedAdHelper() {
  // The wait roughly doubles with each step of the count: 3 gives 2^3 - 1 = 7 seconds and 4 gives
  // 15. A count of 0 gives 0, raised to 0.1 seconds.
  const double backoff = std::exp2(static_cast<double>(rewardedRequestCount)) - 1.0;
  co_await WaitSeconds{static_cast<float>(std::max(0.1, backoff))};
  if (PrimaryAdNetwork* primary = Primary(); primary && primary->IsInitialized()) {
    primary->RequestRewardedVideo(rewardedVideoAdUnitAndroid);
    co_return;
  }
  float waitTimeElapsed = 0;
  for (;;) {
    FallbackAdNetwork* fallback = Fallback();
    if (fallback && fallback->IsReady(FallbackRewardedAdUnit)) co_return;
    co_await WaitSeconds{RewardedWaitInterval};
    waitTimeElapsed += RewardedWaitInterval;
    if (waitTimeElapsed >= MaxRewardedWaitTime) co_return;
  }
}

void AdvertisementHelper::RequestInterstitialAd() {
  if (interstitialRequestCount > InterstitialRequestLimit) interstitialRequestCount = 0;
  StartRoutine(RequestInterstitialAdHelper());
  ++interstitialRequestCount;
}

// Same curve as for rewarded videos, without the 0.1-second floor: a count of 0 waits 0 seconds.
// If the primary network isn't up after the wait, the attempt simply ends.
Routine AdvertisementHelper::RequestInterstitialAdHelper() {
  const double backoff = std::exp2(static_cast<double>(interstitialRequestCount)) - 1.0;
  co_await WaitSeconds{static_cast<float>(std::max(0.0, backoff))};
  if (PrimaryAdNetwork* primary = Primary(); primary && primary->IsInitialized())
    primary->RequestInterstitialAd(interstitialAdUnitAndroid, "", "");
}

uint64_t AdvertisementHelper::Request(RewardedVideoAwardType kind, Ref<Behaviour> owner,
                                      AwardReceiver* to) {
  // Stored before any show, since RewardReceived reads it and the interstitial substitutes call
  // that before this method returns. A receiver has to be ready for its award even before it has
  // the id.
  pending_ = AwardRequest{nextRequestId_++, kind, owner, to};
  latest_ = pending_;
  // Copied because a substitute that pays at once has already reset pending_ to id 0 by the return
  // below.
  const uint64_t id = pending_.id;
  if (PrimaryAdNetwork* primary = Primary(); primary && primary->IsInitialized()) {
    primary->ShowRewardedVideo(rewardedVideoAdUnitAndroid);
    return id;
  }
  ShowRewardedVideoFallback();
  return id;
}

// Tries, in order, the fallback's rewarded video, the primary interstitial and the fallback's
// interstitial. The request waits in pending_ meanwhile, so whichever plays pays the original
// award.
void AdvertisementHelper::ShowRewardedVideoFallback() {
  FallbackAdNetwork* fallback = Fallback();
  if (fallback && fallback->IsReady(FallbackRewardedAdUnit)) {
    fallback->Show(FallbackRewardedAdUnit);
    return;
  }
  PrimaryAdNetwork* primary = Primary();
  if (primary && primary->IsInterstitialReady(interstitialAdUnitAndroid)) {
    primary->ShowInterstitialAd(interstitialAdUnitAndroid);
    // An interstitial brings no reward report, so the award is granted as the show starts. For the
    // rewarded placement above it waits for FallbackShowResult::Finished.
    RewardReceived();
    return;
  }
  StartRoutine(RequestInterstitialAdHelper());
  ShowFallbackInterstitialAd();
}

void AdvertisementHelper::ShowFallbackInterstitialAd() {
  FallbackAdNetwork* fallback = Fallback();
  if (fallback && fallback->IsReady(FallbackInterstitialAdUnit)) {
    fallback->Show(FallbackInterstitialAdUnit);
    RewardReceived();
    return;
  }
  world().log().Info(">>Interstitial fallback from rewarded can't be shown.");
  OnRewardedVideoUnavailable.Raise();
}

// ---------------------------------------------------------------------------------------------
// Primary network reports

void AdvertisementHelper::AdNetworkRewardedVideoLoaded(const std::string&) {
  world().log().Info("@@RewardedVideoLoaded");
  // The next failure then starts from the shortest wait again.
  rewardedRequestCount = 0;
  _isRewardedLoaded = true;
}

void AdvertisementHelper::AdNetworkRewardedVideoFailedToLoad(const std::string& adUnitId,
                                                             const std::string& error) {
  OnRewardedVideoLoadFailed.Raise(adUnitId, false, error);
  _isRewardedLoaded = false;
  RequestRewardedAd();
}

// The same waiting request moves on to the substitutes, while a new primary video is requested for
// the next one.
void AdvertisementHelper::AdNetworkRewardedVideoFailedToPlay(const std::string& adUnitId,
                                                             const std::string& error) {
  OnRewardedVideoFailedToPlay.Raise(adUnitId, false, error);
  _isRewardedLoaded = false;
  RequestRewardedAd();
  ShowRewardedVideoFallback();
}

void AdvertisementHelper::AdNetworkRewardedVideoReceivedReward(const std::string& adUnitId,
                                                               const std::string& label,
                                                               float amount) {
  OnRewardedVideoRewardReceived.Raise(adUnitId, false, label, amount);
  RewardReceived();
}

// A closed video is used up, so the flag drops and the next is requested. pending_ isn't touched:
// if it still holds an id here, no reward was reported before the close.
void AdvertisementHelper::AdNetworkRewardedVideoClosed(const std::string& adUnitId) {
  OnRewardedVideoClosed.Raise(adUnitId, false);
  _isRewardedLoaded = false;
  RequestRewardedAd();
}

void AdvertisementHelper::AdNetworkRewardedVideoClicked(const std::string& adUnitId) {
  OnRewardedVideoClicked.Raise(adUnitId, false);
}

void AdvertisementHelper::AdNetworkInterstitialLoaded(const std::string& adUnitId) {
  world().log().Info("Interstitial loaded: " + adUnitId);
  OnInterstitialAdLoaded.Raise(adUnitId, false);
  interstitialRequestCount = 0;
}

void AdvertisementHelper::AdNetworkInterstitialFailed(const std::string& adUnitId,
                                                      const std::string& error) {
  world().log().Info("Interstitial failed to load: " + adUnitId);
  OnInterstitialAdFailed.Raise(adUnitId, false, error);
  RequestInterstitialAd();
}

void AdvertisementHelper::AdNetworkInterstitialDismissed(const std::string& adUnit) {
  OnInterstitialAdDismissed.Raise(adUnit, false);
  RequestInterstitialAd();
}

void AdvertisementHelper::AdNetworkInterstitialShown(const std::string& adUnit) {
  OnInterstitialAdShown.Raise(adUnit, false);
}

void AdvertisementHelper::AdNetworkInterstitialClicked(const std::string& adUnit) {
  OnInterstitialAdClicked.Raise(adUnit, false);
}

// ---------------------------------------------------------------------------------------------
// Fallback network listener

void AdvertisementHelper::OnFallbackAdsReady(const std::string& placementId) {
  // Unknown placement ids raise nothing. A ready fallback video doesn't set _isRewardedLoaded, so
  // IsRewardedAdLoaded stays false if only this network has one.
  if (placementId == FallbackInterstitialAdUnit)
    OnInterstitialAdLoaded.Raise(placementId, true);
  else if (placementId == FallbackRewardedAdUnit)
    OnRewardedVideoLoaded.Raise(placementId, true);
}

void AdvertisementHelper::OnFallbackAdsDidError(const std::string& message) {
  OnFallbackAdError.Raise(message);
}

void AdvertisementHelper::OnFallbackAdsDidStart(const std::string& placementId) {
  if (placementId == FallbackInterstitialAdUnit)
    OnInterstitialAdShown.Raise(placementId, true);
  else if (placementId == FallbackRewardedAdUnit)
    OnRewardedVideoShown.Raise(placementId, true);
}

void AdvertisementHelper::OnFallbackAdsDidFinish(const std::string& placementId,
                                                 FallbackShowResult result) {
  if (placementId == FallbackInterstitialAdUnit)
    FallbackInterstitialAdFinished(result);
  else if (placementId == FallbackRewardedAdUnit)
    FallbackRewardedAdFinished(result);
}

void AdvertisementHelper::FallbackInterstitialAdFinished(FallbackShowResult result) {
  // Skipped or finished: the award was granted when the substitute started.
  if (result == FallbackShowResult::Failed)
    OnInterstitialAdFailed.Raise(FallbackInterstitialAdUnit, true, "");
}

// Only Finished pays. Skipped leaves pending_ filled while OnRewardedVideoClosed runs, which lets
// a listener see that the video gave nothing; Finished raises no close event.
void AdvertisementHelper::FallbackRewardedAdFinished(FallbackShowResult result) {
  switch (result) {
    case FallbackShowResult::Finished:
      OnRewardedVideoRewardReceived.Raise(FallbackRewardedAdUnit, true, "", 0.0f);
      RewardReceived();
      break;
    case FallbackShowResult::Skipped:
      OnRewardedVideoClosed.Raise(FallbackRewardedAdUnit, true);
      OnFallbackRewardedAdSkipped.Raise(FallbackRewardedAdUnit);
      break;
    case FallbackShowResult::Failed:
      OnRewardedVideoFailedToPlay.Raise(FallbackRewardedAdUnit, true, "");
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Awards

void AdvertisementHelper::RewardReceived() {
  if (pending_.id == 0) {
    world().log().Info("rewarded video: a reward report with no request waiting grants nothing");
    return;
  }
  const RewardedVideoAwardType kind = pending_.kind;
  // Checked before anything is granted: an unknown kind grants and reports nothing.
  const std::string name(ToString(kind));
  // Emptied before GrantAward runs: a receiver that asks for another video from inside its award
  // keeps that new request, and a repeated report finds id 0.
  const AwardRequest granted = std::exchange(pending_, AwardRequest{});
  // An award that changes several saved values (a level skip, a skin) saves them together.
  if (granted.owner && granted.to)
    InTransaction(Prefs(world()), [&] { granted.to->GrantAward(kind); });
  // Reached even when the receiver is gone or there was none: the award is then counted but not
  // applied.
  ProgressionAnalyticsScr::Instance(world()).RewardedAdShowed(name);
  OnAwardGranted.Raise(kind);
}

namespace {
struct ButtonRefreshSlot {
  ListenerList<bool> listeners;
};
}  // namespace

ListenerList<bool>& AdvertisementHelper::OnRewardedButtonRefresh(World& world) {
  return world.Slot<ButtonRefreshSlot>().listeners;
}

// Raises the current value on each pass, changed or not, so a screen that starts listening late is
// right within about a second.
void AdvertisementHelper::SetRewardedButton() {
  OnRewardedButtonRefresh(world()).Raise(_isRewardedLoaded);
}

}  // namespace stilts
