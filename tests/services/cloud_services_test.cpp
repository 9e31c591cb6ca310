// The cloud services wrapper on the local SDKs: start-up threads, remote values, analytics, the
// crash log, push messages and impression reports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/composition.h"
#include "content/game.h"
#include "platform/ad_impressions.h"
#include "sdk/local_sdks.h"
#include "services/cloud_services_helper.h"
#include "services/impression_analytics.h"
#include "skins/skin_manager.h"

namespace stilts {
namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60.0f;

// The uneven spaces and the two trailing ones matter: the payload is later compared byte for byte,
// and a parsed and rewritten copy would lose them. Of the fourteen members, "id" is the one that
// the analytics event leaves out.
const char* kImpression =
    R"({"adunit":"u1", "adunit_name":"Rewarded","adunit_format":"REWARDED","id":"imp-9",)"
    R"("currency":"USD","publisher_revenue":"0.0125","network_name":"primary",)"
    R"("network_placement_id":"p7","adgroup_id":"g1","adgroup_name":"Group","adgroup_type":"auto",)"
    R"("adgroup_priority":"2","country":"DE","precision":"exact"}  )";

// Fixture that owns a temporary directory for the remote config file and one world at a time.
// Warnings and the ready count live here rather than in the world, so they survive a second Start
// and loops must reset them.
class Services : public ::testing::Test {
 protected:
  fs::path dir;
  std::unique_ptr<World> w;
  // Held while the warn callback appends to warnings, because a warning can be raised on a worker
  // thread.
  std::mutex warnMutex;
  std::vector<std::string> warnings;
  int readyCount = 0;

