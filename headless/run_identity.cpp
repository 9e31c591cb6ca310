/*
 * Supplies what decides whether simulator reports may be merged: a comparison that names the first
 * differing setting, a hash of the asset files and the build's version text. RunSimulation stores
 * the hash and version in its report, and MergeShards later compares them through Difference.
 */
#include "headless/run_identity.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#ifndef STILTS_BUILD_VERSION
#define STILTS_BUILD_VERSION "unknown"
#endif

namespace stilts {

namespace {

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// FNV-1a: xor a byte, then multiply. The whole state is in h, so feeding data in blocks gives the
// same hash as feeding it at once. The unsigned cast stops bytes above 127 from being
// sign-extended over the upper bits.
void Mix(uint64_t& h, const char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(data[i]);
    h *= kFnvPrime;
  }
}

std::string Join(const std::vector<int>& v) {
  std::string s = "[";
  for (size_t k = 0; k < v.size(); ++k) {
    if (k) s += ',';
    s += std::to_string(v[k]);
  }
  s += ']';
  return s;
}

}  // namespace

// MergeShards takes an empty result as equal, so a field added to RunIdentity needs its own test
// here as well.
std::string RunIdentity::Difference(const RunIdentity& o) const {
  auto differs = [](const char* what, const std::string& a, const std::string& b) {
    return std::string(what) + " " + a + " against " + b;
  };
  if (seed != o.seed) return differs("seed", std::to_string(seed), std::to_string(o.seed));
  if (player != o.player)
    return differs("player", PlayerKindName(player), PlayerKindName(o.player));
  if (profile != o.profile)
    return differs("profile", profile.empty() ? "none" : profile,
                   o.profile.empty() ? "none" : o.profile);
  if (racesPerLevel != o.racesPerLevel)
    return differs("races per level", std::to_string(racesPerLevel),
                   std::to_string(o.racesPerLevel));
  if (levels != o.levels) return differs("levels", Join(levels), Join(o.levels));
  if (watchAds != o.watchAds)
    return differs("--watch-ads", watchAds ? "on" : "off", o.watchAds ? "on" : "off");
  if (dataHash != o.dataHash) return differs("data files", dataHash, o.dataHash);
  if (version != o.version) return differs("build", version, o.version);
  return "";
}

std::string DataFilesHash(const std::string& assetDir) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(assetDir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  // Directory order is unspecified and the hash depends on order, so sorting makes it repeatable.
  std::sort(files.begin(), files.end());
  uint64_t h = kFnvOffset;
  std::vector<char> buf(1 << 16);
  for (const fs::path& f : files) {
    // Relative names with forward slashes keep the asset directory's own location out of the hash.
    const std::string name = f.lexically_relative(assetDir).generic_string();
    Mix(h, name.c_str(), name.size() + 1);  // the NUL keeps a name from running into a content
    std::ifstream in(f, std::ios::binary);
    // The last, partial block makes read fail but still sets gcount. A file of 100000 bytes gives
    // 65536, then 34464, then 0, which ends the loop.
    while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
      Mix(h, buf.data(), static_cast<size_t>(in.gcount()));
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

std::string BuildVersion() {
  return STILTS_BUILD_VERSION;
}

}  // namespace stilts
