/*
 * Keeps coin and key counts in the world's settings store, not in the wallet itself. An addition
 * saves the new count before raising its event, so a listener that reads the count back gets the
 * new total.
 */
#include "core/wallet.h"

#include <algorithm>
#include <limits>

#include "core/saved_progress.h"
#include "platform/settings_store.h"

namespace stilts {

namespace {

int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

Wallet& Wallet::Of(World& world) {
  Wallet& w = world.Slot<Wallet>();
  w.world_ = &world;
  return w;
}

int32_t Wallet::coins() const {
  return Prefs(*world_).GetInt(keys::CoinCount, 0);
}

int32_t Wallet::keys() const {
  return Prefs(*world_).GetInt(keys::KeyCount, 0);
}

int32_t Wallet::AddCoins(int32_t amount) {
  SettingsStore& prefs = Prefs(*world_);
  // Summed in 64 bits so that it cannot overflow before it is clamped.
  const int32_t sum = Saturate(int64_t{prefs.GetInt(keys::CoinCount, 0)} + amount);
  prefs.SetInt(keys::CoinCount, sum);
  // Passes the requested amount, which exceeds the real change when the sum was clamped.
  OnCoinsChanged.Raise(sum, amount);
  return sum;
}

int32_t Wallet::AddKeys(int32_t amount) {
  SettingsStore& prefs = Prefs(*world_);
  const int32_t sum =
      std::min(Saturate(int64_t{prefs.GetInt(keys::KeyCount, 0)} + amount), kMaxKeys);
  prefs.SetInt(keys::KeyCount, sum);
  OnKeysChanged.Raise(sum);
  return sum;
}

}  // namespace stilts
