// The skin progression popup: a card over a dimmed game with the six-step bar under a closed
// box; on the sixth step the box shakes open and reveals the drawn skin with its offer.
#include "content/presentation.h"
#include "content/scene/scene_parts.h"
#include "content/scene/skin_screens.h"
#include "platform/render.h"
#include "race/player_script.h"
#include "skins/skin_box_animation.h"
#include "skins/skin_manager.h"
#include "skins/skin_progression_popup_controller.h"

namespace stilts {

namespace {
constexpr Vec2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f}, kBottom{0.5f, 0};
constexpr Color kBoxBrown{0.62f, 0.36f, 0.16f, 1}, kBoxLid{0.78f, 0.48f, 0.2f, 1};
constexpr Color kGlow{1, 0.95f, 0.55f, 0.55f};

// Centred on its parent like the popup's other decorations. UiBuilder::Panel turns raycastTarget
// on, so it is switched off here to keep these shapes from taking clicks meant for the controls
// around them.
GameObject& Deco(UiBuilder& ui, const char* name, Transform& parent, Vec2 pos, Vec2 size,
                 Color color, float rounding = 4) {
  GameObject& o = ui.Panel(name, &parent, kCenter, pos, size, color);
  o.GetComponent<UiRect>()->raycastTarget = false;
  o.GetComponent<UiImage>()->rounding = rounding;
  return o;
}
}  // namespace

SkinProgressionPopupController& BuildSkinPopup(World& w, UiBuilder& ui, const BodyTuning& body) {
  (void)w;
  GameObject& popup =
      ui.Panel("SkinProgressionPopup", nullptr, kCenter, {}, {540, 960}, {0, 0, 0, 0.55f});
  popup.AddComponent<ScreenFit>().safeArea = false;  // the dim covers the whole screen
  // A tap on the dim is the popup's: nothing under it (the shop before a race) answers it.
  popup.GetComponent<UiRect>()->coversLowerLayers = true;
  Transform& root = popup.transform();
  GameObject& card = ui.Panel("SkinCard", &root, kCenter, {0, 20}, {460, 640}, UiStyle::kPanel);
  Transform& ct = card.transform();
  ui.Text("SkinPopupTitle", &ct, kTop, {0, -55}, {400, 60}, "NEW SKIN", 48, UiStyle::kGold);

  // Bar group: the closed box waiting above the bar and its percentage.
  GameObject& barGroup = ui.Element("ProgressGroup", &ct, kCenter, {0, 20}, {420, 360});
  Transform& bg = barGroup.transform();
  GameObject& closedBox = ui.Element("Box", &bg, kCenter, {0, 70}, {160, 150});
  Deco(ui, "BoxBody", closedBox.transform(), {0, -15}, {140, 100}, kBoxBrown);
  Deco(ui, "BoxLid", closedBox.transform(), {0, 42}, {160, 34}, kBoxLid);
  Deco(ui, "BoxRibbon", closedBox.transform(), {0, 0}, {24, 150}, UiStyle::kRed, 2);
  Deco(ui, "BarBack", bg, {0, -80}, {380, 38}, {1, 1, 1, 0.18f}, 12);
  GameObject& fill = Deco(ui, "ProgressFill", bg, {0, -80}, {380, 38}, UiStyle::kGreen, 12);
  fill.GetComponent<UiImage>()->fillAmount = 0;
  UiText& percentage = ui.Text("Percentage", &bg, kCenter, {0, -130}, {200, 44}, "0%", 36);

  // The opened box, shown by the box-opening animation.
  GameObject& opened = ui.Element("BoxOpened", &ct, kCenter, {0, 90}, {240, 220});
  Deco(ui, "Glow", opened.transform(), {0, 10}, {230, 230}, kGlow, 115);
  Deco(ui, "OpenBody", opened.transform(), {0, -60}, {140, 90}, kBoxBrown);
  Deco(ui, "OpenLid", opened.transform(), {-70, 60}, {160, 30}, kBoxLid)
      .transform()
      .SetLocalEulerAngles({0, 0, 35});

  // Reveal group: the drawn skin's icon and name.
  GameObject& reveal = ui.Element("RevealGroup", &ct, kCenter, {0, 60}, {420, 300});
  GameObject& icon = BuildSkinIcon(w, ui, body, &reveal.transform(), kCenter, {0, 40}, 180);
  UiText& name = ui.Text("UnlockedSkinName", &reveal.transform(), kCenter, {0, -85}, {400, 50}, "",
                         40, UiStyle::kGold);

  GameObject& claim = ui.Button("ClaimSkinButton", &ct, kBottom, {0, 150}, {320, 72},
                                "CLAIM (VIDEO)", UiStyle::kPurple);
  GameObject& noThanks =
      ui.Button("SkinNoThanks", &ct, kBottom, {0, 60}, {220, 72}, "no thanks", UiStyle::kPanel);
  GameObject& next =
      ui.Button("SkinNextButton", &ct, kBottom, {0, 150}, {300, 72}, "CONTINUE", UiStyle::kGreen);

  Animator& animator = popup.AddComponent<Animator>();
  SkinProgressionPopupController& controller =
      popup.AddComponentWith<SkinProgressionPopupController>(
          [&](SkinProgressionPopupController& p) {
            p.progressBar = fill.GetComponent<UiImage>();
            p.animator = animator;
            p.boxOpenedImage = opened;
            p.unlockedWheelImage = icon.GetComponent<UiImage>();
            p.claimButton = claim;
            p.noThanksButton = noThanks;
            p.nextButton = next;
            p.percentageText = percentage;
            p.unlockedSkinName = name;
          });
  popup.AddComponentWith<SkinBoxAnimation>([&](SkinBoxAnimation& a) {
    a.animator = animator;
    a.closedBox = closedBox;
    a.boxOpenedImage = opened;
    a.popup = controller;
  });
  RaiseLayer(popup, 2);
  popup.SetActive(false);
  return controller;
}

// The screens come first: BuildSkinScreens stores the popup in the SkinManager, which is where the
// lookup below finds it. The HUD root, the camera and the player are dereferenced here, so they
// must have been built already.
void BuildSkins(SceneParts& s) {
  BuildSkinScreens(s.w, s.ui, s.tuning.body, *s.hud.root, *s.camera);
  // After the skin progression popup the end of race goes on.
  if (SkinProgressionPopupController* popup =
          SkinManager::Instance(s.w).SkinProgressionPopupController.get())
    popup->whenDone = Bind(*s.player, "ActivateInvoke");
}

}  // namespace stilts
