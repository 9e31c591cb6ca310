/*
 * Plays a run of races in one World, buying at most one upgrade before each race, and turns the
 * outcome into a report, a summary and a line of JSON. RunCareer steps the world by fixed frames
 * with a CareerPlayer as its input source. The player fills one CareerRace in stages: shopping
 * sets coins and levels, polling counts chests, and the driver's result callback completes the
 * record and appends it to the report. Summarize and RollingWinRate then walk those records in
 * race order, since each compares or carries values from one race to the next.
 */
#include "headless/career.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/saved_progress.h"
#include "core/scene_refs.h"
#include "data/limits.h"
#include "headless/race_driver.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "progression/chests.h"
#include "progression/upgrades_menu.h"
#include "race/game_manager.h"
#include "skins/skin_manager.h"

namespace stilts {

namespace {

// Game time advances by this step however long a frame takes to compute.
constexpr float kFrame = 1.0f / 60.0f;

int SkinsOwned(World& w) {
  int n = 0;
  for (const SkinItem& s : SkinManager::Instance(w).GetAllSkins()) n += s.IsClaimed(w);
  return n;
}

// Shops before each race, counts the chests opened, then hands the frame to the race driver.
// The driver's autopilot waits half a second before its first touch, which leaves the shop
// time to press a button and see the purchase land.
class CareerPlayer : public InputSource {
 public:
  // finger_ must stay declared before driver_, because members are initialised in declaration
  // order and the driver is built from *finger_. The callback captures this, so the player must
  // stay where it was built.
  CareerPlayer(World& w, const CareerOptions& o, CareerReport& report)
      : world_(&w),
        finger_(MakePlayer(o.player, o.seed)),
        driver_(*finger_, [this](const RaceResult& r) { OnResult(r); }),
        report_(&report) {
    driver_.watchAds = o.watchAds;
  }

  // The driver goes last, so a result it reports from within its Poll finds this frame's purchase
  // and chest count already in current_.
  void Poll(World& w) override {
    GameManager* gm = GameManager::Instance(w);
    if (gm && gm->player) {
      // The counter is marked as seen only once the finish line exists and play has not begun, so
      // a preparation that is not ready yet is tried again next frame.
      if (gm->preparations != seenPreparations_ && gm->finishLine && !gm->onPlay) {
        seenPreparations_ = gm->preparations;
        StartShopping(*gm);
      }
      if (shopping_) Shop(w, *gm);
      if (IsShown(gm->chestMenu))
        if (auto* room = gm->chestMenu->GetComponent<ChestsScript>()) {
          int opened = 0;
          for (const auto& c : room->chests)
            if (auto* chest = c ? c->GetComponent<ChestScript>() : nullptr)
              opened += IsShown(c) && chest->rewardGived;
          // The count is taken afresh each frame, so the maximum is kept rather than a sum: polls
          // seeing 1, 2, 2, 3 open chests give 3, and hiding the chests later does not lower it.
          current_.chestsOpened = std::max(current_.chestsOpened, opened);
        }
    }
    driver_.Poll(w);
  }

  int completed() const { return driver_.completedRaces(); }

 private:
  void StartShopping(GameManager& gm) {
    current_ = CareerRace{};
    // Provisional; OnResult replaces it with the driver's own number.
    current_.race = driver_.completedRaces() + 1;
    current_.coinsBefore = gm.coinCount;
    shopping_ = true;
    pressed_ = nullptr;
    pressedAt_ = 0;
  }

