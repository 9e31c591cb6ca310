#include <stdexcept>

#include "content/scene/scene_parts.h"
#include "platform/render.h"
#include "progression/chests.h"
#include "race/game_manager.h"

namespace stilts {

using namespace layout;

namespace {

GameObject& BuildChest(SceneParts& s, Transform& room, int i) {
  float x = -150.0f + 150.0f * static_cast<float>(i % 3);
  float y = 170.0f - 150.0f * static_cast<float>(i / 3);
  GameObject& chest = s.ui.Button("Chest" + std::to_string(i), &room, kCenter, {x, y}, {120, 110},
                                  "", UiStyle::kOrange);
  UiText& reward =
      s.ui.Text("Reward", &chest.transform(), kCenter, {0, 0}, {110, 40}, "", 30, UiStyle::kGold);
  auto& anim = chest.AddComponent<Animation>();
  anim.clips.push_back({"ChestClosed", 0.2f, {0.8f, 0.8f, 1}, {1, 1, 1}, {}, 0, false, false});
  anim.clips.push_back({"RewardFromChest", 0.4f, {1.2f, 1.2f, 1}, {1, 1, 1}, {}, 0, false, false});
  ChestScript& script =
      chest.AddComponentWith<ChestScript>([&](ChestScript& c) { c.rewardText = &reward; });
  OnClick(chest, Bind(script, "GetRewardFromChest"));
  return chest;
}

}  // namespace

void BuildChestRoom(SceneParts& s) {
  UiBuilder& ui = s.ui;
  GameObject& chestRoom = ui.Panel("ChestMenu", nullptr, kCenter, {}, {500, 700}, UiStyle::kPanel);
  Transform& cr = chestRoom.transform();
  ui.Text("ChestTitle", &cr, kTop, {0, -50}, {400, 50}, "PICK A CHEST", 40, UiStyle::kGold);
  std::vector<Ref<GameObject>> chests;
  chests.reserve(9);
  for (int i = 0; i < 9; ++i) chests.push_back(BuildChest(s, cr, i));
  ChestRoomParts& p = s.chestRoom;
  p.offerButton = &ui.Button("CloseChestMenu", &cr, kBottom, {0, 152}, {320, 72}, "+3 KEYS (VIDEO)",
                             UiStyle::kPurple);
  p.leaveButton =
      &ui.Button("ChestNextButton", &cr, kBottom, {0, 60}, {300, 72}, "CONTINUE", UiStyle::kGreen);
  p.noThanks =
      &ui.Button("ChestNoThanks", &cr, kBottom, {0, 60}, {220, 72}, "no thanks", UiStyle::kPanel);
  chestRoom.SetActive(false);
  ChestsScript& room =
      chestRoom.AddComponentWith<ChestsScript>([&](ChestsScript& c) { c.chests = chests; });
  std::string why;
  if (!room.IsValid(&why)) throw std::logic_error("SampleScene: " + why);
  s.gm->chestMenu = chestRoom;
  s.gm->closeChestMenu = p.offerButton;
  s.gm->chestNextButton = p.leaveButton;
  s.gm->chestNoThanks = p.noThanks;
}

}  // namespace stilts
