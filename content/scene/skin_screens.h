// The skin screens of "SampleScene": the skins button on the start screen, the skin panel with
// its preview racer, and the skin progression popup with its box-opening animation.
#pragma once

#include "content/ui_builder.h"
#include "data/tuning.h"
#include "platform/engine.h"

namespace stilts {

class SkinPanelController;
class SkinProgressionPopupController;

/// A skin icon, `size` units square, that pictures a small racer model dressed in the skin (see
/// skins/skin_icon.h); the model is built from `body` and kept inactive out of the game view.
GameObject& BuildSkinIcon(World& w, UiBuilder& ui, const BodyTuning& body, Transform* parent,
                          Vec2 anchor, Vec2 pos, float size);

/// Puts a screen and everything under it on a drawing layer above the menus.
void RaiseLayer(GameObject& root, int layer);

/// The panel (hidden) with one button per catalogue skin and the preview racer, which rides in
/// front of `camera`. `mainCanvas` is hidden while the panel is open.
SkinPanelController& BuildSkinPanel(World& w, UiBuilder& ui, const BodyTuning& body,
                                    GameObject& mainCanvas, GameObject& camera);

/// The progression popup (hidden), its animator and box-opening animation.
SkinProgressionPopupController& BuildSkinPopup(World& w, UiBuilder& ui, const BodyTuning& body);

/// Builds the skin screens, wires them to the scene's SkinManager (wheelButton on the HUD
/// `mainCanvas`, the popup reference) and throws std::logic_error when the popup cannot work.
void BuildSkinScreens(World& w, UiBuilder& ui, const BodyTuning& body, GameObject& mainCanvas,
                      GameObject& camera);

/// Opens a skin screen the way a player reaches it, once the first race is ready: "skins" clicks
/// the skins button (shown whatever the flag), "skin-popup" completes a bar and opens the popup.
/// False while the race is not ready yet; throws std::invalid_argument for another name.
bool OpenSkinScreen(World& w, const std::string& screen);

/// Refuses a scene whose skin manager has no working progression popup: without it a won race
/// with skin rewards on would have nothing to continue from. Throws std::logic_error saying so.
void RequireSkinPopup(World& w);

}  // namespace stilts