  // Picks the cheapest upgrade below its top that the balance covers (speed on a tie) and
  // presses its buy button; with videos, an upgrade it cannot afford is taken for a video.
  void Shop(World& w, GameManager& gm) {
    UpgradesMenu* menu = gm.upgradesMenu.get();
    SettingsStore& prefs = Prefs(w);
    int speed = progress::SpeedLevel(prefs), growth = progress::ScalingLevel(prefs);
    // Second stage, entered on the frames after a tap: the stored levels are compared with those
    // saved before it to learn whether the purchase went through.
    if (pressed_) {
      // The press lands within the frame; look once the menu has recomputed.
      bool landed = speed != speedBefore_ || growth != growthBefore_;
      if (landed) {
        // The whole drop in balance since shopping began: 300 coins before and 200 now give 100.
        current_.spent = current_.coinsBefore - gm.coinCount;
        current_.bought = speed != speedBefore_ ? "speed" : "growth";
        if (pressedFree_) current_.bought += "-video";
      }
      // Without a level change the wait ends after a quarter second of game time, and the race is
      // recorded with nothing bought.
      if (landed || w.time().time - pressedAt_ > 0.25) shopping_ = false;
      if (!shopping_) Record(speed, growth);
      return;
    }
    if (gm.onPlay) {  // the race began before the menu showed: nothing bought
      shopping_ = false;
      Record(speed, growth);
      return;
    }
    // shopping_ stays true, so the menu is looked for again next frame.
    if (!menu || !menu->gameObject().activeInHierarchy()) return;
    // Prices grow with the current level: going from level 3 to 4 costs three times
    // kPricePerLevel.
    const int speedPrice = speed * UpgradesMenu::kPricePerLevel;
    const int growthPrice = growth * UpgradesMenu::kPricePerLevel;
    const bool speedOpen = speed < UpgradesMenu::kMaxSpeedLevel;
    const bool growthOpen = growth < UpgradesMenu::kMaxScalingLevel;
    Ref<GameObject> button;
    // With speed at 4, growth at 2 and coins for either, this test fails because growth is
    // cheaper, and the next branch takes growth. At equal levels speed is taken.
    if (speedOpen && gm.coinCount >= speedPrice &&
        (!growthOpen || speedPrice <= growthPrice || gm.coinCount < growthPrice))
      button = menu->speedUpgradeButton;
    else if (growthOpen && gm.coinCount >= growthPrice)
      button = menu->scalingSpeedUpgradeButton;
    else if (driver_.watchAds) {
      // An offer met: the free button of the cheaper upgrade still open, if one is shown.
      bool speedFirst = speedOpen && (!growthOpen || speedPrice <= growthPrice);
      Ref<GameObject> first =
          speedFirst ? menu->freeSpeedUpgradeButton : menu->freeScalingSpeedUpgradeButton;
      Ref<GameObject> second =
          speedFirst ? menu->freeScalingSpeedUpgradeButton : menu->freeSpeedUpgradeButton;
      // Only a free button on top: one lying under its buy button would take the tap for coins.
      auto onTop = [&](const Ref<GameObject>& b) { return IsShown(b) && Reachable(w, *b); };
      button = onTop(first) ? first : onTop(second) ? second : Ref<GameObject>();
    }
    // button is empty when nothing can be bought, so this test must come before it is
    // dereferenced.
    if (!IsShown(button)) {
      shopping_ = false;
      Record(speed, growth);
      return;
    }
    // Shopping stays open, and the next frame chooses again from the current balance.
    if (const auto* b = button->GetComponent<UiButton>(); b && b->fresh()) return;  // not yet
    // Saved before the tap, since the later check needs the levels from before the purchase.
    speedBefore_ = speed;
    growthBefore_ = growth;
    pressed_ = button;
    pressedFree_ =
        button == menu->freeSpeedUpgradeButton || button == menu->freeScalingSpeedUpgradeButton;
    pressedAt_ = w.time().time;
    TapElement(w, *button);
  }

  void Record(int speed, int growth) {
    current_.speedLevel = speed;
    current_.growthLevel = growth;
  }

  // Completes the record and appends a copy. current_ is not cleared here; StartShopping does that
  // at the next preparation.
  void OnResult(const RaceResult& r) {
    World& w = *world_;
    GameManager* gm = GameManager::Instance(w);
    // Shopping that never closed has recorded no levels yet, so they are read now.
    if (shopping_) Record(progress::SpeedLevel(Prefs(w)), progress::ScalingLevel(Prefs(w)));
    shopping_ = false;
    current_.race = r.race;
    current_.levelIndex = r.levelIndex;
    current_.result = r.result;
    current_.place = r.place;
    current_.coinsAfter = gm ? gm->coinCount : 0;
    current_.keys = gm ? gm->keyCount : 0;
    current_.reachedLevel = progress::ReachedLevel(Prefs(w));
    current_.skinsOwned = SkinsOwned(w);
    current_.skinProgression = Prefs(w).GetInt(keys::SkinProgression, 0);
    report_->perRace.push_back(current_);
  }