  void SetUp() override {
    char tmpl[] = "/tmp/stilts-services-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    // The world goes first, while the config file and the members its callbacks capture through
    // this still exist. Left to member destruction, warnings and its mutex would be destroyed
    // before the world, being declared after it.
    w.reset();
    fs::remove_all(dir);
  }
  // Writes the remote config file and returns options pointing to it. Binary mode keeps the bytes
  // as given, which the malformed cases rely on.
  SdkOptions Options(const std::string& remoteConfig = "{}") {
    SdkOptions o;
    o.remoteConfigPath = (dir / "remote.json").string();
    std::ofstream(o.remoteConfigPath, std::ios::binary) << remoteConfig;
    o.warn = [this](const std::string& line) {
      std::lock_guard lock(warnMutex);
      warnings.push_back(line);
    };
    return o;
  }
  // Builds a fresh world, replacing the previous one, so a helper reference from an earlier call
  // is dangling afterwards. SDKs are installed before the helper is created and the listener is
  // added before Initialize, so that no ready event can be missed. Pass false to act before
  // start-up.
  CloudServicesHelper& Start(const SdkOptions& o, bool initialize = true) {
    w = std::make_unique<World>();
    InstallLocalSdks(*w, o);
    CloudServicesHelper& h = CloudServicesHelper::Create(*w);
    h.RemoteConfigReady.Add([this] { ++readyCount; });
    if (initialize) h.Initialize();
    return h;
  }
  EventLog& log() { return *w->Service<EventLog>(); }
  // Returns copies of the parameters in log order, so the result stays valid while the log grows.
  std::vector<nlohmann::ordered_json> Events(const std::string& service, const std::string& event) {
    std::vector<nlohmann::ordered_json> out;
    for (auto& e : log().Events())
      if (e["service"] == service && e["event"] == event) out.push_back(e["parameters"]);
    return out;
  }
  void Deliver(const std::string& json) {
    // The ad network delivers on a thread of its own.
    std::thread([this, json] { w->Service<AdImpressionFeed>()->Deliver("u1", {json}); }).join();
  }
};

TEST_F(Services, WithoutNetworkEveryFlagAnswersItsDefaultAndReadyIsRaisedOnce) {
  // The file holds the opposite of two defaults, ramp off and boosters on, so an answer taken from
  // it instead of the defaults would show below.
  SdkOptions o = Options(R"({"use_speed_up_ramp": false, "boosters_enabled": true})");
  o.fetchSucceeds = false;
  CloudServicesHelper& h = Start(o);
  w->Advance(2.0);
  EXPECT_TRUE(h.IsCloudServicesInitialized());
  // A failed fetch still ends in active data and one ready event, so code waiting for either isn't
  // left hanging.
  EXPECT_TRUE(h.IsRemoteDataActive());
  EXPECT_EQ(readyCount, 1);
  EXPECT_FALSE(h.AreAlternativeLevelsEnabled());
  EXPECT_TRUE(h.IsAlternativeRampEnabled());
  EXPECT_FALSE(h.AreBoostersEnabled());
  EXPECT_FALSE(h.IsBestPrizeEnabled());
  EXPECT_FALSE(h.IsWheelRewardEnabled());
  EXPECT_TRUE(warnings.empty()) << "no network is not a data fault";
}

TEST_F(Services, FetchedValuesAnswerAfterActivationAndIntsKeepTheirLower32Bits) {
  CloudServicesHelper& h =
      Start(Options(R"({"use_speed_up_ramp": false, "big": 4294967301, "name": "x"})"));
  EXPECT_TRUE(h.IsAlternativeRampEnabled()) << "before the services are up";
  w->Advance(1.0);
  EXPECT_FALSE(h.IsAlternativeRampEnabled());
  // 4294967301 is 2^32 + 5, so keeping the lower 32 bits leaves 5.
  EXPECT_EQ(h.GetRemoteConfigIntValue("big"), 5);
  EXPECT_EQ(h.GetRemoteConfigStringValue("name"), "x");
  EXPECT_EQ(readyCount, 1);
}

TEST_F(Services, BrokenRemoteConfigsKeepTheDefaultsAndSayWhatIsWrong) {
  // Each case pairs a broken text with a fragment its warning must contain. The binary text passes
  // its length of 10 because it ends in two zero bytes, where a plain C string would stop. The
  // deep texts nest 100000 arrays, enough to exhaust the stack of a parser that recurses per
  // level; one hides them under an object member.
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"garbage", "use_speed_up_ramp = false", "is not valid JSON"},
      // Once thrown past the parse-error handler on the worker thread: an abort.
      {"number beyond range", R"({"use_speed_up_ramp": 1e999})", "is not valid JSON (number"},
      {"array", R"([{"use_speed_up_ramp": false}])", "holds a JSON array"},
      {"empty", "", "is empty"},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "binary"},
      {"deep", std::string(100000, '[') + std::string(100000, ']'), "nests deeper"},
      {"deep object", "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "nests deeper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's counters carry over from the case before, and the checks below expect exactly
    // one warning and one ready event per case.
    warnings.clear();
    readyCount = 0;
    CloudServicesHelper& h = Start(Options(c.text));
    w->Advance(1.0);
    EXPECT_EQ(readyCount, 1);
    EXPECT_TRUE(h.IsAlternativeRampEnabled());
    // An assertion rather than an expectation, because the next lines index warnings[0].
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find((dir / "remote.json").string()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
  }
}

// Opens a FIFO's writing end after a while, so that a reader stuck on it gets an end of file
// and the test fails instead of hanging.
class FifoUnblocker {
 public:
  explicit FifoUnblocker(fs::path fifo)
      : thread_([this, fifo] {
          std::unique_lock lock(mutex_);
          // Returns true as soon as the destructor sets done_, so the thread normally ends without
          // touching the pipe. Only after five seconds does it go on to open it.
          if (cv_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) return;
          // With O_NONBLOCK the open fails at once when nobody is reading, instead of blocking
          // this thread too. When a reader is stuck, opening and closing the writing end gives it
          // an end of file.
          int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) close(fd);
        }) {}
  // The flag is set under the lock so the waiting thread can't miss it between testing the
  // predicate and going to sleep. The join then keeps the members alive until the thread is done
  // with them.
  ~FifoUnblocker() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  // Must stay the last member: members are initialised in declaration order, and the thread uses
  // the mutex, the condition variable and done_ as soon as it starts.
  std::thread thread_;
};

