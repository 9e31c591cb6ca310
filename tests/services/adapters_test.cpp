// The attribution and social SDK adapters on the local SDKs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sdk/local_sdks.h"
#include "services/attribution_helper.h"
#include "services/social_sdk_scr.h"

namespace stilts {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Flattens one service's log entries to "name {parameters}" text, so a test can compare a whole
// sequence, its order included, in a single check. The event name is read with get, since dump
// would put it in quotes.
std::vector<std::string> Lines(World& w, const std::string& service) {
  std::vector<std::string> out;
  for (auto& e : w.Service<EventLog>()->Events())
    if (e["service"] == service)
      out.push_back(e["event"].get<std::string>() + " " + e["parameters"].dump());
  return out;
}

TEST(Attribution, EventsCarryTheirTokenParametersRevenueAndPayloadExactly) {
  World w;
  InstallLocalSdks(w, {});
  AttributionHelper& a = AttributionHelper::Create(w);
  a.TrackEvent("ev1234", {});
  // The key "level" is given twice on purpose: both pairs must come out, in order, which a map
  // keyed by name could not do.
  a.TrackEvent("ev1234", {{"level", "3"}, {"level", "4"}, {"mode", "race"}});
  a.TrackLevelCompleted();
  // 0.99f has no exact binary form. Widened to double it prints as 0.9900000095367432, which is
  // why the expected text below isn't 0.99.
  a.TrackRevenue("rv5678", 0.99f, "EUR", "tx-1");
  // Odd spacing, a raw line break, "b" before "a" and an escape kept as six characters: parsing
  // and writing this again would alter it, so only an untouched payload passes.
  const std::string payload = "{ \"b\":1,\n\"a\":\"\\u00e9\" }";
  a.TrackAdRevenue(payload);
  EXPECT_EQ(
      Lines(w, "attribution"),
      (std::vector<std::string>{
          R"(event {"token":"ev1234","partnerParameters":[]})",
          R"(event {"token":"ev1234","partnerParameters":[["level","3"],["level","4"],["mode","race"]]})",
          R"(event {"token":"l7v3c0","partnerParameters":[]})",
          R"(event {"token":"rv5678","partnerParameters":[],"revenue":0.9900000095367432,"currency":"EUR","transactionId":"tx-1"})",
          "ad_revenue " +
              nlohmann::ordered_json{{"source", "mediation"}, {"payload", payload}}.dump(),
      }));
  EXPECT_EQ(w.Service<EventLog>()->Events().back()["parameters"]["payload"], payload);
}

TEST(Attribution, TokensComeFromTheServicesFileAndBadOnesAreRefused) {
  char tmpl[] = "/tmp/stilts-attr-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  // Each call overwrites the same s.json. The stream is a temporary that closes at the end of its
  // statement, so the text is on disk before the loader opens it.
  auto write = [&](const std::string& text) {
    std::ofstream(dir + "/s.json") << text;
    return dir + "/s.json";
  };
  EXPECT_EQ(LoadAttributionConfig(write(R"({"attribution":{"levelCompletedToken":"zz99aa"}})"))
                .levelCompletedToken,
            "zz99aa");
  // In order: a token too short, one with a hyphen, an unknown member, a misspelt section,
  // truncated JSON and an app token of eleven characters.
  for (const char* bad : {R"({"attribution":{"levelCompletedToken":"short"}})",
                          R"({"attribution":{"levelCompletedToken":"abc-12"}})",
                          R"({"attribution":{"token":"abc123"}})", R"({"attribtion":{}})", "[",
                          R"({"attribution":{"appToken":"a1b2c3d4e5f"}})"}) {
    SCOPED_TRACE(bad);
    try {
      LoadAttributionConfig(write(bad));
      // Reached only when the loader did not throw. It records the failure without throwing, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(dir + "/s.json"), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(SocialSdkAdapter, AlreadyRunningSdkIsReadyAtOnceElseAfterItsCallback) {
  {
    World w;
    SdkOptions o;
    o.socialStartSeconds = 0.5f;
    InstallLocalSdks(w, o);
    SocialSdkScr& s = SocialSdkScr::Create(w);
    s.Initialize();
    EXPECT_FALSE(s.IsInitialized());
    // The start takes 0.5 s: at 0.4 s the adapter must still wait, at 0.6 s it must be ready.
    w.Advance(0.4);
    EXPECT_FALSE(s.IsInitialized());
    w.Advance(0.2);
    EXPECT_TRUE(s.IsInitialized());
    EXPECT_EQ(Lines(w, "social").size(), 1u);
    // Started earlier in the run: a second adapter finds it running.
    GameObject& other = w.CreateObject("again");
    // Only the adapter's object goes; the world and its installed SDK stay, so the SDK is still
    // running when the next adapter is created.
    w.Destroy(*w.FindByName("SocialSdkScr"));
    w.Frame(kFrame);
    (void)other;
    SocialSdkScr& again = SocialSdkScr::Create(w);
    again.Initialize();
    // No time passes between Initialize and this check, so readiness that waited for a callback
    // would fail it.
    EXPECT_TRUE(again.IsInitialized()) << "no callback needed";
    EXPECT_EQ(Lines(w, "social").size(), 2u);
  }
  {
    World w;
    SdkOptions o;
    o.socialStartSucceeds = false;
    InstallLocalSdks(w, o);
    SocialSdkScr& s = SocialSdkScr::Create(w);
    s.Initialize();
    w.Advance(1.0);
    EXPECT_FALSE(s.IsInitialized());
    EXPECT_TRUE(w.log().Contains("Failed to Initialize the social SDK"));
    EXPECT_TRUE(Lines(w, "social").empty());
  }
}

}  // namespace
}  // namespace stilts
