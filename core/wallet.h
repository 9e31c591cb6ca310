// The player's coins and keys: the one place that changes them. Every earning and spending
// (track coins, stairs, chests, purchases, videos) comes here; screens follow the change
// through the listener lists, so the count, its label and the shop never disagree.
#pragma once

#include <cstdint>

#include "core/listener_list.h"
#include "platform/engine.h"

namespace stilts {

class Wallet {
 public:
  static constexpr int32_t kMaxKeys = 3;  // the third key opens the chest

  /// The wallet of this world.
  static Wallet& Of(World& world);

  /// The saved balance.
  int32_t coins() const;
  /// The saved key count.
  int32_t keys() const;

  /// Adds a signed amount to the saved balance (computed in 64 bits, saturated to 32); returns
  /// the new balance.
  int32_t AddCoins(int32_t amount);
  /// Adds a signed amount to the saved key count, capped at kMaxKeys; returns the new count.
  int32_t AddKeys(int32_t amount);

  /// After every change of the balance: the new balance and the amount asked for.
  ListenerList<int32_t, int32_t> OnCoinsChanged;
  /// After every change of the key count: the new count.
  ListenerList<int32_t> OnKeysChanged;

 private:
  World* world_ = nullptr;
};

}  // namespace stilts
