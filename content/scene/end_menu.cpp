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
  m.nextButton =
      &ui.Button("NextLevelButton", &em, kBottom, {0, 150}, {300, 72}, "NEXT", UiStyle::kGreen);
  m.chestButton = &ui.Button("ChestMenuButton", &em, kBottom, {0, 150}, {300, 72}, "OPEN CHESTS",
                             UiStyle::kGold);
  m.skipButton = &ui.Button("SkipLevelButton", &em, kBottom, {0, 150}, {300, 72},
                            "SKIP LEVEL (VIDEO)", UiStyle::kPurple);
  m.againButton = &ui.Button("RaceAgainButton", &em, kBottom, {0, 60}, {300, 72}, "RACE AGAIN",
                             UiStyle::kButton);
}

}  // namespace stilts
