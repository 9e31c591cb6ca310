// Plays races without a person: a finger (script or autopilot) drives each race through the
// touch interface, and between races the driver works the menus as a careful player would:
// it continues each popup without watching a video, opens the chest room when offered and taps
// its chests, leaves, and presses next (after a win) or race again (after a loss).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "headless/input_script.h"
#include "platform/engine.h"

namespace stilts {

class BotAI;
class GameManager;
class PlayerScript;

struct RaceResult {
  int race = 0;
  std::string level;  // the name reported to analytics, "Level(n)"
  int levelIndex = -1;
  std::string result;  // "won", "lost" or "stuck"
  int place = 0;
  std::vector<std::string> finishOrder;
  double raceSeconds = 0;
  double stairsMultiplier = 0;
  int coinsPaid = 0;
  /// Coins the player's racer picked up on the track.
  int trackCoins = 0;
  int coins = 0;
  int keys = 0;
  /// The id of the skin the player wears.
  int skin = 0;
  /// For the simulator: who is first in the finishing order (0 = player, 1..3 = bots, -1 =
  /// nobody) and whether any racer stopped making progress before finishing.
  int winnerIndex = -1;
  bool anyStuck = false;
  /// Award kinds of the rewarded videos granted from this race's preparation to its last menu.
  std::vector<std::string> videos;
  /// The start gauge's swing (SpeedPointer::angle) where the start tap stopped it. The gauge
  /// carries on from there before the device's next race, so a career's starts are not a fresh
  /// install's.
  float gaugeAngle = 0;
};

/// Presses and releases the primary pointer during a race.
class RaceFinger {
 public:
  virtual ~RaceFinger() = default;
  /// A new race is ready (prepared, waiting for the first touch).
  virtual void OnRaceReady(World&) {}
  /// Called at the start of every frame of the race, `sinceReady` seconds after it was ready.
  /// Press/Release go to world.input() at `point` (a spot over the game world).
  virtual void Drive(World& world, double sinceReady, Vec2 point) = 0;
};

/// Replays a finger script for every race.
class ScriptFinger : public RaceFinger {
 public:
  explicit ScriptFinger(std::vector<FingerEvent> events) : events_(std::move(events)) {}
  void OnRaceReady(World&) override { next_ = 0; }
  void Drive(World& world, double sinceReady, Vec2 point) override;

 private:
  std::vector<FingerEvent> events_;
  size_t next_ = 0;
};

/// A player's tap on a UI element: press and release at its middle within one frame.
void TapElement(World& w, GameObject& element);
/// The element's own button is the one a tap at its middle reaches (nothing lies over it).
bool Reachable(World& w, GameObject& element);

class RaceDriver : public InputSource {
 public:
  static constexpr double kStuckSeconds = 10.0;
  /// A racer this far below the start has fallen off the track.
  static constexpr float kFallenBelow = -25.0f;
  /// How long the end-of-race menu waits for the bots to finish before the driver moves on.
  static constexpr double kWaitForBotsSeconds = 30.0;

  RaceDriver(RaceFinger& finger, std::function<void(const RaceResult&)> onResult)
      : finger_(&finger), onResult_(std::move(onResult)) {}

  void Poll(World& world) override;
  int completedRaces() const { return completed_; }
  /// Accept every video offer met (the coin and free-upgrade offers before a race, x2, extra
  /// keys and skip level after it); otherwise no video is ever asked for.
  bool watchAds = false;
  /// The player takes the menus after the line (a page test walking them): the race is reported
  /// once the next one is prepared, and no menu button is pressed for it.
  bool leavesMenus = false;
  /// Before a race, how long the player looks for video offers after the last one.
  static constexpr double kOfferLookSeconds = 3.0;

  /// A spot over the game world, clear of every menu, where race touches land.
  static constexpr Vec2 kWorldPoint{270, 560};

 private:
  enum class Phase { Idle, Waiting, Racing, Menus };
  bool ClickIfShown(World& w, const Ref<GameObject>& button);
  // A shown button can lie under another (a free upgrade under its buy button): only the one on
  // top is pressed, so that a tap meant for a video never pays coins.
  bool ClickIfReachable(World& w, const Ref<GameObject>& button);
  // The standings as the end-of-race menu shows them: a granted skip prepares the next race,
  // which clears them, before the race is reported.
  void KeepStandings(GameManager& gm);
  bool SkinPopup(World& w);
  void TrackRacers(World& w, GameManager& gm);
  void Finish(GameManager& gm);
  void Menus(World& w, GameManager& gm);
  void BeginRace(World& w, GameManager& gm);

  RaceFinger* finger_;
  std::function<void(const RaceResult&)> onResult_;
  Phase phase_ = Phase::Idle;
  int completed_ = 0;
  double readyAt_ = 0, startedAt_ = 0, finishedAt_ = -1, menuSince_ = -1, idleMenuSince_ = -1;
  double lastPollAt_ = 0;  // the game time of the last poll
  RaceResult current_;
  struct Progress {
    float bestZ = 0;
    double since = 0;
    bool stuck = false;
  };
  Progress progress_[4];
  // Looked up once per race: component searches every frame cost more than the race itself.
  Ref<PlayerScript> player_;
  Ref<BotAI> bots_[3];
  int trackCoinsAtStart_ = 0;
  bool playerFinished_ = false;
  bool skinClaimAsked_ = false;
  int seenPreparations_ = 0;
  // Video offers taken in this race, so each is accepted once.
  bool TakeOfferBeforeRace(World& w, GameManager& gm);
  bool listening_ = false;
  double offersUntil_ = 0;
  bool coinsTaken_ = false, speedTaken_ = false, scaleTaken_ = false;
  bool x2Taken_ = false, keysTaken_ = false, skipTaken_ = false;
  double skipAskedAt_ = -1;
};

}  // namespace stilts
