// A fresh game per test: memory store, local SDKs, the real scenes and data, booted into
// "SampleScene" with its first race prepared.
#pragma once

#include <gtest/gtest.h>

#include "app/composition.h"
#include "bots/bot_ai.h"
#include "content/game.h"
#include "core/saved_progress.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/store_review.h"
#include "progression/upgrades_menu.h"
#include "race/finish_line.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "sdk/event_log.h"

namespace stilts {

constexpr float kFrame = 1.0f / 60.0f;

/// Counts how often the race manager asks, and lets every prompt through.
class CountingStoreReview : public StoreReview {
 public:
  int asked = 0, shown = 0;
  bool CanRequestReview() override {
    ++asked;
    return true;
  }
  void RequestReview() override { ++shown; }
};

class RaceFixture : public ::testing::Test {
 protected:
  World w{WorldConfig{7, false}};
  CountingStoreReview* review = nullptr;

  /// Boots into the game scene; `beforeScene` may seed the store first.
  void Boot(const std::function<void(SettingsStore&)>& seed = {}) {
    GameConfig config;
    config.seed = 7;
    SetUpGame(w, config);
    auto r = std::make_unique<CountingStoreReview>();
    review = r.get();
    w.SetService<StoreReview>(std::move(r));
    if (seed) seed(Prefs(w));
    for (int i = 0; i < 600 && !GameManager::Instance(w); ++i) w.Frame(kFrame);
    ASSERT_NE(GameManager::Instance(w), nullptr) << "SampleScene never loaded";
    ASSERT_EQ(w.activeScene(), "SampleScene");
    w.Frame(kFrame);  // first ticks: the first preparation and the level's finish line
    w.Frame(kFrame);
  }

  GameManager& gm() { return *GameManager::Instance(w); }
  PlayerScript& player() { return *gm().player->GetComponent<PlayerScript>(); }
  BotAI& bot(int i) { return *gm().bots[i]->GetComponent<BotAI>(); }

  /// Events the game analytics received with this status ("start", "complete", "fail").
  std::vector<std::string> Progressions(const std::string& status) {
    std::vector<std::string> out;
    for (const auto& e : w.Service<EventLog>()->Events())
      if (e.value("event", "") == "progression" && e["parameters"].value("status", "") == status)
        out.push_back(e["parameters"].value("progression", ""));
    return out;
  }

  /// Prepares the next race the way the end-of-race menu does and waits for it.
  void NextRace() {
    int before = gm().preparations;
    gm().Restart();
    for (int i = 0; i < 60 && gm().preparations == before; ++i) w.Frame(kFrame);
    w.Frame(kFrame);
    w.Frame(kFrame);
  }

  /// A player's tap: it lands once the button under the finger has been on screen a moment.
  void Touch(Vec2 p) {
    for (UiButton* b = w.ui().ButtonAt(p); b && b->fresh(); b = w.ui().ButtonAt(p)) w.Frame(kFrame);
    w.input().Press(p);
    w.input().Release(p);
  }
  /// A tap on the game world, clear of every menu.
  void TapWorld() { Touch({270, 560}); }

  static Vec2 CenterOf(GameObject& o) {
    Rect r = o.GetComponent<UiRect>()->CanvasRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
};

}  // namespace stilts
