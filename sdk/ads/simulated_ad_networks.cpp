/*
 * Plays out two ad networks locally on one shared simulation, which holds the random source, a
 * queue of timed work and the single video screen. A request draws its delay and outcome at once
 * and queues the report. The clock object pumps that queue every frame, and the report then
 * reaches the subscribed handlers. Showing an ad spends its loaded flag and takes over the screen,
 * pausing the world until the countdown ends or the video is closed. The installer builds the
 * simulation before the networks because both refer to it.
 */
#include "sdk/ads/simulated_ad_networks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace stilts {

namespace {

/// Ticks the simulation every frame, paused or not: the video and the networks keep running
/// while the game stands still beneath them.
class AdSimulationClock : public Behaviour {
 public:
  AdSimulationClock() { tickWhilePaused = true; }  // the video it runs plays over a paused race
  // Set by the AdSimulation constructor right after the component is added; until then it is null
  // and onTick does nothing.
  AdSimulation* simulation = nullptr;
  void onTick() override {
    // A simulation replaced by a newer one (tests reconfigure) is no longer pumped.
    if (simulation && world().Service<AdSimulation>() == simulation) simulation->Pump();
  }
};

constexpr Color kOverlayBack{0.02f, 0.02f, 0.05f, 1};

// The inner max guards against a reversed range: a minimum of 2 with a maximum of 1 draws from 2
// to 2 instead of passing Range bounds in the wrong order.
float LoadDelay(Random& r, const SimulatedAdFormat& f) {
  return r.Range(f.loadSecondsMin, std::max(f.loadSecondsMin, f.loadSecondsMax));
}

// Certain outcomes are settled without a draw, so a rate of 0 or 1 does not advance the random
// sequence. Changing a rate from 1 to 0.9 therefore shifts each later draw made with the same
// seed.
bool Chance(Random& r, float p) {
  return p >= 1 || (p > 0 && r.Value() < p);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared clock and video screen

AdSimulation::AdSimulation(World& world, SimulatedAdsConfig config, uint64_t seed)
    : world_(&world), config_(std::move(config)), random_(seed) {
  GameObject& clock = world.CreateObject("AdSimulationClock");
  // The clock has to outlive scene changes, or loads and videos in progress would stop advancing
  // at the next scene.
  clock.MarkSurviveSceneLoad();
  clock.AddComponent<AdSimulationClock>().simulation = this;
}

AdSimulation::~AdSimulation() = default;

// Queues fn to run from a later Pump, even with a delay of 0, so the caller returns before its
// result is reported. Negative delays count as 0. The growing order number keeps work with equal
// due times in the order it was queued. Whatever fn captures must still exist when it runs.
void AdSimulation::After(double seconds, std::function<void()> fn) {
  events_.push_back({Now() + std::max(0.0, seconds), nextOrder_++, std::move(fn)});
}

// Runs due work by due time, then by order: at time 1.1, an entry due at 0.8 runs before one due
// at 1.0 even if it was queued later. With nextOrder_ at 7 on entry, anything a callback adds gets
// 7 or more and fails the order test in this pass. The small tolerance on the due time absorbs
// floating-point rounding.
void AdSimulation::Pump() {
  // Work scheduled while pumping waits for the next frame, so one report never nests in another.
  const uint64_t limit = nextOrder_;
  const double now = Now();
  for (;;) {
    auto best = events_.end();
    for (auto it = events_.begin(); it != events_.end(); ++it)
      if (it->order < limit && it->due <= now + 1e-9 &&
          (best == events_.end() || it->due < best->due ||
           (it->due == best->due && it->order < best->order)))
        best = it;
    if (best == events_.end()) break;
    // Taken out of the queue before it runs: fn may call After, whose push_back can reallocate
    // events_ and invalidate the iterator.
    std::function<void()> fn = std::move(best->fn);
    events_.erase(best);
    fn();
  }
  if (!playing_) return;
  // The early close is tested first, so a long frame that passes both moments still counts as a
  // video not completed. A negative viewerClosesAt_ means no simulated viewer will close it.
  if (viewerClosesAt_ >= 0 && now >= viewerClosesAt_)
    EndVideo(false);
  else if (now >= endsAt_)
    EndVideo(true);
  else
    RefreshOverlay();
}

// Runs once, at the first Play; later videos reuse the same objects with new texts. Everything
// hangs under one root that survives scene loads, so Play and EndVideo show or hide the whole
// screen by switching that root alone.
void AdSimulation::BuildOverlay() {
  World& w = *world_;
  auto element = [&](const char* name, Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    GameObject& o = w.CreateObject(name, parent);
    auto& r = o.AddComponent<UiRect>();
    r.anchor = anchor;
    r.size = size;
    r.layer = 1000;  // above every game screen
    o.transform().SetLocalPosition({pos.x, pos.y, 0});
    return &o;
  };
  GameObject* root = element("AdVideoOverlay", nullptr, {0.5f, 0.5f}, {0, 0}, Ui::kCanvas);
  root->MarkSurviveSceneLoad();
  root->GetComponent<UiRect>()->raycastTarget = true;
  root->AddComponent<UiImage>().color = kOverlayBack;
  root->GetComponent<UiImage>()->rounding = 0;
  Transform* t = &root->transform();
  // An invisible button without an action, so no touch reaches the game's buttons beneath.
  element("AdVideoTouchBlocker", t, {0.5f, 0.5f}, {0, 0}, Ui::kCanvas)->AddComponent<UiButton>();

  GameObject* title = element("AdVideoTitle", t, {0.5f, 1}, {0, -120}, {500, 60});
  title_ = &title->AddComponent<UiText>();
  title_->fontSize = 34;

  picture_ = element("AdVideoPicture", t, {0.5f, 0.5f}, {0, 40}, {460, 300});
  picture_->AddComponent<UiImage>().color = {0.2f, 0.5f, 0.9f, 1};
  auto& pictureText = picture_->AddComponent<UiText>();
  pictureText.text = "YOUR AD HERE";
  pictureText.fontSize = 44;

  GameObject* countdown = element("AdVideoCountdown", t, {0.5f, 0.5f}, {0, -170}, {460, 60});
  countdown_ = &countdown->AddComponent<UiText>();
  countdown_->fontSize = 36;
  countdown_->color = {1.0f, 0.82f, 0.15f, 1};

  GameObject* close = element("AdVideoClose", t, {1, 1}, {-56, -56}, {80, 80});
  close->GetComponent<UiRect>()->raycastTarget = true;
  close->AddComponent<UiImage>().color = {0.35f, 0.35f, 0.4f, 1};
  auto& button = close->AddComponent<UiButton>();
  button.label = "X";
  button.AddListener([this] { CloseVideo(); });
  close->AddComponent<UiText>().text = "X";
  closeButton_ = close;
  overlay_ = root;
}

// Starts the video, or returns false when one is already playing. In that case onEnd is dropped
// without being called, so the caller has to report the refusal itself. On success onEnd is called
// once, from EndVideo, with true only if the video ran to its end.
bool AdSimulation::Play(const std::string& title, float seconds,
                        std::function<void(bool completed)> onEnd) {
  if (playing_) return false;
  if (!overlay_) BuildOverlay();
  playing_ = true;
  startedAt_ = Now();
  // At least a tenth of a second, so a configured length of zero or less still gives an end later
  // than the start.
  endsAt_ = startedAt_ + std::max(0.1f, seconds);
  // No countdown value is negative, so -1 makes the RefreshOverlay call below write the texts even
  // if the last video stopped on the same number.
  shownSeconds_ = -1;
  onEnd_ = std::move(onEnd);
  // Headless there is nobody to press the close control, so the configured viewer decides.
  viewerClosesAt_ = -1;
  // The close falls within the first 90% of the video, before its natural end: for 20 seconds, a
  // draw of 0.45 closes it at 9 seconds.
  if (!world_->isRendered() && Chance(random_, config_.closeEarlyRate))
    viewerClosesAt_ = startedAt_ + random_.Range(0.0f, 0.9f) * (endsAt_ - startedAt_);
  title_->text = title;
  // Remembered so that a game already paused when the ad began is still paused after it.
  pausedBefore_ = world_->paused();
  world_->SetPaused(true);
  overlay_->SetActive(true);
  RefreshOverlay();
  return true;
}

void AdSimulation::RefreshOverlay() {
  // Rounded up, so 4.2 seconds left reads as 5 and 0 appears only when no time remains.
  int left = static_cast<int>(std::ceil(SecondsLeft()));
  if (left == shownSeconds_) return;  // texts change once a second, not every frame
  shownSeconds_ = left;
  countdown_->text = "Video ends in " + std::to_string(left) + " s";
  static constexpr Color kColours[] = {
      {0.2f, 0.5f, 0.9f, 1}, {0.9f, 0.35f, 0.5f, 1}, {0.25f, 0.75f, 0.4f, 1}};
  // The picture changes colour with each new second: 5 left picks index 2, 4 left index 1.
  // SecondsLeft is not negative, so the index stays within the table.
  picture_->GetComponent<UiImage>()->color = kColours[left % 3];
}

float AdSimulation::SecondsLeft() const {
  return playing_ ? static_cast<float>(std::max(0.0, endsAt_ - Now())) : 0.0f;
}

void AdSimulation::CloseVideo() {
  if (playing_) EndVideo(false);
}

// Clears the playing state, hides the screen and restores the pause before calling onEnd. The
// callback thus finds the game as it was before the ad and may start another video at once.
void AdSimulation::EndVideo(bool completed) {
  playing_ = false;
  overlay_->SetActive(false);
  world_->SetPaused(pausedBefore_);
  // Moved to a local first: a callback that calls Play stores a new onEnd_, which must not replace
  // the function being run or be wiped after it.
  auto onEnd = std::move(onEnd_);
  onEnd_ = nullptr;
  if (onEnd) onEnd(completed);
}

// ---------------------------------------------------------------------------------------------
// Primary network

template <class F>
void SimulatedPrimaryAdNetwork::Report(F&& f) {
  // Copied: a handler may subscribe or unsubscribe while the report is delivered.
  auto copy = handlers_;
  // Walking the copy means that a handler removed during this report may still receive it, and one
  // added during it waits for the next.
  for (auto& [token, h] : copy) f(h);
}

// Tokens come from the same counter as those of AddImpressionListener, so a number given out here
// is not also used for an impression listener.
int SimulatedPrimaryAdNetwork::Subscribe(PrimaryAdNetworkHandlers handlers) {
  handlers_[nextToken_] = std::move(handlers);
  return nextToken_++;
}

void SimulatedPrimaryAdNetwork::Unsubscribe(int token) {
  handlers_.erase(token);
}

// The list is walked once, when initialization completes, so a listener added after that is not
// called.
void SimulatedPrimaryAdNetwork::AddInitializedListener(
    std::function<void(const std::string&)> listener) {
  initListeners_.push_back(std::move(listener));
}

// Only the first call counts. When the configuration says initialization fails, initializing_
// stays set and initialized_ stays false: later calls do nothing, and each ad request ends in "no
// fill".
void SimulatedPrimaryAdNetwork::InitializeWithAdUnit(const std::string& anyAdUnitId) {
  if (initialized_ || initializing_) return;
  initializing_ = true;
  const SimulatedAdsConfig& c = sim_->config();
  if (!c.primaryInitSucceeds) return;  // never comes up
  sim_->After(c.primaryInitSeconds, [this, anyAdUnitId] {
    initialized_ = true;
    auto listeners = initListeners_;
    for (auto& l : listeners) l(anyAdUnitId);
  });
}

void SimulatedPrimaryAdNetwork::LoadRewardedVideoPluginsForAdUnits(
    const std::vector<std::string>& adUnitIds) {
  prepared_.insert(prepared_.end(), adUnitIds.begin(), adUnitIds.end());
}

// Being offline hides a loaded video without discarding it; it counts as loaded again once the
// connection is back.
bool SimulatedPrimaryAdNetwork::IsRewardedLoaded(const std::string& adUnitId) const {
  auto it = rewardedLoaded_.find(adUnitId);
  return sim_->Online() && it != rewardedLoaded_.end() && it->second;
}

// The outcome is fixed at the time of the request, so losing the connection or finishing
// initialization during the delay does not change it. The delay is drawn either way, which makes a
// failure take as long to arrive as a fill.
void SimulatedPrimaryAdNetwork::RequestRewardedVideo(const std::string& adUnitId) {
  ++rewardedRequests_;
  const SimulatedAdFormat& f = sim_->config().primaryRewarded;
  Random& r = sim_->random();
  float delay = LoadDelay(r, f);
  bool filled = sim_->Online() && initialized_ && Chance(r, f.fillRate);
  sim_->After(delay, [this, adUnitId, filled] {
    if (filled) {
      rewardedLoaded_[adUnitId] = true;
      Report([&](auto& h) {
        if (h.rewardedVideoLoaded) h.rewardedVideoLoaded(adUnitId);
      });
    } else {
      Report([&](auto& h) {
        if (h.rewardedVideoFailedToLoad) h.rewardedVideoFailedToLoad(adUnitId, "no fill");
      });
    }
  });
}

void SimulatedPrimaryAdNetwork::ShowRewardedVideo(const std::string& adUnitId) {
  // Failures go through After, so handlers hear of them from a later Pump and not from inside the
  // caller's ShowRewardedVideo.
  auto failToPlay = [this, adUnitId](std::string why) {
    sim_->After(0, [this, adUnitId, why] {
      Report([&](auto& h) {
        if (h.rewardedVideoFailedToPlay) h.rewardedVideoFailedToPlay(adUnitId, why);
      });
    });
  };
  if (!IsRewardedLoaded(adUnitId)) return failToPlay("no video loaded");
  // Cleared before the playback draw, so a video that fails to play is used up too and needs a new
  // request.
  rewardedLoaded_[adUnitId] = false;  // one show per load
  const SimulatedAdFormat& f = sim_->config().primaryRewarded;
  if (Chance(sim_->random(), f.playFailRate)) return failToPlay("video could not be played");
  bool started = sim_->Play("REWARDED VIDEO", f.videoSeconds, [this, adUnitId](bool completed) {
    // The reward is reported before the close, so a handler of the close already knows whether one
    // was earned. A video closed early reports only the close.
    if (completed) {
      const SimulatedAdsConfig& c = sim_->config();
      Report([&](auto& h) {
        if (h.rewardedVideoReceivedReward)
          h.rewardedVideoReceivedReward(adUnitId, c.rewardLabel, c.rewardAmount);
      });
    }
    Report([&](auto& h) {
      if (h.rewardedVideoClosed) h.rewardedVideoClosed(adUnitId);
    });
  });
  if (!started) return failToPlay("another video is playing");
  // Reported directly, before ShowRewardedVideo returns; by now the overlay is up and the world is
  // paused.
  Report([&](auto& h) {
    if (h.rewardedVideoShown) h.rewardedVideoShown(adUnitId);
  });
  Impression(adUnitId, "Rewarded Video");
}

// Unlike IsRewardedLoaded, this ignores the connection: an interstitial once loaded can be shown
// offline.
bool SimulatedPrimaryAdNetwork::IsInterstitialReady(const std::string& adUnitId) const {
  auto it = interstitialLoaded_.find(adUnitId);
  return it != interstitialLoaded_.end() && it->second;
}

void SimulatedPrimaryAdNetwork::RequestInterstitialAd(const std::string& adUnitId,
                                                      const std::string&, const std::string&) {
  ++interstitialRequests_;
  const SimulatedAdFormat& f = sim_->config().primaryInterstitial;
  Random& r = sim_->random();
  float delay = LoadDelay(r, f);
  bool filled = sim_->Online() && initialized_ && Chance(r, f.fillRate);
  sim_->After(delay, [this, adUnitId, filled] {
    if (filled) {
      interstitialLoaded_[adUnitId] = true;
      Report([&](auto& h) {
        if (h.interstitialLoaded) h.interstitialLoaded(adUnitId);
      });
    } else {
      Report([&](auto& h) {
        if (h.interstitialFailed) h.interstitialFailed(adUnitId, "no fill");
      });
    }
  });
}

void SimulatedPrimaryAdNetwork::ShowInterstitialAd(const std::string& adUnitId) {
  if (!IsInterstitialReady(adUnitId)) return;  // nothing to show; the network stays silent
  interstitialLoaded_[adUnitId] = false;
  const SimulatedAdFormat& f = sim_->config().primaryInterstitial;
  if (Chance(sim_->random(), f.playFailRate)) {
    // A playback failure is reported as a dismissal with no shown report before it, so a caller
    // waiting for the ad to go away can carry on.
    sim_->After(0, [this, adUnitId] {
      Report([&](auto& h) {
        if (h.interstitialDismissed) h.interstitialDismissed(adUnitId);
      });
    });
    return;
  }
  bool started = sim_->Play("VIDEO", f.videoSeconds, [this, adUnitId](bool) {
    Report([&](auto& h) {
      if (h.interstitialDismissed) h.interstitialDismissed(adUnitId);
    });
  });
  if (!started) return;
  Report([&](auto& h) {
    if (h.interstitialShown) h.interstitialShown(adUnitId);
  });
  Impression(adUnitId, "Interstitial");
}

// Held by shared pointer so that a job queued by Impression keeps the function alive if the
// listener is removed before the job runs.
int SimulatedPrimaryAdNetwork::AddImpressionListener(ImpressionListener listener) {
  impressionListeners_[nextToken_] = std::make_shared<ImpressionListener>(std::move(listener));
  return nextToken_++;
}

void SimulatedPrimaryAdNetwork::RemoveImpressionListener(int token) {
  impressionListeners_.erase(token);
}

// Counts the impression, draws its revenue and sends one JSON record to the world's feed and to
// each direct listener. The jobs capture copies of the id and the data, since this call's locals
// are gone by the time they may run.
void SimulatedPrimaryAdNetwork::Impression(const std::string& adUnitId, const char* format) {
  const SimulatedAdsConfig& c = sim_->config();
  Random& r = sim_->random();
  ++impressions_;
  char revenue[32];
  // Revenue travels as text with six decimals, so 0.0125 becomes "0.012500".
  std::snprintf(revenue, sizeof revenue, "%.6f", r.Range(c.revenueMin, c.revenueMax));
  nlohmann::ordered_json j;
  j["adunit"] = adUnitId;
  j["adunit_name"] = std::string(format) + " (local)";
  j["adunit_format"] = format;
  j["id"] = "imp-" + std::to_string(impressions_);
  j["currency"] = c.currency;
  j["publisher_revenue"] = revenue;
  j["network_name"] = kNetworkName;
  // Takes at most eight characters; a shorter id is used whole.
  j["network_placement_id"] = adUnitId.substr(0, 8);
  j["adgroup_id"] = "local-group-1";
  j["adgroup_name"] = "Local demand";
  j["adgroup_type"] = "network";
  j["adgroup_priority"] = "1";
  j["country"] = c.country;
  j["precision"] = c.precision;
  ImpressionData data{j.dump()};
  // The world's feed is how the reporting services hear of impressions; direct listeners too.
  if (AdImpressionFeed* feed = sim_->world().Service<AdImpressionFeed>())
    sim_->world().RunOnWorker(0, [feed, adUnitId, data] { feed->Deliver(adUnitId, data); });
  for (auto& [token, listener] : impressionListeners_) {
    std::shared_ptr<ImpressionListener> l = listener;
    sim_->world().RunOnWorker(0, [l, adUnitId, data] { (*l)(adUnitId, data); });
  }
}

// ---------------------------------------------------------------------------------------------
// Fallback network

template <class F>
void SimulatedFallbackAdNetwork::Tell(F&& f) {
  // Copied so that a listener may add or remove listeners while being told. The copy holds plain
  // pointers, so a listener removed during the round must stay alive until the round ends.
  auto copy = listeners_;
  for (FallbackAdsListener* l : copy) f(*l);
}

// Listeners are not owned and must stay valid while registered. Adding the same one twice keeps a
// single entry, so it hears each event once.
void SimulatedFallbackAdNetwork::AddListener(FallbackAdsListener* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void SimulatedFallbackAdNetwork::RemoveListener(FallbackAdsListener* listener) {
  std::erase(listeners_, listener);
}

// A stored game id marks that initialization has been requested, so a later call with another id
// is ignored. The two flags have no effect here.
void SimulatedFallbackAdNetwork::Initialize(const std::string& gameId, bool, bool) {
  if (initialized_ || !gameId_.empty()) return;
  gameId_ = gameId;
  sim_->After(sim_->config().fallbackInitSeconds, [this] {
    // Has to be set before the queued loads are replayed, or Load would put them straight back
    // into the queue.
    initialized_ = true;
    auto pending = std::move(pendingLoads_);
    pendingLoads_.clear();
    for (const auto& p : pending) Load(p);
  });
}

// The placement named "video" is the interstitial; any other name is treated as rewarded.
const SimulatedAdFormat& SimulatedFallbackAdNetwork::FormatOf(const std::string& p) const {
  return p == "video" ? sim_->config().fallbackInterstitial : sim_->config().fallbackRewarded;
}

// Loads asked for before initialization are kept and replayed in order, where the primary network
// would answer "no fill". Repeats are kept as well: two early calls for one placement become two
// loads, each with its own report.
void SimulatedFallbackAdNetwork::Load(const std::string& placementId) {
  if (!initialized_) {
    pendingLoads_.push_back(placementId);
    return;
  }
  ++loads_;
  Random& r = sim_->random();
  const SimulatedAdFormat& f = FormatOf(placementId);
  float delay = LoadDelay(r, f);
  bool filled = sim_->Online() && Chance(r, f.fillRate);
  sim_->After(delay, [this, placementId, filled] {
    if (filled) {
      ready_[placementId] = true;
      Tell([&](FallbackAdsListener& l) { l.OnFallbackAdsReady(placementId); });
    } else {
      Tell([&](FallbackAdsListener& l) {
        l.OnFallbackAdsDidError("no fill for placement " + placementId);
      });
    }
  });
}

// The connection is not consulted, so a placement that was filled stays ready while offline.
bool SimulatedFallbackAdNetwork::IsReady(const std::string& placementId) const {
  auto it = ready_.find(placementId);
  return initialized_ && it != ready_.end() && it->second;
}

void SimulatedFallbackAdNetwork::Show(const std::string& placementId) {
  // Shared by every outcome that uses up a loaded ad: it reports the result first, then requests a
  // replacement if the configuration asks for one.
  auto finish = [this, placementId](FallbackShowResult result) {
    Tell([&](FallbackAdsListener& l) { l.OnFallbackAdsDidFinish(placementId, result); });
    if (sim_->config().fallbackReloadAfterShow) Load(placementId);
  };
  if (!IsReady(placementId)) {
    // Nothing was loaded, so nothing was spent: this reports the failure without the reload that
    // finish would make.
    sim_->After(0, [this, placementId] {
      Tell([&](FallbackAdsListener& l) {
        l.OnFallbackAdsDidFinish(placementId, FallbackShowResult::Failed);
      });
    });
    return;
  }
  // Spent before the attempt, so IsReady is false until another load fills, whether the video
  // plays or fails.
  ready_[placementId] = false;
  const SimulatedAdFormat& f = FormatOf(placementId);
  if (Chance(sim_->random(), f.playFailRate)) {
    sim_->After(0, [finish] { finish(FallbackShowResult::Failed); });
    return;
  }
  bool started =
      sim_->Play(placementId == "video" ? "VIDEO" : "REWARDED VIDEO", f.videoSeconds,
                 [finish](bool completed) {
                   finish(completed ? FallbackShowResult::Finished : FallbackShowResult::Skipped);
                 });
  if (!started) {
    // Play did not keep the callback, so the failure is queued here; otherwise the listeners would
    // get no result for this show.
    sim_->After(0, [finish] { finish(FallbackShowResult::Failed); });
    return;
  }
  Tell([&](FallbackAdsListener& l) { l.OnFallbackAdsDidStart(placementId); });
}

// ---------------------------------------------------------------------------------------------

SimulatedAdNetworks InstallSimulatedAdNetworks(World& world, const SimulatedAdsConfig& config,
                                               uint64_t seed) {
  auto sim = std::make_unique<AdSimulation>(world, config, seed);
  // The plain pointers are taken before the owners move into the world. They remain usable only
  // while the world keeps these services.
  AdSimulation* s = sim.get();
  auto primary = std::make_unique<SimulatedPrimaryAdNetwork>(*s);
  auto fallback = std::make_unique<SimulatedFallbackAdNetwork>(*s);
  SimulatedAdNetworks out{s, primary.get(), fallback.get()};
  // Also makes this simulation the current one: the clock of an earlier simulation compares itself
  // with this service and stops pumping.
  world.SetService<AdSimulation>(std::move(sim));
  world.SetService<PrimaryAdNetwork>(std::move(primary));
  world.SetService<FallbackAdNetwork>(std::move(fallback));
  return out;
}

}  // namespace stilts
