/*
 * Assembles the four racers of the scene: a body on a start mark, floating labels tied to that
 * body, then a script holding pointers to both. BuildRacers runs the player first and the bots
 * after it, and each step appends to the shared lists in SceneParts, so the player leads the racer
 * lists. The HUD, the coin popup and the race manager must already be built, because the player's
 * script takes its references from them and both builders write through s.gm.
 */
#include <type_traits>

#include "bots/bot_ai.h"
#include "content/player_marker.h"
#include "content/racer.h"
#include "content/scene/scene_parts.h"
#include "content/world_label.h"
#include "platform/render.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "skins/skin_controller.h"

namespace stilts {

namespace {

// The player's own marks: white, which no skin's body and no obstacle wears.
constexpr Color kYou = Color::White();
// Dark, because this text sits on the white pill.
constexpr Color kYouText{0.1f, 0.12f, 0.19f, 1};

// The tuning both racer kinds share (their fields carry the same names).
template <class Racer>
void ApplyTuning(Racer& r, const RacerTuning& t) {
  r.maxSize = t.maxSize;
  r.minSize = t.minSize;
  r.size = t.size;
  r.scaleDownSpeed = t.scaleDownSpeed;
  r.acceleration = t.acceleration;
  r.force = t.force;
  r.maxSizeMesh = t.maxSizeMesh;
  r.minSizeMesh = t.minSizeMesh;
  // The mesh starts at its smallest, whatever starting size the tuning gives.
  r.meshSize = t.minSizeMesh;
  // Decided at compile time, so a racer type without booster fields still compiles with this
  // template.
  if constexpr (std::is_same_v<Racer, PlayerScript>) {
    r.boosterTorqueMultiplier = t.boosterTorqueMultiplier;
    r.boosterForceMultiplier = t.boosterForceMultiplier;
    r.boosterMaxSpeedMultiplier = t.boosterMaxSpeedMultiplier;
  }
}

UiText& Label(UiBuilder& ui, const std::string& name, GameObject& target, Vec3 offset,
              float fontSize, Color color) {
  // Parentless and parked far off at -1000, -1000, with the WorldLabel below holding the racer and
  // the offset it is to be shown at.
  UiText& text = ui.Text(name, nullptr, {0, 0}, {-1000, -1000}, {160, 30}, "", fontSize, color);
  text.gameObject().GetComponent<UiRect>()->layer = -1;  // under the HUD and every menu
  text.gameObject().AddComponentWith<WorldLabel>([&](WorldLabel& l) {
    l.target = &target;
    l.offset = offset;
  });
  return text;
}

void BuildPlayer(SceneParts& s) {
  const Tuning& t = s.tuning;
  RacerParts p = BuildRacerBody(s.w, "Player", "Player", t.startMarks[0], t.body);
  UiText& playerRank = Label(s.ui, "PlayerRank", *p.root, {0, 3.2f, 0}, 30, UiStyle::kGold);
  s.labels.push_back({&playerRank, p.root, true});
  // A bot may wear the player's skin: the player's racer alone carries "YOU" and a ring.
  UiText& you = Label(s.ui, "YouMarker", *p.root, {0, 4.3f, 0}, 26, kYouText);
  you.text = "YOU";
  // The pill is an image on the text's own object, so the two share one rectangle and one layer.
  auto& pill = you.gameObject().AddComponent<UiImage>();
  pill.color = kYou;
  s.labels.push_back({&you, p.root, true});
  // The ring is a separate object, not a child of the racer; it starts on the same mark and gets
  // the racer through PlayerRing.
  GameObject& ring = s.w.CreateObject("PlayerRing");
  ring.transform().SetPosition(t.startMarks[0]);
  ring.transform().SetLocalScale({2.6f, 1, 2.6f});
  ring.AddComponent<MeshFilter>().mesh = {"ring"};
  auto& look = ring.AddComponent<MeshRenderer>();
  look.materials = {Material{"PlayerRing", kYou, ""}};
  look.castShadows = false;
  ring.AddComponentWith<PlayerRing>([&](PlayerRing& r) { r.racer = p.root; });
  s.player = &p.root->AddComponentWith<PlayerScript>([&](PlayerScript& ps) {
    ApplyTuning(ps, t.player);
    ps.legsMainObject = p.legs;
    ps.legsMeshContainerObject = p.legsMesh;
    ps.skinController = p.skin;
    ps.playerNameField = s.hud.nameField;
    ps.ratingIndexText = &playerRank;
    ps.coinReward = s.coinPopup.root;
    ps.coinRewardCountText = s.coinPopup.multiplier;
    ps.coinRewardCoinsText = s.coinPopup.coins;
    ps.placeBanner = s.hud.placeBanner;
    ps.coinValue = t.coinValue;
  });
  s.gm->player = p.root;
  s.gm->gamers.push_back(p.root);
  s.racers.push_back(p.root);
}

void BuildBot(SceneParts& s, int i) {
  const Tuning& t = s.tuning;
  std::string n = std::to_string(i + 1);
  // Mark 0 is the player's, so bot index 0 is named Bot1, stands on mark 1 and takes tuning entry
  // 0.
  RacerParts b = BuildRacerBody(s.w, "Bot" + n, "Bot", t.startMarks[i + 1], t.body);
  UiText& rank = Label(s.ui, "BotRank" + n, *b.root, {0, 3.2f, 0}, 26, Color::White());
  UiText& name = Label(s.ui, "BotName" + n, *b.root, {0, 2.4f, 0}, 20, {0.9f, 0.95f, 1, 1});
  s.labels.push_back({&rank, b.root, false});
  s.labels.push_back({&name, b.root, false});
  b.root->AddComponentWith<BotAI>([&](BotAI& bot) {
    ApplyTuning(bot, t.bots[i]);
    bot.legsMainObject = b.legs;
    bot.legsMeshContainerObject = b.legsMesh;
    bot.skinController = b.skin;
    bot.ratingIndexText = &rank;
    bot.nameText = &name;
  });
  s.gm->bots.push_back(b.root);
  s.gm->gamers.push_back(b.root);
  s.racers.push_back(b.root);
}

}  // namespace

void BuildRacers(SceneParts& s) {
  // Labels already in the list keep their layer: with 10 there, only entries 10 to 17 are set
  // below.
  size_t first = s.labels.size();
  BuildPlayer(s);
  // Three bots need at least four start marks and three bot tunings.
  for (int i = 0; i < 3; ++i) BuildBot(s, i);
  // The player's label is drawn over the bots'.
  for (size_t i = first; i < s.labels.size(); ++i)
    if (auto* rect = s.labels[i].text->gameObject().GetComponent<UiRect>())
      rect->layer = s.labels[i].player ? -1 : -2;
}

}  // namespace stilts
