// What makes simulator reports parts of one run: `sim merge` combines only reports whose
// identities are equal. A new setting that changes what a race plays belongs here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "headless/players.h"

namespace stilts {

struct RunIdentity {
  uint64_t seed = 0;
  PlayerKind player = PlayerKind::Autopilot;
  /// The human model's profile (ProfileName); empty without one.
  std::string profile;
  int racesPerLevel = 0;
  std::vector<int> levels;
  bool watchAds = false;
  /// Of every file under the asset directory (DataFilesHash).
  std::string dataHash;
  /// Of the build that ran the races (BuildVersion).
  std::string version;

  bool operator==(const RunIdentity&) const = default;
  /// The first setting that differs, as "seed 7 against 8"; empty when none does.
  std::string Difference(const RunIdentity& other) const;
};

/// A hash of the names and contents of every regular file under `assetDir`, as 16 hex digits.
std::string DataFilesHash(const std::string& assetDir);

/// The version of this build, with its commit when it was built from a checkout.
std::string BuildVersion();

}  // namespace stilts
