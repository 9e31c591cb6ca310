// The ad service against the simulated networks, in a world with no game scene: request
// back-off, the fallback chain, skips, substitutes, awards and impressions.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "ads/advertisement_helper.h"
#include "platform/input.h"
#include "platform/settings_store.h"
#include "sdk/ads/simulated_ad_networks.h"
#include "services/progression_analytics.h"

namespace stilts {
namespace {

// One frame at 60 per second. The timing checks allow multiples of it, because a test can only
// notice an event at a frame boundary.
constexpr float kFrame = 1.0f / 60.0f;

// Both ends of the load time are 0.2 s, so a load takes a fixed time and the arithmetic in the
// tests stays exact. The last 0 means that no loaded video fails to play.
SimulatedAdFormat Instant(float fill, float video = 3) {
  return {fill, 0.2f, 0.2f, video, 0};
}

/// Networks that come up at once and serve only what a test switches on.
SimulatedAdsConfig Quiet() {
  SimulatedAdsConfig c;
  c.primaryInitSeconds = 0.1f;
  c.fallbackInitSeconds = 0.1f;
  // With a fill of 0, loads are attempted and fail, so a format stays empty until a test replaces
  // its entry before Start.
  c.primaryRewarded = c.primaryInterstitial = Instant(0);
  c.fallbackRewarded = c.fallbackInterstitial = Instant(0);
  // The fallback network does not refill after a show. A test that uses up its one video can
  // therefore reach the next step of the chain.
  c.fallbackReloadAfterShow = false;
  return c;
}

class AdService : public ::testing::Test {
 protected:
  World w{WorldConfig{3, false}};
  SimulatedAdNetworks nets{};
  AdvertisementHelper* ads = nullptr;
  std::vector<RewardedVideoAwardType> awards;
  std::vector<std::string> seen;  // notification events, in order

