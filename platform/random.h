// The world's seeded random number generator.
#pragma once

#include <cstdint>

namespace stilts {

/// Seeded generator: the same seed gives the same sequence on every run and thread.
class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  /// Restarts the sequence for this seed.
  void Seed(uint64_t seed);
  /// The next 64 random bits.
  uint64_t NextU64();
  /// Uniform integer in [min, max): max is excluded. Returns min when max <= min.
  int Range(int min, int max);
  /// Uniform float in [min, max]: both ends included.
  float Range(float min, float max);
  /// Uniform float in [0, 1].
  float Value();

 private:
  uint64_t s_[4];
};

}  // namespace stilts
