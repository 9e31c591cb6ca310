#include "content/scene/scene_parts.h"

namespace stilts {

using namespace layout;

void BuildEndMenu(SceneParts& s) {
  UiBuilder& ui = s.ui;
  EndMenuParts& m = s.endMenu;
  m.root = &ui.Panel("EndLevelMenu", nullptr, kCenter, {0, 0}, {460, 620}, UiStyle::kPanel);
  Transform& em = m.root->transform();
  m.success = &ui.Text("Success", &em, kTop, {0, -60}, {400, 70}, "YOU WIN!", 56, UiStyle::kGold)
                   .gameObject();
  m.fail =
      &ui.Text("Fail", &em, kTop, {0, -60}, {400, 70}, "TRY AGAIN", 56, UiStyle::kRed).gameObject();
  m.finishRankings.resize(4);
  for (int n = 0; n < 4; ++n)
    m.finishRankings[n] =
        &ui.Text("Finish" + std::to_string(n), &em, kTop,
                 {0, -150.0f - 46.0f * static_cast<float>(n)}, {380, 40}, "---", 28);
  // The primary place (NEXT, OPEN CHESTS, or RACE AGAIN after a loss) is where a habitual tap
  // lands; the video offer stands below it, marked as a video.
  m.nextButton =
      &ui.Button("NextLevelButton", &em, kBottom, {0, 150}, {300, 72}, "NEXT", UiStyle::kGreen);
  m.chestButton = &ui.Button("ChestMenuButton", &em, kBottom, {0, 150}, {300, 72}, "OPEN CHESTS",
                             UiStyle::kGold);
  m.againButton = &ui.Button("RaceAgainButton", &em, kBottom, {0, 150}, {300, 72}, "RACE AGAIN",
                             UiStyle::kGreen);
  m.skipButton = &ui.Button("SkipLevelButton", &em, kBottom, {0, 60}, {300, 72}, "SKIP LEVEL",
                            UiStyle::kPurple);
  GameObject& mark =
      ui.Element("SkipVideoMark", &m.skipButton->transform(), {0, 0.5f}, {34, 0}, {38, 30});
  mark.AddComponent<UiImage>().sprite = "icon:video";
}

}  // namespace stilts