  // The listeners are attached before the first frame runs. Loads need frames to finish, so their
  // outcomes cannot slip past the recorders.
  void Start(const SimulatedAdsConfig& c) {
    w.SetService<SettingsStore>(MemorySettingsStore());
    nets = InstallSimulatedAdNetworks(w, c, 11);
    ProgressionAnalyticsScr::Create(w);  // where the videos are reported
    ads = &AdvertisementHelper::Create(w);
    ads->OnAwardGranted.Add([this](RewardedVideoAwardType k) { awards.push_back(k); });
    // Builds one recorder for several events: the generic tail swallows whatever further arguments
    // an event carries. A fallback reward on "rewardedVideo" becomes
    // "reward:rewardedVideo:fallback". The name is captured by value because the returned lambda
    // outlives this call.
    auto note = [this](std::string name) {
      return [this, name](const std::string& unit, bool fallback, auto&&...) {
        seen.push_back(name + ":" + unit + (fallback ? ":fallback" : ""));
      };
    };
    ads->OnRewardedVideoFailedToPlay.Add(note("failedToPlay"));
    ads->OnRewardedVideoClosed.Add(note("closed"));
    ads->OnRewardedVideoRewardReceived.Add(note("reward"));
    ads->OnInterstitialAdShown.Add(note("interstitialShown"));
    ads->OnFallbackRewardedAdSkipped.Add(
        [this](const std::string& p) { seen.push_back("skipped:" + p); });
  }
  /// Runs frames until `done` holds; false after `seconds` of unscaled time.
  template <class F>
  bool RunUntil(F done, double seconds = 30) {
    // The deadline uses unscaled time because a playing video pauses the world. Scaled time would
    // stand still and a stuck video would loop here forever.
    double end = w.time().unscaledTime + seconds;
    // The condition is tested before a frame is run, so one that already holds costs no time. Some
    // tests rely on this to keep the state they have just set up.
    while (!done()) {
      if (w.time().unscaledTime > end) return false;
      w.Frame(kFrame);
    }
    return true;
  }
  bool Seen(const std::string& e) const {
    return std::find(seen.begin(), seen.end(), e) != seen.end();
  }
  // Presses the centre of the simulated close control: a rectangle at x = 10 with width 40 is
  // pressed at x = 30. It must be called while the control exists. The assertion leaves only this
  // helper, not the calling test.
  void PressClose() {
    GameObject* close = nets.simulation->closeButton().get();
    ASSERT_NE(close, nullptr);
    Rect r = close->GetComponent<UiRect>()->CanvasRect();
    Vec2 c{r.x + r.w / 2, r.y + r.h / 2};
    while (close->GetComponent<UiButton>()->fresh()) w.Frame(kFrame);  // a finger's moment
    w.input().Press(c);
    w.input().Release(c);
    w.Frame(kFrame);
  }
  const std::string& rewardedUnit() const { return ads->rewardedVideoAdUnitAndroid; }
};

// The waits follow 2^n - 1 seconds for six failures, drop to 0.1 s once, and then start again at 1
// s. With the 0.2 s load added, the second request comes 1.2 s after the first and the third 3.2 s
// after that.
TEST_F(AdService, FailedLoadsBackOffExactlyAndWrapAfterTheLimit) {
  Start(Quiet());
  ASSERT_TRUE(RunUntil([&] { return ads->IsInitializationFinished(); }));
  const double initAt = w.time().time;
  std::vector<double> at;
  int counted = 0;
  RunUntil(
      [&] {
        // The counter is polled once per frame and a time is stored only when it has risen, so the
        // stored times are up to a frame late.
        if (nets.primary->rewardedRequests() > counted) {
          counted = nets.primary->rewardedRequests();
          at.push_back(w.time().time);
        }
        // Ten requests enclose nine waits: 124.1 s of waiting plus nine loads of 0.2 s make about
        // 126 s, which fits the limit of 200 s.
        return at.size() == 10;
      },
      200);
  ASSERT_EQ(at.size(), 10u);
  // Each failure is reported one load time (0.2 s) after its request; the wait starts then.
  const double waits[] = {1, 3, 7, 15, 31, 63, 0.1, 1, 3};
  // The first request follows initialization by 0.1 s. The tolerance is wider than for the later
  // gaps, since both initialization and the request are seen at frame boundaries.
  EXPECT_NEAR(at[0] - initAt, 0.1, 2.5 * kFrame);
  for (size_t i = 0; i < 9; ++i)
    EXPECT_NEAR(at[i + 1] - at[i], waits[i] + 0.2, 1.5 * kFrame) << "wait " << i;
  EXPECT_FALSE(ads->IsRewardedAdLoaded());
}

TEST_F(AdService, AfterAWatchedVideoTheNextRequestWaitsATenthOfASecond) {
  SimulatedAdsConfig c = Quiet();
  c.primaryRewarded = Instant(1);
  Start(c);
  ASSERT_TRUE(RunUntil([&] { return ads->IsRewardedAdLoaded(); }));
  ads->ShowRewardedVideo(RewardedVideoAwardType::Coins300);
  // Counted after the show has begun, so only a request made later can satisfy the wait below.
  const int before = nets.primary->rewardedRequests();
  // Both conditions are needed: the reward and the closing are separate events, and the tenth of a
  // second is measured from the closing.
  ASSERT_TRUE(RunUntil([&] { return !awards.empty() && !nets.simulation->IsPlaying(); }));
  EXPECT_FALSE(ads->IsRewardedAdLoaded());
  const double closedAt = w.time().time;
  ASSERT_TRUE(RunUntil([&] { return nets.primary->rewardedRequests() > before; }));
  // Scaled time is usable here because the video has ended and the world runs again.
  EXPECT_NEAR(w.time().time - closedAt, 0.1, 2.5 * kFrame);
  EXPECT_TRUE(RunUntil([&] { return ads->IsRewardedAdLoaded(); }));
}

// Only the fallback network can serve a video. The test follows one request from the failure on
// the primary network, through the new load it triggers there, to the award paid by the fallback
// video.
TEST_F(AdService, AShowWithNothingLoadedFailsToPlayThenRequestsAndFallsBack) {
  SimulatedAdsConfig c = Quiet();
  c.fallbackRewarded = Instant(1, 4);
  Start(c);
  ASSERT_TRUE(RunUntil([&] { return nets.fallback->IsReady("rewardedVideo"); }));
  // The primary network must be up, so that the failure below comes from having no video and not
  // from a network that has not started.
  ASSERT_TRUE(nets.primary->IsInitialized());
  ASSERT_FALSE(ads->IsRewardedAdLoaded());
  const int countBefore = ads->rewardedRequestCount;

  ads->ShowRewardedVideo(RewardedVideoAwardType::Keys3);
  w.Frame(kFrame);
  EXPECT_TRUE(Seen("failedToPlay:" + rewardedUnit()));
  // The failure itself asks for the next video. It raises the count by exactly one, although the
  // fallback takes over the show.
  EXPECT_EQ(ads->rewardedRequestCount, countBefore + 1) << "no new rewarded request";
  ASSERT_TRUE(nets.simulation->IsPlaying()) << "the fallback video did not start";
  EXPECT_TRUE(w.paused());
  // A rewarded fallback video pays at its end, unlike the substitute interstitials, which pay at
  // their start.
  EXPECT_TRUE(awards.empty());

  ASSERT_TRUE(RunUntil([&] { return !nets.simulation->IsPlaying(); }));
  EXPECT_FALSE(w.paused());
  EXPECT_EQ(awards, std::vector{RewardedVideoAwardType::Keys3});
  EXPECT_TRUE(Seen("reward:rewardedVideo:fallback"));
}

TEST_F(AdService, AVideoClosedBeforeItsEndGrantsNothing) {
  // Primary network: the viewer presses the close control.
  SimulatedAdsConfig c = Quiet();
  c.primaryRewarded = Instant(1);
  c.fallbackRewarded = Instant(1);
  Start(c);
  ASSERT_TRUE(RunUntil([&] { return ads->IsRewardedAdLoaded(); }));
  ads->ShowRewardedVideo(RewardedVideoAwardType::Coins300);
  ASSERT_TRUE(nets.simulation->IsPlaying());
  // One second into a video of three, well before a reward is due.
  w.Advance(1);
  PressClose();
  EXPECT_FALSE(nets.simulation->IsPlaying());
  EXPECT_TRUE(Seen("closed:" + rewardedUnit()));
  // The closed video is used up. The fallback wait below returns without a frame if that network
  // is already loaded, which leaves the primary one no time to refill before the second request.
  EXPECT_FALSE(ads->IsRewardedAdLoaded());

  // Fallback network: nothing loaded on the primary one, so its failure leads to the fallback.
  ASSERT_TRUE(RunUntil([&] { return nets.fallback->IsReady("rewardedVideo"); }));
  ads->ShowRewardedVideo(RewardedVideoAwardType::Coins300);
  w.Frame(kFrame);
  ASSERT_TRUE(nets.simulation->IsPlaying());
  PressClose();
  // A fallback video that is cut short reports both a closing and a skip, and the test requires
  // both.
  EXPECT_TRUE(Seen("closed:rewardedVideo:fallback"));
  EXPECT_TRUE(Seen("skipped:rewardedVideo"));
  // Five seconds outlast what was left of either video, so a reward that was merely late would
  // show up here.
  w.Advance(5);
  EXPECT_TRUE(awards.empty());
}

// No rewarded video can load, so both requests end in an interstitial. The award is tied to its
// start: one entry when the fallback one appears, still one when it finishes, and two after the
// second request.
TEST_F(AdService, ASubstituteInterstitialGrantsOnceWhenItStarts) {
  SimulatedAdsConfig c = Quiet();
  // The four-second videos leave room to look at the awards while one is still playing.
  c.fallbackInterstitial = Instant(1, 4);
  c.primaryInterstitial = Instant(1, 4);
  Start(c);
  ASSERT_TRUE(RunUntil([&] { return nets.fallback->IsReady("video"); }));

  // Fallback "video": granted at its start, nothing more at its finish.
  ads->ShowRewardedVideo(RewardedVideoAwardType::X2);
  w.Frame(kFrame);
  EXPECT_TRUE(Seen("interstitialShown:video:fallback"));
  EXPECT_EQ(awards.size(), 1u);
  ASSERT_TRUE(RunUntil([&] { return !nets.simulation->IsPlaying(); }));
  EXPECT_EQ(awards.size(), 1u);

  // The chain also asked the primary network for an interstitial; it is the next substitute.
  ASSERT_TRUE(
      RunUntil([&] { return nets.primary->IsInterstitialReady(ads->interstitialAdUnitAndroid); }));
  ads->ShowRewardedVideo(RewardedVideoAwardType::Keys3);
  w.Frame(kFrame);
  EXPECT_TRUE(Seen("interstitialShown:" + ads->interstitialAdUnitAndroid));
  // The fallback video was spent and is not reloaded, so the second request goes on to the primary
  // interstitial. The order of the two kinds shows that each start paid its own request.
  EXPECT_EQ(awards, (std::vector{RewardedVideoAwardType::X2, RewardedVideoAwardType::Keys3}));
  // Read while the interstitial plays, so the increase checked below can only come from its
  // dismissal or later.
  const int requests = nets.primary->interstitialRequests();
  ASSERT_TRUE(RunUntil([&] { return !nets.simulation->IsPlaying(); }));
  w.Advance(0.5);
  EXPECT_EQ(awards.size(), 2u);
  EXPECT_GT(nets.primary->interstitialRequests(), requests) << "dismissal requests a new one";
}

/// Stands for a game object that asks for videos: counts what it is handed.
class CountingReceiver : public Behaviour, public AwardReceiver {
 public:
  // Holds only what is handed to this object, while the fixture's `awards` holds what the service
  // announces. Comparing the two tells a wrong receiver from a missing grant.
  std::vector<RewardedVideoAwardType> got;
  void GrantAward(RewardedVideoAwardType kind) override { got.push_back(kind); }
};

TEST_F(AdService, ARequestIsGrantedToItsReceiverOnceHoweverOftenTheRewardIsReported) {
  SimulatedAdsConfig c = Quiet();
  c.primaryRewarded = Instant(1);
  Start(c);
  int unavailable = 0;
  ads->OnRewardedVideoUnavailable.Add([&] { ++unavailable; });
  CountingReceiver& first = w.CreateObject("First").AddComponent<CountingReceiver>();
  CountingReceiver& second = w.CreateObject("Second").AddComponent<CountingReceiver>();
  ASSERT_TRUE(RunUntil([&] { return ads->IsRewardedAdLoaded(); }));
  // The first request starts the video. The second cannot start another, but it replaces the first
  // as the pending one, so the single reward pays Keys3 to `second` and nothing to `first`.
  const uint64_t a = ads->ShowRewardedVideo(RewardedVideoAwardType::Coins300, first);
  // While the first plays: no second video, and the newer request is the one paid.
  const uint64_t b = ads->ShowRewardedVideo(RewardedVideoAwardType::Keys3, second);
  EXPECT_NE(a, b);
  w.Frame(kFrame);
  EXPECT_EQ(unavailable, 1) << "the player must hear that no video could be shown";
  ASSERT_TRUE(RunUntil([&] { return !awards.empty(); }));
  EXPECT_EQ(awards, std::vector{RewardedVideoAwardType::Keys3});
  EXPECT_TRUE(first.got.empty());
  EXPECT_EQ(second.got, std::vector{RewardedVideoAwardType::Keys3});
  // An id of 0 means that no request is pending. Clearing it with the grant is what keeps a
  // repeated report from paying twice.
  EXPECT_EQ(ads->pendingRequest().id, 0u);

  // The network reports the same reward again: nothing more for anyone.
  ads->AdNetworkRewardedVideoReceivedReward(rewardedUnit(), "coins", 1);
  EXPECT_EQ(awards, std::vector{RewardedVideoAwardType::Keys3});
  EXPECT_EQ(second.got.size(), 1u);
}

TEST_F(AdService, AReceiverDestroyedWhileItsVideoPlaysIsHandedNothing) {
  SimulatedAdsConfig c = Quiet();
  c.primaryRewarded = Instant(1);
  Start(c);
  GameObject& asker = w.CreateObject("Asker");
  CountingReceiver& r = asker.AddComponent<CountingReceiver>();
  ASSERT_TRUE(RunUntil([&] { return ads->IsRewardedAdLoaded(); }));
  ads->ShowRewardedVideo(RewardedVideoAwardType::Coins300, r);
  // The object goes while its request is still pending, so neither `asker` nor `r` may be used
  // from here on. The service must notice the loss and still announce the award to its listeners.
  w.Destroy(asker);
  ASSERT_TRUE(RunUntil([&] { return !awards.empty(); }));
  EXPECT_EQ(awards, std::vector{RewardedVideoAwardType::Coins300}) << "still reported";
}

TEST_F(AdService, AnUnknownAwardKindRaisesAndGrantsNothing) {
  Start(Quiet());
  // The valid kinds end at 6. The show call accepts the number, and the error comes only when the
  // reward is resolved. No network has a video here, so the test reports the reward itself.
  ads->ShowRewardedVideo(static_cast<RewardedVideoAwardType>(7));
  EXPECT_THROW(ads->RewardReceived(), std::out_of_range);
  EXPECT_TRUE(awards.empty());
}

TEST_F(AdService, ImpressionsArriveOnTheNetworkThreadWithTheirPayload) {
  SimulatedAdsConfig c = Quiet();
  c.primaryRewarded = Instant(1);
  Start(c);
  // The listener runs on another thread, so `got` is written and read under this lock.
  std::mutex m;
  std::vector<std::pair<std::string, std::thread::id>> got;
  nets.primary->AddImpressionListener([&](const std::string&, const ImpressionData& d) {
    std::lock_guard lock(m);
    got.emplace_back(d.json, std::this_thread::get_id());
  });
  ASSERT_TRUE(RunUntil([&] { return ads->IsRewardedAdLoaded(); }));
  ads->ShowRewardedVideo(RewardedVideoAwardType::Coins300);
  // Waiting for the end of the video gives the other thread time to deliver before the list is
  // read.
  ASSERT_TRUE(RunUntil([&] { return !nets.simulation->IsPlaying(); }));
  std::lock_guard lock(m);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].second, std::this_thread::get_id());
  auto j = nlohmann::json::parse(got[0].first);
  for (const char* member :
       {"adunit", "adunit_name", "adunit_format", "id", "currency", "publisher_revenue",
        "network_name", "network_placement_id", "adgroup_id", "adgroup_name", "adgroup_type",
        "adgroup_priority", "country", "precision"})
    EXPECT_TRUE(j.contains(member) && j[member].is_string()) << member;
  // The list above has 14 names, so this count also rejects a payload with additional members.
  EXPECT_EQ(j.size(), 14u);
  EXPECT_EQ(j["adunit"], rewardedUnit());
  // The revenue travels as a string, like the other members, and has to be converted before it can
  // be compared.
  EXPECT_GT(std::stod(j["publisher_revenue"].get<std::string>()), 0.0);
}

