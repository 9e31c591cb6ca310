/*
 * Builds the hidden chest room, nine chests in a grid with the buttons below them, and hands it to
 * the race manager, which must already exist. Each chest pairs a ChestScript, which holds the
 * reward text and answers the click, with a ChestLook, which is given the parts to animate.
 * OpenChestRoom later brings the room up from code: it is meant to be called repeatedly, and
 * returns false until the room is showing and its last chest is active.
 */
#include <stdexcept>

#include "content/chest_look.h"
#include "content/game.h"
#include "content/scene/scene_parts.h"
#include "platform/render.h"
#include "progression/chests.h"
#include "progression/upgrades_menu.h"
#include "race/game_manager.h"
#include "race/player_script.h"

namespace stilts {

using namespace layout;

namespace {

constexpr Color kWood{0.55f, 0.31f, 0.14f, 1}, kDarkWood{0.4f, 0.22f, 0.09f, 1};
constexpr Color kBrass{0.95f, 0.74f, 0.22f, 1}, kPlate{0.07f, 0.08f, 0.13f, 0.94f};

GameObject& Decoration(UiBuilder& ui, const std::string& name, Transform& parent, Vec2 anchor,
                       Vec2 pos, Vec2 size, Color color, float rounding) {
  GameObject& o = ui.Panel(name, &parent, anchor, pos, size, color);
  o.GetComponent<UiRect>()->raycastTarget = false;  // the chest itself takes the tap
  o.GetComponent<UiImage>()->rounding = rounding;
  return o;
}

// Places chest i in rows of three, left to right and top to bottom, with 150 units between
// centres. Chest 5 has column 5 % 3 = 2 and row 5 / 3 = 1, so it lands at x = -150 + 300 = 150 and
// y = 200 - 150 = 50.
GameObject& BuildChest(SceneParts& s, Transform& room, int i) {
  float x = -150.0f + 150.0f * static_cast<float>(i % 3);
  float y = 200.0f - 150.0f * static_cast<float>(i / 3);
  UiBuilder& ui = s.ui;
  GameObject& chest =
      ui.Button("Chest" + std::to_string(i), &room, kCenter, {x, y}, {120, 110}, "", kWood);
  Transform& ct = chest.transform();
  GameObject& lid = Decoration(ui, "ChestLid", ct, kTop, {0, -20}, {128, 40}, kDarkWood, 10);
  // The edge and the lid straps are children of the lid, not of the chest, so they move with it
  // when the lid moves.
  Decoration(ui, "ChestLidEdge", lid.transform(), kBottom, {0, 2}, {128, 5}, kBrass, 0);
  for (float side : {-1.0f, 1.0f}) {
    Decoration(ui, "ChestStrap", ct, kCenter, {side * 38, -12}, {12, 64}, kBrass, 2);
    Decoration(ui, "ChestLidStrap", lid.transform(), kCenter, {side * 38, 0}, {12, 40}, kBrass, 2);
  }
  GameObject& lock = Decoration(ui, "ChestLock", ct, kCenter, {0, 14}, {28, 32}, kBrass, 5);
  Decoration(ui, "ChestKeyhole", lock.transform(), kCenter, {0, -2}, {6, 12}, kDarkWood, 3);
  // What the chest paid, white on a dark plate: readable over the wood and the gold alike.
  GameObject& plate = Decoration(ui, "RewardPlate", ct, kCenter, {0, -8}, {104, 48}, kPlate, 10);
  UiText& reward =
      ui.Text("Reward", &plate.transform(), kCenter, {}, {100, 44}, "", 32, Color::White());
  // The reward text is a child of the plate, so hiding the plate hides both until there is
  // something to show.
  plate.SetActive(false);
  auto& anim = chest.AddComponent<Animation>();
  anim.clips.push_back({"ChestClosed", 0.2f, {0.8f, 0.8f, 1}, {1, 1, 1}, {}, 0, false, false});
  anim.clips.push_back({"RewardFromChest", 0.4f, {1.2f, 1.2f, 1}, {1, 1, 1}, {}, 0, false, false});
  ChestScript& script =
      chest.AddComponentWith<ChestScript>([&](ChestScript& c) { c.rewardText = &reward; });
  OnClick(chest, Bind(script, "GetRewardFromChest"));
  chest.AddComponentWith<ChestLook>([&](ChestLook& look) {
    look.chest = &script;
    look.lid = lid;
    look.lock = lock;
    look.plate = plate;
  });
  return chest;
}

}  // namespace

void BuildChestRoom(SceneParts& s) {
  UiBuilder& ui = s.ui;
  GameObject& chestRoom = ui.Panel("ChestMenu", nullptr, kCenter, {}, {500, 760}, UiStyle::kPanel);
  Transform& cr = chestRoom.transform();
  ui.Text("ChestTitle", &cr, kTop, {0, -50}, {400, 50}, "PICK A CHEST", 40, UiStyle::kGold);
  std::vector<Ref<GameObject>> chests;
  chests.reserve(9);
  for (int i = 0; i < 9; ++i) chests.push_back(BuildChest(s, cr, i));
  ChestRoomParts& p = s.chestRoom;
  p.offerButton = &ui.Button("CloseChestMenu", &cr, kBottom, {0, 152}, {320, 72}, "+3 KEYS (VIDEO)",
                             UiStyle::kPurple);
  // This button and the "no thanks" one below share the same spot, so showing both at once would
  // draw one over the other.
  p.leaveButton =
      &ui.Button("ChestNextButton", &cr, kBottom, {0, 60}, {300, 72}, "CONTINUE", UiStyle::kGreen);
  p.noThanks =
      &ui.Button("ChestNoThanks", &cr, kBottom, {0, 60}, {220, 72}, "no thanks", UiStyle::kPanel);
  chestRoom.SetActive(false);
  ChestsScript& room =
      chestRoom.AddComponentWith<ChestsScript>([&](ChestsScript& c) { c.chests = chests; });
  std::string why;
  // A wiring mistake stops the scene here with the reason in the message, before the race manager
  // is given the room.
  if (!room.IsValid(&why)) throw std::logic_error("SampleScene: " + why);
  s.gm->chestMenu = chestRoom;
  s.gm->closeChestMenu = p.offerButton;
  s.gm->chestNextButton = p.leaveButton;
  s.gm->chestNoThanks = p.noThanks;
}

}  // namespace stilts

