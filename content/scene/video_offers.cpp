// The rewarded-video notice and the offers behaviour in the game scene.
#include "ads/video_offers.h"
#include "content/scene/scene_parts.h"

namespace stilts {

void BuildVideoOffers(SceneParts& s) {
  World& world = s.w;
  UiBuilder& ui = s.ui;
  GameObject& toast =
      ui.Panel("NoVideoToast", nullptr, {0.5f, 0.5f}, {0, -260}, {460, 70}, UiStyle::kPanel);
  // The layer is set on each rect separately, so the text below needs the same value as its panel.
  toast.GetComponent<UiRect>()->layer = 50;  // over the menus
  toast.GetComponent<UiRect>()->raycastTarget = false;
  UiText& text = ui.Text("NoVideoText", &toast.transform(), {0.5f, 0.5f}, {0, 0}, {440, 60},
                         VideoOffers::kNoVideoText, 24);
  text.gameObject().GetComponent<UiRect>()->layer = 50;
  toast.SetActive(false);
  // The behaviour sits on an object of its own, because the toast starts inactive and a component
  // on it would be inactive too.
  GameObject& holder = world.CreateObject("VideoOffers");
  holder.AddComponentWith<VideoOffers>([&](VideoOffers& v) {
    v.skipLevelButton = s.endMenu.skipButton;
    v.toast = toast;
    v.toastText = &text;
  });
}

}  // namespace stilts
