// The skin panel: one button per skin (claimed skins first, locked ones last under a lock), a
// close control, and beside them a preview racer that spins and grows its legs in the worn skin.
// While the panel is open the player's racer ignores touches.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"
#include "skins/skin_controller.h"
#include "skins/skin_item.h"

namespace stilts {

/// One skin button.
class SkinButtonController : public Behaviour {
 public:
  // Scene values
  Ref<UiImage> _skinImage;
  Ref<UiText> _skinName;
  Ref<GameObject> _lockPanel;
  Ref<UiButton> _button;
  /// Optional: shown on the button of the skin the player wears.
  Ref<GameObject> _selectedMark;

  /// The skin this button stands for; set by Init.
  const SkinItem* _skin = nullptr;

  /// Shows the skin's name and icon, and the lock exactly while the skin is not claimed.
  void Init(const SkinItem& skin);
  /// Marks the button when its skin is the worn one.
  void RefreshSelected();
  /// Wears the skin when it is claimed; a locked skin's button has the panel say how it is won.
  void OnClick();

  void onActivated() override;
  void onDeactivated() override;

 private:
  bool listening_ = false;
  bool attached_ = false;
};

/// The skin preview racer (a visual model only: no body, no colliders).
class SkinPlayerPreviewController : public Behaviour {
 public:
  SkinPlayerPreviewController();

  // Scene values
  Ref<SkinController> skinController;
  Ref<GameObject> legsMeshContainerObject;
  float maxSizeMesh = 2.5f;
  float minSizeMesh = 1.0f;

  // State
  SkinData _activeSkin;
  bool scaleUp = true;
  float meshSize = 1.0f;

  void onCreated() override;
  void onTick() override;
  void onPhysicsTick() override;

  void Show();
  void Hide();
  void EventManager_OnSkinChange(const SkinData& skinData);
  void ApplySelectedSkin();
  void RestartAnimation();
  void ScaleUp();
  void ScaleDown();
};

/// The panel: opening, closing and laying out its buttons.
class SkinPanelController : public Behaviour {
 public:
  SkinPanelController();

  // Scene values
  Ref<GameObject> _buttonsContainer;
  Ref<GameObject> mainCanvas;
  Ref<SkinPlayerPreviewController> previewPlayer;
  /// Optional: the note that says how a tapped locked skin is won, and its text.
  Ref<GameObject> lockedNote;
  Ref<UiText> lockedNoteText;
  static constexpr float kNoteSeconds = 3.0f;

  std::vector<Ref<SkinButtonController>> _allButtons;

  void onCreated() override;

  void ShowSkinPanel();
  void HideSkinPanel();
  /// Shows how a locked skin is won for a few seconds.
  void TellHowToUnlock();
  void HideLockedNote();
  /// Claimed skins from the first button forward, locked skins from the last button backward;
  /// buttons beyond the catalogue are hidden, every skin with a button keeps it shown.
  void Arrange();
};

}  // namespace stilts
