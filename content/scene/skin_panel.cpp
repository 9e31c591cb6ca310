// The skin panel: a title bar with the close control, a grid of skin buttons at the bottom, and
// between them, in the game view, the preview racer in front of the camera.
#include <stdexcept>

#include "content/presentation.h"
#include "content/scene/skin_screens.h"
#include "core/saved_progress.h"
#include "core/scene_refs.h"
#include "platform/render.h"
#include "race/race_state.h"
#include "skins/skin_controller.h"
#include "skins/skin_icon.h"
#include "skins/skin_manager.h"
#include "skins/skin_panel.h"
#include "skins/skin_progression_popup_controller.h"

namespace stilts {

namespace {

constexpr Vec2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f}, kBottom{0.5f, 0}, kTopRight{1, 1},
    kTopLeft{0, 1};
constexpr int kColumns = 5;
constexpr Color kOpaquePanel{0.08f, 0.1f, 0.16f, 0.97f};
constexpr Vec2 kButtonSize{96, 176};

GameObject& Part(UiBuilder& ui, const char* name, Transform& parent, Vec2 pos, Vec2 size) {
  GameObject& o = ui.Panel(name, &parent, kCenter, pos, size, Color::White());
  o.GetComponent<UiRect>()->raycastTarget = false;
  o.GetComponent<UiImage>()->rounding = 2;
  return o;
}

// The racer's look without its body: the parts a SkinController dresses, at `scale` of the
// racer's size, under `parent`.
SkinController& BuildRacerModel(World& w, GameObject& root, const BodyTuning& b) {
  auto visual = [&](const char* name, Transform& parent, Vec3 pos, Vec3 size,
                    Color color) -> GameObject& {
    GameObject& o = w.CreateObject(name, &parent);
    o.transform().SetLocalPosition(pos);
    o.transform().SetLocalScale(size);
    o.AddComponent<MeshFilter>().mesh = {"box"};
    auto& r = o.AddComponent<MeshRenderer>();
    r.materials = {Material{name, color, ""}};
    r.castShadows = false;
    return o;
  };
  const float r = b.legReach, t = b.legThickness;
  const Color kBody{0.95f, 0.95f, 0.95f, 1}, kLeg{0.25f, 0.27f, 0.32f, 1};
  GameObject& center = visual("Center", root.transform(), {}, b.body, kBody);
  GameObject& legs = w.CreateObject("LegsMesh", &root.transform());
  GameObject& legV = visual("LegVertical", legs.transform(), {}, {t, 2 * r, t}, kLeg);
  GameObject& legH = visual("LegHorizontal", legs.transform(), {}, {t, t, 2 * r}, kLeg);
  const Vec3 footY{b.foot.x, b.foot.y, b.foot.z}, footZ{b.foot.x, b.foot.z, b.foot.y};
  GameObject& top = visual("FootTop", legs.transform(), {0, r, 0}, footY, kBody);
  GameObject& bottom = visual("FootBottom", legs.transform(), {0, -r, 0}, footY, kBody);
  GameObject& front = visual("FootFront", legs.transform(), {0, 0, r}, footZ, kBody);
  GameObject& back = visual("FootBack", legs.transform(), {0, 0, -r}, footZ, kBody);
  return root.AddComponentWith<SkinController>([&](SkinController& s) {
    auto f = [](GameObject& o) { return o.GetComponent<MeshFilter>(); };
    auto m = [](GameObject& o) { return o.GetComponent<MeshRenderer>(); };
    s.center = f(center), s.centerRenderer = m(center);
    s.footTop = f(top), s.footTopRenderer = m(top);
    s.footBottom = f(bottom), s.footBottomRenderer = m(bottom);
    s.footFront = f(front), s.footFrontRenderer = m(front);
    s.footBack = f(back), s.footBackRenderer = m(back);
    s.legVertical = f(legV), s.legVerticalRenderer = m(legV);
    s.legHorizontal = f(legH), s.legHorizontalRenderer = m(legH);
  });
}

}  // namespace

void RaiseLayer(GameObject& root, int layer) {
  if (UiRect* r = root.GetComponent<UiRect>()) r->layer = layer;
  for (Transform* child : root.transform().children()) RaiseLayer(child->gameObject(), layer);
}