TEST_F(Services, UnreadableRemoteConfigIsAFailedFetch) {
  fs::create_directory(dir / "folder.json");
  ASSERT_EQ(mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  struct Case {
    const char* file;
    const char* says;
  } cases[] = {
      {"nowhere.json", "nowhere.json cannot be read (No such file or directory)"},
      {"folder.json", "folder.json cannot be read (is a directory)"},
      // A pipe would block the fetch until something writes to it.
      {"pipe.json", "pipe.json cannot be read (not a regular file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    warnings.clear();
    readyCount = 0;
    // Options also writes a valid remote.json, but the path is then pointed elsewhere, so the good
    // file next to it must not be picked up.
    SdkOptions o = Options();
    o.remoteConfigPath = (dir / c.file).string();
    // Has to exist before Start, since a fetch blocked on the pipe would keep the test from
    // reaching any later line. It is made anew for each case, and its destructor cuts the
    // five-second wait short.
    FifoUnblocker unblocker(dir / "pipe.json");
    CloudServicesHelper& h = Start(o);
    w->Advance(1.0);
    EXPECT_EQ(readyCount, 1);
    EXPECT_TRUE(h.IsAlternativeRampEnabled());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
  }
}

TEST_F(Services, FailedDependencyCheckLeavesDefaultsAndBootGoesOnAfterFiveSeconds) {
  w = std::make_unique<World>();
  GameConfig config;
  // The file turns the ramp off, so finding it on below proves that the default answered and not a
  // fetched value.
  config.sdk = Options(R"({"use_speed_up_ramp": false})");
  config.sdk.dependencyStatus = DependencyStatus::UnavailableMissing;
  SetUpGame(*w, config);
  while (w->activeScene() != "SampleScene" && w->time().time < 20) w->Frame(kFrame);
  // The loop gives up at 20 seconds of world time, so a boot that never finishes fails here
  // instead of running forever.
  EXPECT_EQ(w->activeScene(), "SampleScene");
  EXPECT_GE(w->time().time, 6.0) << "one second of delay and the cloud's five";
  // Six seconds are expected; the upper bound leaves one more for frame steps and scene loading.
  EXPECT_LT(w->time().time, 7.0);
  CloudServicesHelper& h = CloudServicesHelper::Create(*w);
  EXPECT_FALSE(h.IsCloudServicesInitialized());
  EXPECT_TRUE(h.IsAlternativeRampEnabled());
  EXPECT_TRUE(
      w->log().Contains("Could not resolve all cloud services dependencies: UnavailableMissing"));
  h.LogEvent("never");
  EXPECT_TRUE(Events("cloud_analytics", "never").empty());
}

TEST_F(Services, RemoteFlagArrivingDuringPlayShowsTheSkinFeatureWithoutRestart) {
  w = std::make_unique<World>();
  GameConfig config;
  // With the boot skipped, the test calls Initialize itself and so decides when the start-up clock
  // begins.
  config.skipBoot = true;
  config.sdk = Options(R"({"wheelreward_enabled": true})");
  // Three seconds of dependency check put the flag's arrival between the two looks below: after 1
  // s it is still off, after 4 s it is on.
  config.sdk.dependencyCheckSeconds = 3.0f;
  SetUpGame(*w, config);
  CloudServicesHelper::Instance(*w).Initialize();
  w->Advance(1.0);
  SkinManager& skins = SkinManager::Instance(*w);
  EXPECT_FALSE(skins._isWheelChangeEnabled);
  w->Advance(3.0);
  EXPECT_TRUE(skins._isWheelChangeEnabled);
}

TEST_F(Services, AnalyticsBeforeTheServicesAreUpSendNothingThenStandardEventsGoOut) {
  // The helper exists but Initialize has not been called, so the next calls meet services that are
  // not up.
  CloudServicesHelper& h = Start(Options(), false);
  h.LogEvent("early");
  h.LogLevelStart("Level(1)");
  h.LogCurrencyEarned("coins", 5);
  h.LogError("early crash line");  // the crash log does not wait for the services
  h.Initialize();
  w->Advance(1.0);
  // Checked after the services have come up, which shows that early events are dropped and not
  // queued for later.
  EXPECT_TRUE(Events("cloud_analytics", "early").empty());
  EXPECT_TRUE(Events("cloud_analytics", "level_start").empty());
  EXPECT_TRUE(Events("cloud_analytics", "earn_virtual_currency").empty());
  ASSERT_EQ(Events("crash_log", "log").size(), 1u);

  h.LogEvent("tutorial_done");
  h.LogLevelStart("Level(2)");
  // The flag goes out as the text "False" with a capital, not as a JSON boolean; the expectation
  // below fixes that spelling.
  h.LogLevelCompleted("Level(2)", false);
  // The negative amount must pass through with its sign, neither clamped nor made positive.
  h.LogCurrencySpent("coins", -40);
  h.LogException(std::out_of_range("award kind 9"));
  EXPECT_EQ(Events("cloud_analytics", "tutorial_done").at(0).dump(), "{}");
  // The raw string needs the delimiter j because the text contains a bracket followed by a quote,
  // which would end a plain one. Index 0 being Level(2) also confirms that Level(1) was never
  // recorded.
  EXPECT_EQ(Events("cloud_analytics", "level_start").at(0).dump(),
            R"j({"level_name":"Level(2)"})j");
  EXPECT_EQ(Events("cloud_analytics", "level_end").at(0).dump(),
            R"j({"level_name":"Level(2)","success":"False"})j");
  EXPECT_EQ(Events("cloud_analytics", "spend_virtual_currency").at(0).dump(),
            R"({"virtual_currency_name":"coins","value":-40})");
  std::string exception = Events("crash_log", "exception").at(0)["description"];
  EXPECT_NE(exception.find("award kind 9"), std::string::npos);
}

TEST_F(Services, PushMessagesArriveOnTheirOwnThreadAndWithoutListenerAreDropped) {
  SdkOptions o = Options();
  // Due at 1 s and 2 s. The listener is added at 1.5 s and the world then runs to 3 s, so only the
  // second can reach it; the first must not be kept and replayed.
  o.pushMessages = {{1.0f, {"server", "first"}}, {2.0f, {"server", "second"}}};
  CloudServicesHelper& h = Start(o);
  w->Advance(1.5);  // the first arrives with nobody listening
  std::vector<std::string> got;
  std::thread::id on;
  auto token = h.PushNotificationReceived.Add([&](const PushMessage& m) {
    got.push_back(m.body);
    // Recorded inside the listener so the test can tell that it was called on a thread other than
    // its own.
    on = std::this_thread::get_id();
  });
  w->Advance(1.5);
  EXPECT_EQ(got, std::vector<std::string>{"second"});
  EXPECT_NE(on, std::this_thread::get_id());
  h.PushNotificationReceived.Remove(token);
  // The cast reaches PushNow, which belongs to the local implementation; it holds because
  // InstallLocalSdks put that one in the world.
  static_cast<LocalCloudServices*>(w->Service<CloudServicesSdk>())->PushNow({"s", "third"});
  w->Frame(kFrame);
  EXPECT_EQ(got.size(), 1u);
}

TEST_F(Services, ImpressionReportSendsThirteenParametersInOrderAndThePayloadUnchanged) {
  Start(Options());
  Deliver(kImpression);  // before the services are up: nobody listens yet
  EXPECT_TRUE(Events("attribution", "ad_revenue").empty());
  w->Advance(1.0);
  Deliver(kImpression);
  w->Frame(kFrame);
  auto shown = Events("cloud_analytics", "ad_impression_shown");
  ASSERT_EQ(shown.size(), 1u);
  // ordered_json iterates in insertion order, so names shows the order in which the parameters
  // were sent; plain json would sort them by key.
  std::vector<std::string> names, values;
  for (auto it = shown[0].begin(); it != shown[0].end(); ++it) {
    names.push_back(it.key());
    // The conversion to std::string throws for any other JSON type, so this also checks that every
    // value was sent as text.
    values.push_back(it.value());
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "adunit", "adunit_name", "adunit_format", "currency", "publisher_revenue",
                       "network_name", "network_placement_id", "adgroup_id", "adgroup_name",
                       "adgroup_type", "adgroup_priority", "country", "precision"}));
  EXPECT_EQ(values.front(), "u1");
  EXPECT_EQ(values.back(), "exact");
  auto revenue = Events("attribution", "ad_revenue");
  ASSERT_EQ(revenue.size(), 1u);
  EXPECT_EQ(revenue[0]["source"], "mediation");
  EXPECT_EQ(revenue[0]["payload"].get<std::string>(), kImpression) << "byte for byte";
  EXPECT_TRUE(w->log().Contains("OnImpressionTrackedEvent!!!"));
}