namespace stilts {

// Returns false while there is still something to wait for: no manager, room or finish line, a
// race in play, the room just opened by this call, or chests still coming out. Stop calling at the
// first true, since another call with a key left would click the first chest again.
bool OpenChestRoom(World& w) {
  GameManager* gm = GameManager::Instance(w);
  if (!gm || !gm->chestMenu || !gm->finishLine || gm->onPlay) return false;
  if (!gm->chestMenu->activeSelf()) {
    // As after a race: the start screen's shop, gauge and name field are away.
    if (gm->upgradesMenu) gm->upgradesMenu->gameObject().SetActive(false);
    if (gm->pointer) gm->pointer->SetActive(false);
    if (gm->_playerScript && gm->_playerScript->playerNameField)
      gm->_playerScript->playerNameField->gameObject().SetActive(false);
    gm->ActivateChestMenu();
    return false;
  }
  auto* room = gm->chestMenu->GetComponent<ChestsScript>();
  // With no ChestsScript there are no chests to wait for, so the caller is told to stop.
  if (!room) return true;
  // Once every chest is out, the first one is opened with a saved key, as a tap would.
  GameObject* last = room->chests.back().get();
  if (!last || !last->activeSelf()) return false;
  // Without a saved key nothing is clicked, but the result is still true because the room is fully
  // laid out.
  if (GameObject* first = room->chests.front().get())
    if (auto* button = first->GetComponent<UiButton>(); button && gm->keyCount > 0) button->Click();
  return true;
}

}  // namespace stilts
