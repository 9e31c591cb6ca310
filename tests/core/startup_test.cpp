// The boot sequence against fake services, and the single-instance base of every service.
#include <gtest/gtest.h>

#include "content/game.h"
#include "core/singleton.h"
#include "core/startup.h"
#include "platform/cloud_services.h"
#include "platform/gameplay_analytics.h"
#include "platform/social_sdk.h"
#include "services/cloud_services_helper.h"

namespace stilts {
namespace {

// Steps the boot sequence frame by frame against fake services, then reads the log lines and the
// active scene to see when each step ended. The fakes are put into the world before the Boot scene
// loads, and one of them can withhold its answer to force a time-out. A second group drives
// Startup with a hand-made step list, free of any service. The last group checks the
// single-instance base with an empty service, reached through Create, through Instance or by being
// placed on an object.
constexpr float kFrame = 1.0f / 60.0f;

struct NoAnalytics : GameplayAnalyticsSdk {
  void Start() override {}
  void SubscribeToAdImpressions() override {}
  void ProgressionEvent(ProgressionStatus, std::string_view, std::string_view) override {}
  void AdEvent(AdAction, AdType, std::string_view, std::string_view) override {}
};

// Answers the dependency check at once, or never.
struct FakeCloud : CloudServicesSdk {
  // Read when the check is made, so a test clears it before loading Boot. When false the callback
  // is dropped, and the step can end only by its time limit.
  bool answers = true;
  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> k) override {
    if (answers) k(DependencyStatus::Available);
  }
  void DefaultInstance() override {}
  void SetDefaults(const std::map<std::string, RemoteValue>&) override {}
  void FetchAsync(double, std::function<void(bool)>) override {}
  bool ActivateFetched() override { return false; }
  RemoteValue GetValue(std::string_view) const override { return {}; }
  void LogEvent(std::string_view, const std::vector<EventParameter>&) override {}
  void CrashLogLine(std::string_view) override {}
  void CrashLogException(std::string_view) override {}
  void OnTokenReceived(std::function<void(const std::string&)>) override {}
  void OnMessageReceived(std::function<void(const PushMessage&)>) override {}
};

struct RunningSocial : SocialSdk {
  // True from the start, so nothing has to wait for the callbacks that Init ignores.
  bool IsInitialized() const override { return true; }
  void Init(std::function<void()>, std::function<void(bool)>) override {}
  void ActivateApp() override {}
};

class Boot : public ::testing::Test {
 protected:
  World w;
  // Borrowed: the world owns the fake, and the pointer holds only while that service stays
  // registered.
  FakeCloud* cloud = nullptr;
  void SetUp() override {
    w.SetService<GameplayAnalyticsSdk>(std::make_unique<NoAnalytics>());
    auto c = std::make_unique<FakeCloud>();
    // Taken before the move below, which leaves c empty.
    cloud = c.get();
    w.SetService<CloudServicesSdk>(std::move(c));
    w.SetService<SocialSdk>(std::make_unique<RunningSocial>());
    RegisterScenes(w, DefaultAssetDir());
    // One object is enough here, since the tests look only at which scene is active and what
    // survived the load.
    w.RegisterScene("SampleScene", [](World& world) { world.CreateObject("game"); });
  }
  // Returns what follows the label's fixed text in the first matching line, or an empty string if
  // none is logged yet. The 17 is the length of " initialized in: ", so "SocialSdk initialized in:
  // 0" is cut at 9 + 17 and gives "0". Calling rfind with position 0 matches only at the start of
  // a line.
  std::string LineFor(const std::string& label) {
    for (const auto& l : w.log().lines())
      if (l.rfind(label + " initialized in: ", 0) == 0) return l.substr(label.size() + 17);
    return "";
  }
};

TEST_F(Boot, ServicesReadyAtOnceLoadTheGameWhenTheSecondIsOver) {
  w.LoadSceneNow("Boot");
  // Frame 1 starts the routine; its one-second wait ends in frame 61.
  for (int i = 0; i < 60; ++i) w.Frame(kFrame);
  EXPECT_EQ(w.activeScene(), "Boot");
  w.Frame(kFrame);
  EXPECT_EQ(w.activeScene(), "SampleScene");
  // A time of 0 means the step was ready at its first poll, before any frame had passed.
  for (const char* label : {"ProgressionAnalytics", "CloudServices", "SocialSdk"})
    EXPECT_EQ(LineFor(label), "0") << label;
  EXPECT_NE(w.FindByName("CloudServicesHelper"), nullptr) << "services survive the scene load";
}

TEST_F(Boot, CloudThatNeverAnswersTimesOutAndTheGameStillLoads) {
  cloud->answers = false;
  w.LoadSceneNow("Boot");
  // 61 frames cover the opening wait and 300 more make five seconds at 1/60 s each. The loop stops
  // as soon as the line appears, and the assertion after it catches a line that never came.
  for (int i = 0; i < 61 + 300 && LineFor("CloudServices").empty(); ++i) w.Frame(kFrame);
  std::string line = LineFor("CloudServices");
  ASSERT_FALSE(line.empty());
  float elapsed = std::stof(line);
  EXPECT_GE(elapsed, 5.0f);
  EXPECT_LT(elapsed, 5.0f + 2 * kFrame) << "written at the first frame elapsed reaches 5";
  EXPECT_FALSE(CloudServicesHelper::Instance(w).IsCloudServicesInitialized());
  // The time-out ends only the cloud step: the social step still runs and is ready at once, so a
  // few frames are enough to reach the game.
  w.Advance(0.2);
  EXPECT_EQ(w.activeScene(), "SampleScene");
  EXPECT_EQ(LineFor("SocialSdk"), "0");
}

TEST(StartupSteps, EachWaitsForThePreviousOneWithinItsOwnTimeLimit) {
  World w;
  w.RegisterScene("SampleScene", [](World& world) { world.CreateObject("game"); });
  std::vector<std::string> trace;
  int neverPolls = 0;
  Startup& boot = w.CreateObject("Startup").AddComponent<Startup>();
  // Each entry holds a log label, an action that starts the step, a poll that says whether it is
  // ready, and a limit in seconds. The list is set before the first frame, ahead of the routine
  // that walks it.
  boot.steps = {
      {"Never", [&](World&) { trace.push_back("never"); },
       [&](World&) {
         ++neverPolls;
         return false;
       },
       0.5f},
      {"AtOnce", [&](World&) { trace.push_back("atOnce"); }, [](World&) { return true; }, 5.0f},
  };
  w.Advance(0.9);
  EXPECT_TRUE(trace.empty()) << "nothing starts before the first second is over";
  // Now at 1.2 s: the first step began at about 1.0 s and may hold the sequence until about 1.5 s.
  w.Advance(0.3);
  EXPECT_EQ(trace, (std::vector<std::string>{"never"})) << "the next waits for this one's limit";
  // At 1.6 s the 0.5 s limit has run out, so the second step has had its turn.
  w.Advance(0.4);
  EXPECT_EQ(trace, (std::vector<std::string>{"never", "atOnce"}));
  // 0.5 s holds 30 frames of 1/60 s, and the poll before any wait makes 31. The tolerance of one
  // allows for rounding in the summed time.
  EXPECT_NEAR(neverPolls, 31, 1) << "polled once per frame, the first time before any wait";
  // Logged as 0 although it began half a second late, because each step's time counts from its own
  // start.
  EXPECT_TRUE(w.log().Contains("AtOnce initialized in: 0"));
  EXPECT_EQ(w.activeScene(), "SampleScene");
}

struct TestService : Singleton<TestService> {
  // Becomes the name of the object made by Create, or by Instance when there is none yet.
  static constexpr const char* kClassName = "TestService";
};

TEST(SingletonBase, CreateMakesOneNamedInstanceThatOutlivesSceneLoads) {
  World w;
  TestService& a = TestService::Create(w);
  EXPECT_EQ(a.gameObject().name(), "TestService");
  EXPECT_EQ(&TestService::Instance(w), &a);
  EXPECT_EQ(&TestService::Create(w), &a) << "a second Create hands back the live one";
  EXPECT_TRUE(a.gameObject().survivesSceneLoad());
  w.RegisterScene("Other", [](World&) {});
  w.LoadSceneNow("Other");
  EXPECT_EQ(&TestService::Instance(w), &a);
  // The Other scene creates nothing, so the single object left is the service that came through
  // the load.
  EXPECT_EQ(w.objectCount(), 1u);
}

TEST(SingletonBase, AMissingInstanceIsCreatedOnFirstReadAndOnePlacedInASceneIsFound) {
  World w;
  TestService& made = TestService::Instance(w);
  EXPECT_EQ(made.gameObject().name(), "TestService");
  EXPECT_EQ(w.objectCount(), 1u);
  World other;
  TestService& placed = other.CreateObject("placed").AddComponent<TestService>();
  EXPECT_EQ(&TestService::Instance(other), &placed);
  EXPECT_EQ(other.objectCount(), 1u) << "a placed service is found, not created again";
}

TEST(SingletonBase, SecondObjectInASceneRemovesItself) {
  World w;
  GameObject& first = w.CreateObject("first");
  TestService& keeper = first.AddComponent<TestService>();
  GameObject& second = w.CreateObject("second");
  second.AddComponent<TestService>();
  // The newcomer gives up its whole object as soon as the component is added, and the frame below
  // clears it away.
  EXPECT_TRUE(second.pendingDestroy());
  w.Frame(kFrame);
  EXPECT_EQ(w.FindByName("second"), nullptr);
  EXPECT_EQ(&TestService::Instance(w), &keeper);
}

TEST(SingletonBase, DestroyedInstanceIsFoundEmptyAndReplaced) {
  World w;
  Ref<TestService> old = &TestService::Create(w);
  w.Destroy(old->gameObject());
  // Destruction takes effect with the frame, after which the Ref reads as empty.
  w.Frame(kFrame);
  EXPECT_FALSE(old);
  TestService& fresh = TestService::Instance(w);
  // Compared as Refs because a new object may be given the address of the old one, which would
  // make plain pointers look equal.
  EXPECT_NE(Ref<TestService>(fresh), old);
  EXPECT_EQ(w.objectCount(), 1u);
}

TEST(SingletonBase, EachWorldHasItsOwnInstance) {
  World a;
  TestService* inA = &TestService::Create(a);
  {
    // This world ends with the block, so the last check also shows that its end leaves the other
    // world's instance in place.
    World b;
    EXPECT_NE(&TestService::Instance(b), inA);
  }
  EXPECT_EQ(&TestService::Instance(a), inA);
}

}  // namespace
}  // namespace stilts