TEST_F(Services, ImpressionMembersThatAreNumbersOrMissingBecomeText) {
  // Both given members are JSON numbers and must become "0.5" and "3"; country is absent and must
  // become an empty string rather than an error.
  auto o = ImpressionObject::FromJson(R"({"publisher_revenue": 0.5, "adgroup_priority": 3})");
  ASSERT_TRUE(o);
  EXPECT_EQ(o->publisher_revenue, "0.5");
  EXPECT_EQ(o->adgroup_priority, "3");
  EXPECT_EQ(o->country, "");
  // Valid JSON that is not an object yields an empty optional, and so do the unclosed, deeply
  // nested brackets below, without an exception or a stack overflow.
  EXPECT_FALSE(ImpressionObject::FromJson("[1,2]"));
  EXPECT_FALSE(ImpressionObject::FromJson(std::string(100000, '[')));
}

TEST_F(Services, ActiveImpressionAnalyticsReportsRevenueTooAndStopsWhenDestroyed) {
  Start(Options());
  w->Advance(1.0);
  GameObject& go = w->CreateObject("ImpressionAnalytics");
  go.AddComponent<ImpressionAnalytics>();
  w->Frame(kFrame);
  Deliver(kImpression);
  // Two reports for one delivery: the helper's own and the component's. From here each delivery
  // adds just one, giving 3 while the object is inactive and 4 once it is destroyed.
  EXPECT_EQ(Events("attribution", "ad_revenue").size(), 2u);
  EXPECT_EQ(Events("cloud_analytics", "ad_impression_shown").size(), 1u) << "its Init never ran";
  go.SetActive(false);
  Deliver(kImpression);
  EXPECT_EQ(Events("attribution", "ad_revenue").size(), 3u);
  // Made active again first, so that the silence afterwards is due to the destruction and not to
  // the inactive state.
  go.SetActive(true);
  w->Destroy(go);
  w->Frame(kFrame);
  Deliver(kImpression);
  EXPECT_EQ(Events("attribution", "ad_revenue").size(), 4u);
}

