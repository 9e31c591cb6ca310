/*
 * Turns the tuning's level file names into level templates, then creates the race manager and
 * hands it those templates with the HUD, gauge and end menu parts. BuildLevels must run first, and
 * so must the builders of those parts, because the manager takes them as they stand at that
 * moment. Later builders rely on the manager and race pointers stored here.
 */
#include "content/bot_names.h"
#include "content/level.h"
#include "content/presenters.h"
#include "content/scene/scene_parts.h"
#include "data/level_data.h"
#include "race/game_manager.h"

namespace stilts {

void BuildLevels(SceneParts& s) {
  for (const auto& f : s.tuning.levels)
    s.levels.push_back(MakeLevelTemplate(SharedLevelData(s.assetDir + "/" + f)));
  for (const auto& f : s.tuning.alternativeLevels)
    s.alternativeLevels.push_back(MakeLevelTemplate(SharedLevelData(s.assetDir + "/" + f)));
}

// The chest room and upgrades menu find the race manager by tag when they are created.
void BuildRaceManager(SceneParts& s) {
  GameObject& object = s.w.CreateObject("GameManager");
  object.SetTag("GameManager");
  s.gm = &object.AddComponentWith<GameManager>([&](GameManager& g) {
    g.levels = s.levels;
    g.alternativeLevels = s.alternativeLevels;
    // The ids are pushed in the same order as the templates, so index i names the same level in
    // both lists.
    for (const auto& f : s.tuning.levels) g.levelFiles.push_back(LevelFileId(f));
    for (const auto& f : s.tuning.alternativeLevels)
      g.alternativeLevelFiles.push_back(LevelFileId(f));
    g.coinCountText = s.hud.coinText;
    g.levelNumberText = s.hud.levelText;
    g.keyImages = s.hud.keyImages;
    g.exitRaceButton = s.hud.exitButton;
    g.coinRewardButton = s.hud.coinRewardButton;
    g.ranks = s.hud.ranks;
    g.rankTexts = s.hud.rankTexts;
    g.reachedPoints = s.hud.reachedPoints;
    g.pointer = s.gauge.pointer;
    // The perfect text is dereferenced without a check, so the gauge must already be built.
    g.perfectText = &s.gauge.perfectText->gameObject();
    g.endLevelMenu = s.endMenu.root;
    g.success = s.endMenu.success;
    g.fail = s.endMenu.fail;
    g.finishRankings = s.endMenu.finishRankings;
    g.nextLevelButton = s.endMenu.nextButton;
    g.chestMenuButton = s.endMenu.chestButton;
    g.skipNextLevelButton = s.endMenu.skipButton;
    g.raceAgainButton = s.endMenu.againButton;
    g.namePool = BotNamePool();
  });
  // The race belongs to the manager; this is only a shortcut to it and must not outlive it.
  s.race = &s.gm->race();
  PresentWallet(*s.gm);
  PresentRaceMenus(*s.gm);
}

}  // namespace stilts