GameObject& BuildSkinIcon(World& w, UiBuilder& ui, const BodyTuning& body, Transform* parent,
                          Vec2 anchor, Vec2 pos, float size) {
  GameObject& icon =
      ui.Panel("SkinIcon", parent, anchor, pos, {size, size}, {0.36f, 0.4f, 0.5f, 1});
  icon.GetComponent<UiRect>()->raycastTarget = false;
  // The model stays inactive: the window pictures it for the icon, the game view never shows it.
  GameObject& model = w.CreateObject("SkinIconModel");
  model.SetActive(false);
  SkinController& dress = BuildRacerModel(w, model, body);
  GameObject& picture = Part(ui, "Model", icon.transform(), {}, {size, size});
  picture.AddComponentWith<UiModelView>([&](UiModelView& v) {
    v.model = model;
    v.turn = {18, -62, 0};  // the wheel of legs a little from the side, the body in front
  });
  SkinIcon& view = icon.AddComponent<SkinIcon>();
  view.model = dress;
  view.sceneLook = dress.CurrentLook();
  view.Paint(nullptr);
  return icon;
}

SkinPanelController& BuildSkinPanel(World& w, UiBuilder& ui, const BodyTuning& body,
                                    GameObject& mainCanvas, GameObject& camera) {
  // The preview rides in front of the camera, turned to show the face of its wheel of legs, in
  // the band of the game view that the panel leaves open.
  GameObject& mount = w.CreateObject("SkinPreviewMount", &camera.transform());
  mount.transform().SetLocalPosition({0, 2.1f, 12.0f});
  mount.transform().SetLocalEulerAngles({0, 90, 0});
  GameObject& preview = w.CreateObject("SkinPreview", &mount.transform());
  SkinController& previewSkin = BuildRacerModel(w, preview, body);
  SkinPlayerPreviewController& previewController =
      preview.AddComponentWith<SkinPlayerPreviewController>([&](SkinPlayerPreviewController& p) {
        p.skinController = previewSkin;
        p.legsMeshContainerObject = preview.transform().children()[1]->gameObject();
        p.maxSizeMesh = 1.3f;
        p.minSizeMesh = 0.6f;
        p.meshSize = p.minSizeMesh;
      });

  GameObject& panel = ui.Element("SkinPanel", nullptr, kCenter, {}, {540, 960});
  panel.AddComponent<ScreenFit>();  // the title bar and the buttons hang from a tall phone's edges
  Transform& pt = panel.transform();
  GameObject& top = ui.Panel("SkinPanelTop", &pt, kTop, {0, -95}, {540, 190}, kOpaquePanel);
  ui.Text("SkinPanelTitle", &top.transform(), kCenter, {-60, 10}, {300, 60}, "SKINS", 48,
          UiStyle::kGold);
  GameObject& close = ui.Button("CloseSkinPanel", &top.transform(), kTopRight, {-85, -95},
                                {140, 72}, "CLOSE", UiStyle::kRed);

  const auto& skins = SkinManager::Instance(w).GetAllSkins();
  const int count = static_cast<int>(skins.size());
  const int rows = (count + kColumns - 1) / kColumns;
  const float gridH = static_cast<float>(rows) * (kButtonSize.y + 12) + 30;
  GameObject& grid =
      ui.Panel("SkinButtons", &pt, kBottom, {0, gridH / 2 + 10}, {530, gridH}, kOpaquePanel);
  for (int i = 0; i < count; ++i) {
    const float x =
        (static_cast<float>(i % kColumns) - (kColumns - 1) / 2.0f) * (kButtonSize.x + 12);
    const float y =
        gridH / 2 - 15 - (kButtonSize.y + 12) * (static_cast<float>(i / kColumns) + 0.5f);
    GameObject& button = ui.Button("SkinButton" + std::to_string(i), &grid.transform(), kCenter,
                                   {x, y}, kButtonSize, "", UiStyle::kButton);
    Transform& bt = button.transform();
    GameObject& mark =
        ui.Panel("Worn", &bt, kCenter, {}, kButtonSize + Vec2{-6, -6}, UiStyle::kGold);
    mark.GetComponent<UiRect>()->raycastTarget = false;
    ui.Panel("Face", &bt, kCenter, {}, kButtonSize + Vec2{-14, -14}, UiStyle::kButton)
        .GetComponent<UiRect>()
        ->raycastTarget = false;
    GameObject& icon = BuildSkinIcon(w, ui, body, &bt, kTop, {0, -50}, 80);
    UiText& name = ui.Text("SkinName", &bt, kBottom, {0, 40}, {80, 30}, "", 18);
    GameObject& lock = ui.Panel("Lock", &bt, kCenter, {}, kButtonSize, {0.05f, 0.06f, 0.1f, 0.45f});
    lock.GetComponent<UiRect>()->raycastTarget = false;
    ui.Panel("Shackle", &lock.transform(), kTopRight, {-20, -16}, {18, 18}, {0.8f, 0.82f, 0.88f, 1})
        .GetComponent<UiImage>()
        ->rounding = 9;
    ui.Panel("Padlock", &lock.transform(), kTopRight, {-20, -28}, {26, 20}, UiStyle::kGold);
    ui.Text("Locked", &lock.transform(), kBottom, {0, 16}, {96, 20}, "LOCKED", 14, UiStyle::kGold);
    button.AddComponentWith<SkinButtonController>([&](SkinButtonController& b) {
      b._skinImage = icon.GetComponent<UiImage>();
      b._skinName = name;
      b._lockPanel = lock;
      b._button = button.GetComponent<UiButton>();
      b._selectedMark = mark;
    });
  }
  // Over the preview's band, right above the buttons: what a tapped locked skin takes.
  GameObject& note =
      ui.Panel("SkinLockedNote", &pt, kBottom, {0, gridH + 60}, {520, 80}, kOpaquePanel);
  note.GetComponent<UiRect>()->raycastTarget = false;
  UiText& noteText =
      ui.Text("SkinLockedText", &note.transform(), kCenter, {}, {500, 70}, "", 22, UiStyle::kGold);
  note.SetActive(false);
  SkinPanelController& controller =
      panel.AddComponentWith<SkinPanelController>([&](SkinPanelController& p) {
        p.lockedNote = note;
        p.lockedNoteText = &noteText;
        p._buttonsContainer = grid;
        p.mainCanvas = mainCanvas;
        p.previewPlayer = previewController;
      });
  RaiseLayer(panel, 2);
  // The panel leaves a strip of the game view open for the preview: the start screen under it
  // and the racers' rank and name labels must not show (or take clicks) there.
  panel.GetComponent<UiRect>()->coversLowerLayers = true;
  panel.SetActive(false);
  OnClick(close, Bind(controller, "HideSkinPanel"));
  return controller;
}