// In a window the dependency check runs beside the frames in real time; the fetch continuation
// and the ready event still come on the main thread. Run under the tsan preset.
TEST_F(Services, RealTimeWorkersRunBesideTheFramesAndReadyComesOnTheMainThread) {
  SdkOptions o = Options(R"({"use_alternative_levels": true})");
  o.dependencyCheckSeconds = 0.05f;
  w = std::make_unique<World>();
  // Set before Initialize starts the worker, so the dependency check runs in real time and the
  // frames don't wait for it.
  w->SetRealTimeWorkers(true);
  InstallLocalSdks(*w, o);
  CloudServicesHelper& h = CloudServicesHelper::Create(*w);
  std::thread::id readyOn;
  h.RemoteConfigReady.Add([&] {
    ++readyCount;
    readyOn = std::this_thread::get_id();
  });
  h.Initialize();
  w->Frame(kFrame);
  // The check takes 50 ms of real time, while a single frame call returns well before that
  // although it advances the world by 1/60 s.
  EXPECT_FALSE(h.IsCloudServicesInitialized()) << "a frame does not wait for a real-time worker";
  // Fifty deliveries about a millisecond apart overlap the start-up, so some can come before the
  // listener is attached and some after.
  std::thread ads([this] {
    for (int i = 0; i < 50; ++i) {
      w->Service<AdImpressionFeed>()->Deliver("u1", {kImpression});
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // A real-time limit, as world time says nothing about the worker's progress. The steady clock is
  // unaffected by changes to the system time.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (readyCount == 0 && std::chrono::steady_clock::now() < until) {
    w->Frame(kFrame);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // After the join no delivery can still be running, so the two counts compared below belong to
  // the same set of impressions.
  ads.join();
  w->Frame(kFrame);
  EXPECT_EQ(readyCount, 1);
  EXPECT_EQ(readyOn, std::this_thread::get_id());
  EXPECT_TRUE(h.AreAlternativeLevelsEnabled());
  // Impressions before the services came up went nowhere; the rest were each reported once.
  EXPECT_LE(Events("attribution", "ad_revenue").size(), 50u);
  EXPECT_EQ(Events("attribution", "ad_revenue").size(),
            Events("cloud_analytics", "ad_impression_shown").size());
}

}  // namespace
}  // namespace stilts