// Ten thousand requests against networks that fail, close early and lag at random.
TEST_F(AdService, ChaosNeverGrantsWithoutARewardAndKeepsTheCountersBounded) {
  SimulatedAdsConfig c;
  c.primaryInitSeconds = 0.5f;
  // The networks come up 1.5 s apart, so early requests meet none, one or both of them.
  c.fallbackInitSeconds = 2;
  c.primaryRewarded = {0.5f, 0, 3, 0.25f, 0.3f};
  c.fallbackRewarded = {0.5f, 0, 3, 0.25f, 0.3f};
  // A substitute is granted when it is shown; these fail only to load.
  c.primaryInterstitial = {0.5f, 0, 3, 0.25f, 0};
  c.fallbackInterstitial = {0.5f, 0, 3, 0.25f, 0};
  c.closeEarlyRate = 0.5f;
  Start(c);
  int rewardReports = 0, substitutes = 0;
  ads->OnRewardedVideoRewardReceived.Add(
      [&](const std::string&, bool, const std::string&, float) { ++rewardReports; });
  ads->OnInterstitialAdShown.Add([&](const std::string&, bool) { ++substitutes; });
  ads->OnInterstitialAdFailed.Add([](const std::string&, bool, const std::string&) {});
  // A fixed seed makes the sequence of requests repeatable when an assertion fails.
  Random pick(99);
  int shows = 0;
  while (shows < 10000) {
    // The overlay keeps a player from asking while a video plays.
    if (!nets.simulation->IsPlaying() && pick.Range(0, 4) == 0) {
      // The upper bound is left out, so the kinds run from 0 to 6. A 7 would make the reward
      // throw.
      ads->ShowRewardedVideo(static_cast<RewardedVideoAwardType>(pick.Range(0, 7)));
      ++shows;
    }
    w.Frame(kFrame);
    ASSERT_GE(ads->rewardedRequestCount, 0);
    // The counter may stand one above its limit before it wraps, hence the + 1.
    ASSERT_LE(ads->rewardedRequestCount, AdvertisementHelper::RewardedRequestLimit + 1);
    ASSERT_GE(ads->interstitialRequestCount, 0);
    ASSERT_LE(ads->interstitialRequestCount, AdvertisementHelper::InterstitialRequestLimit + 1);
    // Checked after each frame, not just at the end: an award has to be matched at once by a
    // reward report or a shown substitute, so a stray grant is caught in the frame where it
    // happens.
    ASSERT_EQ(static_cast<int>(awards.size()), rewardReports + substitutes);
  }
  // These lower bounds keep the test from passing on a run in which hardly anything was ever paid.
  EXPECT_GT(rewardReports, 100);
  EXPECT_GT(substitutes, 10);
  EXPECT_LT(static_cast<int>(awards.size()), shows);
}

}  // namespace
}  // namespace stilts
