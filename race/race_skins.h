// What the race asks of the skins, which sit above it: the skin manager implements RaceSkins and
// stands in its world's slot while it lives, as a requester answers the ad service through
// AwardReceiver. A world without skins (a bare test, a tool) races in whatever the racers wear.
#pragma once

#include "core/listener_list.h"
#include "platform/engine.h"

namespace stilts {

class Racer;

class RaceSkins {
 public:
  virtual ~RaceSkins() = default;

  /// A race is being prepared: the bots may draw from every skin again.
  virtual void NewLevelStarted() = 0;
  /// The player won a race: one step of the skin progression.
  virtual void SkinProgressionUpdate() = 0;
  /// The skin panel is open over the race, so presses are not the racer's.
  virtual bool PanelOpen() const = 0;
  /// After a won race: opens the skin progression popup when it has something to offer; true
  /// when it took over the end of the race.
  virtual bool OfferProgressionPopup() = 0;
  /// Dresses the player's racer in the worn skin.
  virtual void WearSelectedSkin(Racer& player) = 0;
  /// Dresses a bot for the next race.
  virtual void WearBotSkin(Racer& bot) = 0;

  /// The world's skins, or nullptr when none stand in the slot.
  static RaceSkins* Of(World& world);
  /// Puts `skins`, owned by `owner`, in the world's slot; it leaves with its owner.
  static void Install(World& world, RaceSkins& skins, Behaviour& owner);
  /// Raised whenever the worn skin changes; racers that wear it listen.
  static ListenerList<>& OnWornSkinChanged(World& world);
};

}  // namespace stilts