  World* world_;
  std::unique_ptr<RaceFinger> finger_;
  RaceDriver driver_;
  CareerReport* report_;
  CareerRace current_;
  int seenPreparations_ = 0;
  bool shopping_ = false;
  // Set means a tap is awaiting its effect; empty means a button is still to be chosen.
  Ref<GameObject> pressed_;
  bool pressedFree_ = false;
  double pressedAt_ = 0;
  int speedBefore_ = 1, growthBefore_ = 1;
};

}  // namespace

CareerReport RunCareer(const CareerOptions& o) {
  if (!o.setUp) throw std::logic_error("RunCareer: CareerOptions::setUp is empty");
  auto start = std::chrono::steady_clock::now();
  CareerReport report;
  report.seed = o.seed;
  report.watchAds = o.watchAds;
  World w(WorldConfig{o.seed, false});
  w.log().SetCapture(false);
  o.setUp(w);
  CareerPlayer player(w, o, report);
  w.SetInputSource(&player);
  // Game seconds, not real ones: three races may take 20 plus three times kRaceSeconds before the
  // run is given up with an exception.
  const double limit = 20.0 + limits::kRaceSeconds * o.races;
  int reported = 0;
  while (player.completed() < o.races) {
    if (w.time().time > limit)
      throw std::runtime_error("career: " + std::to_string(o.races) +
                               " races did not finish within " + std::to_string(int(limit)) +
                               " s of game time");
    w.Frame(kFrame);
    // Called only when the count has changed, not on every frame.
    if (o.progress && player.completed() != reported)
      o.progress(reported = player.completed(), o.races);
  }
  // player is declared after w and so destroyed first; the world must not keep a pointer to it.
  w.SetInputSource(nullptr);
  report.races = static_cast<int>(report.perRace.size());
  report.simulatedSeconds = w.time().time;
  report.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return report;
}

CareerSummary Summarize(const CareerReport& r) {
  CareerSummary s;
  int wins = 0, blockWins = 0, blockRaces = 0;
  // Starting levels, so an upgrade bought before the first race counts as one.
  int speed = 1, growth = 1, bar = 0;
  for (const CareerRace& race : r.perRace) {
    // A won race that brings the stored bar back to 0 completed it.
    s.skinsOffered += race.result == "won" && race.skinProgression == 0 && bar == 5;
    // Updated after the test above, which needs the previous race's value: bars of 4, 5, 0 with
    // the last race won count one offer.
    bar = race.skinProgression;
    s.totalEarned += race.Earned();
    s.totalSpent += race.spent;
    if (race.speedLevel > speed) s.speedUpgradeRaces.push_back(race.race);
    if (race.growthLevel > growth) s.growthUpgradeRaces.push_back(race.race);
    speed = race.speedLevel;
    growth = race.growthLevel;
    // A negative value means not reached yet, so the first race at the top level is kept.
    if (s.speedMaxedAtRace < 0 && speed >= UpgradesMenu::kMaxSpeedLevel)
      s.speedMaxedAtRace = race.race;
    if (s.growthMaxedAtRace < 0 && growth >= UpgradesMenu::kMaxScalingLevel)
      s.growthMaxedAtRace = race.race;
    s.reachedLevel = std::max(s.reachedLevel, race.reachedLevel);
    bool won = race.result == "won";
    wins += won;
    blockWins += won;
    s.chestsOpened += race.chestsOpened;
    s.stuckRaces += race.result == "stuck";
    if (++blockRaces == CareerSummary::kBlock) {
      s.winRateByBlock.push_back(double(blockWins) / blockRaces);
      blockWins = blockRaces = 0;
    }
  }
  // The races left over form a shorter last block with its own divisor: 2 wins in 3 give 0.67.
  if (blockRaces > 0) s.winRateByBlock.push_back(double(blockWins) / blockRaces);
  // An empty report keeps the defaults, avoiding a division by zero and front() or back() on an
  // empty vector. At most one skin is subtracted below: 2 owned after the first race and 4 after
  // the last give 3, so one gained in the first race counts.
  if (!r.perRace.empty()) {
    double n = static_cast<double>(r.perRace.size());
    s.meanCoinsPerRace = s.totalEarned / n;
    s.winRate = wins / n;
    // The default skin is owned from the first race on.
    s.skinsUnlocked = r.perRace.back().skinsOwned - std::min(1, r.perRace.front().skinsOwned);
  }
  return s;
}

// One rate per race over the last `window` races, or over those so far while there are fewer. With
// a window of 3, won, lost, won, won gives 1, 0.5, 0.67, 0.67: the fourth race drops the first
// win. window must be at least 1.
std::vector<double> RollingWinRate(const CareerReport& r, int window) {
  std::vector<double> out;
  int wins = 0;
  for (size_t i = 0; i < r.perRace.size(); ++i) {
    wins += r.perRace[i].result == "won";
    if (i >= static_cast<size_t>(window)) wins -= r.perRace[i - window].result == "won";
    out.push_back(double(wins) / static_cast<double>(std::min<size_t>(i + 1, window)));
  }
  return out;
}

std::string ToJsonLine(const CareerReport& r) {
  CareerSummary s = Summarize(r);
  // A level never maxed is stored as a negative race number and written as null.
  auto raceOrNull = [](int race) { return race < 0 ? nlohmann::json() : nlohmann::json(race); };
  // The ordered type keeps keys in the order they are inserted here.
  nlohmann::ordered_json j;
  j["career"] = {{"races", r.races}, {"seed", r.seed}, {"watchAds", r.watchAds}};
  nlohmann::ordered_json sum;
  sum["meanCoinsPerRace"] = s.meanCoinsPerRace;
  sum["totalEarned"] = s.totalEarned;
  sum["totalSpent"] = s.totalSpent;
  sum["speedMaxedAtRace"] = raceOrNull(s.speedMaxedAtRace);
  sum["growthMaxedAtRace"] = raceOrNull(s.growthMaxedAtRace);
  sum["speedUpgradeRaces"] = s.speedUpgradeRaces;
  sum["growthUpgradeRaces"] = s.growthUpgradeRaces;
  sum["reachedLevel"] = s.reachedLevel;
  sum["winRate"] = s.winRate;
  sum["winRateByBlock"] = s.winRateByBlock;
  sum["blockSize"] = CareerSummary::kBlock;
  sum["chestsOpened"] = s.chestsOpened;
  sum["skinsOffered"] = s.skinsOffered;
  sum["skinsUnlocked"] = s.skinsUnlocked;
  sum["stuckRaces"] = s.stuckRaces;
  j["summary"] = sum;
  // Set explicitly so that a career without races writes [] rather than leaving the key out.
  j["races"] = nlohmann::json::array();
  for (const CareerRace& c : r.perRace) {
    nlohmann::ordered_json e;
    e["race"] = c.race;
    e["levelIndex"] = c.levelIndex;
    e["result"] = c.result;
    e["place"] = c.place;
    e["bought"] = c.bought;
    e["spent"] = c.spent;
    e["earned"] = c.Earned();
    e["coinsBefore"] = c.coinsBefore;
    e["coinsAfter"] = c.coinsAfter;
    e["speedLevel"] = c.speedLevel;
    e["growthLevel"] = c.growthLevel;
    e["reachedLevel"] = c.reachedLevel;
    e["keys"] = c.keys;
    e["chestsOpened"] = c.chestsOpened;
    e["skinsOwned"] = c.skinsOwned;
    e["skinProgression"] = c.skinProgression;
    j["races"].push_back(e);
  }
  j["simulatedSeconds"] = r.simulatedSeconds;
  // Taken from the real clock, so it can differ between runs with the same seed.
  j["wallSeconds"] = r.wallSeconds;
  // dump() without an indent puts the whole report on one line.
  return j.dump();
}

}  // namespace stilts