void BuildSkinScreens(World& w, UiBuilder& ui, const BodyTuning& body, GameObject& mainCanvas,
                      GameObject& camera) {
  SkinManager& skins = SkinManager::Instance(w);
  // The button first, so the panel and the popup draw over it. It keeps to the HUD's race-button
  // row, clear of the racers on their marks; EXIT takes its place once a race runs.
  GameObject& wheel = ui.Button("SkinsButton", &mainCanvas.transform(), kTopLeft, {90, -136},
                                {150, 72}, "SKINS", UiStyle::kPurple);
  SkinPanelController& panel = BuildSkinPanel(w, ui, body, mainCanvas, camera);
  SkinProgressionPopupController& popup = BuildSkinPopup(w, ui, body);
  OnClick(wheel, Bind(panel, "ShowSkinPanel"));

  skins.wheelButton = wheel;
  skins.SkinProgressionPopupController = popup;
  skins.IsWheelRewardEnabledLoaded();  // the button follows the flag from the start
  RequireSkinPopup(w);
}

bool OpenSkinScreen(World& w, const std::string& screen) {
  RaceState* race = RaceState::Of(w);
  if (!race || !race->finishLine || w.time().time < 1.0) return false;
  SkinManager& skins = SkinManager::Instance(w);
  if (screen == "skins") {
    Show(skins.wheelButton, true);
    if (GameObject* b = skins.wheelButton.get())
      if (UiButton* button = b->GetComponent<UiButton>()) button->Click();
    return true;
  }
  if (screen == "skin-popup") {
    // The sixth win of a bar, as if the player had just won it.
    skins._isWheelChangeEnabled = true;
    Prefs(w).SetInt(SkinManager::SKIN_PROGESSION_KEY, SkinManager::REQUIRED_PROGRESSION - 1);
    skins.SkinProgressionUpdate();
    skins.ShowSkinPopup();
    return true;
  }
  throw std::invalid_argument("no skin screen called \"" + screen + "\"");
}

void RequireSkinPopup(World& w) {
  SkinProgressionPopupController* popup =
      SkinManager::Instance(w).SkinProgressionPopupController.get();
  if (!popup)
    throw std::logic_error(
        "SampleScene: the SkinManager has no skin progression popup (set "
        "SkinManager::SkinProgressionPopupController); a won race with skin rewards on needs it");
  std::string why;
  if (!popup->IsValid(&why)) throw std::logic_error("SampleScene: " + why);
}

}  // namespace stilts
