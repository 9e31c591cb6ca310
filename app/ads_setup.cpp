/*
 * Turns the ad configuration file into an AdsSetup and installs its two halves in a world.
 * ReadAdsConfig walks the JSON section by section, first refusing unknown members and then reading
 * the values within their bounds, so a bad file fails before anything is installed. LoadAdsConfig
 * puts a cache in front of it. InstallAds has to run before AdvertisementHelper is created, since
 * that copies the ids at its creation.
 */
#include "app/ads_setup.h"

#include <algorithm>

#include "data/data_cache.h"
#include "data/data_node.h"

namespace stilts {

namespace {

// A misspelled key such as "fillrate" fails at its own path instead of passing unnoticed.
void RefuseUnknown(const DataNode& node, std::initializer_list<std::string_view> known) {
  for (const std::string& key : node.Keys())
    if (std::find(known.begin(), known.end(), key) == known.end()) node[key].Fail("unknown member");
}

std::string AdUnitId(const DataNode& n) {
  std::string id = n.String();
  if (!IsWellFormedAdUnitId(id)) n.Fail("expected 32 lowercase hexadecimal characters");
  return id;
}

// Both ends are checked against the bounds before they are compared. Equal ends are allowed: [3,
// 3] passes as a fixed value, [5, 2] fails.
std::pair<float, float> Range(const DataNode& n, float min, float max) {
  if (n.size() != 2) n.Fail("expected [min, max]");
  float a = n[size_t{0}].Float(min, max), b = n[size_t{1}].Float(min, max);
  if (b < a) n.Fail("expected min <= max");
  return {a, b};
}

// Shared by the rewarded and interstitial sections of both networks, so they take the same members
// and limits. The rates are fractions from 0 to 1, and a video lasts at least 1 second.
SimulatedAdFormat Format(const DataNode& n) {
  RefuseUnknown(n, {"fillRate", "loadSeconds", "videoSeconds", "playFailRate"});
  SimulatedAdFormat f;
  f.fillRate = n["fillRate"].Float(0, 1);
  std::tie(f.loadSecondsMin, f.loadSecondsMax) = Range(n["loadSeconds"], 0, 120);
  f.videoSeconds = n["videoSeconds"].Float(1, 120);
  f.playFailRate = n["playFailRate"].Float(0, 1);
  return f;
}

AdsSetup ReadAdsConfig(const std::string& file) {
  nlohmann::json j = DataNode::LoadFile(file);
  // The nodes work on j through a pointer, so j has to live until the last value is read.
  DataNode root(&j, file, "");
  RefuseUnknown(root, {"adUnits", "primary", "fallback", "viewer", "impressions"});
  AdsSetup s;

  DataNode units = root["adUnits"];
  RefuseUnknown(units, {"rewardedVideoAdUnitAndroid", "interstitialAdUnitAndroid",
                        "interstitialAdUnitiOS", "fallbackGameIdAndroid"});
  s.adUnits.rewardedVideoAdUnitAndroid = AdUnitId(units["rewardedVideoAdUnitAndroid"]);
  s.adUnits.interstitialAdUnitAndroid = AdUnitId(units["interstitialAdUnitAndroid"]);
  s.adUnits.interstitialAdUnitiOS = AdUnitId(units["interstitialAdUnitiOS"]);
  // Kept as a node so that the failed check below can name the value's path.
  DataNode gameId = units["fallbackGameIdAndroid"];
  s.adUnits.FallbackGameIdAndroid = gameId.String();
  if (!IsWellFormedGameId(s.adUnits.FallbackGameIdAndroid)) gameId.Fail("expected 7 digits");

  SimulatedAdsConfig& c = s.networks;
  DataNode primary = root["primary"];
  RefuseUnknown(primary, {"initSeconds", "initSucceeds", "rewardLabel", "rewardAmount", "rewarded",
                          "interstitial"});
  c.primaryInitSeconds = primary["initSeconds"].Float(0, 60);
  c.primaryInitSucceeds = primary["initSucceeds"].Bool();
  c.rewardLabel = primary["rewardLabel"].String();
  c.rewardAmount = primary["rewardAmount"].Float(0, 1e6f);
  c.primaryRewarded = Format(primary["rewarded"]);
  c.primaryInterstitial = Format(primary["interstitial"]);

  DataNode fallback = root["fallback"];
  RefuseUnknown(fallback, {"initSeconds", "reloadAfterShow", "rewardedVideo", "video"});
  c.fallbackInitSeconds = fallback["initSeconds"].Float(0, 60);
  c.fallbackReloadAfterShow = fallback["reloadAfterShow"].Bool();
  c.fallbackRewarded = Format(fallback["rewardedVideo"]);
  c.fallbackInterstitial = Format(fallback["video"]);

  DataNode viewer = root["viewer"];
  RefuseUnknown(viewer, {"closeEarlyRate"});
  c.closeEarlyRate = viewer["closeEarlyRate"].Float(0, 1);

  DataNode imp = root["impressions"];
  RefuseUnknown(imp, {"currency", "country", "precision", "revenue"});
  c.currency = imp["currency"].String();
  c.country = imp["country"].String();
  c.precision = imp["precision"].String();
  std::tie(c.revenueMin, c.revenueMax) = Range(imp["revenue"], 0, 1000);
  return s;
}

}  // namespace

AdsSetup LoadAdsConfig(const std::string& file) {
  // Dereferencing returns a copy, so a caller may change its setup without touching the cached
  // one.
  return *CachedData<AdsSetup>(file, [&] { return ReadAdsConfig(file); });
}

void InstallAds(World& world, const AdsSetup& setup, uint64_t seed) {
  world.SetService(std::make_unique<AdServiceConfig>(setup.adUnits));
  // Its own stream: the race's random numbers stay the same whether videos are watched or not.
  InstallSimulatedAdNetworks(world, setup.networks, seed ^ 0xad5eed5eedULL);
}

}  // namespace stilts
