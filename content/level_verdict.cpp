/*
 * Shows two lines of text on the race screen and keeps their content apart from the scene that
 * draws them. A new state is stored first and then written into the texts, so when another race
 * manager appears the texts are built again and take the last state.
 */
#include "content/level_verdict.h"

#include "content/ui_builder.h"
#include "race/game_manager.h"

namespace stilts {

namespace {

// Under the level's title and the error line's place, clear of the standings.
constexpr float kTop = -245, kLineHeight = 24, kFont = 15;

}  // namespace

void VerdictLine::Build(World& world) {
  UiBuilder ui(world);
  auto text = [&](const char* name, float y) -> Ref<UiText> {
    UiText& t = ui.Text(name, nullptr, {0.5f, 1}, {0, y}, {520, kLineHeight}, "", kFont);
    if (auto* rect = t.gameObject().GetComponent<UiRect>()) rect->layer = 100;  // over the HUD
    return Ref<UiText>(&t);
  };
  figures_ = text("LevelVerdict", kTop);
  verdict_ = text("LevelVerdictBand", kTop - kLineHeight);
}

void VerdictLine::Apply() {
  if (!figures_ || !verdict_) return;
  figures_->SetText(line_);
  verdict_->SetText(tail_);
  verdict_->color = red_ ? UiStyle::kRed : UiStyle::kGreen;
}

void VerdictLine::Show(World& world, const std::string& line,
                       const std::vector<std::string>& outside) {
  line_ = line;
  red_ = !outside.empty();
  tail_.clear();
  // Figures "a" and "b" become "a · b".
  for (const std::string& f : outside) tail_ += (tail_.empty() ? "" : " · ") + f;
  if (!red_) tail_ = "IN BAND";
  shown_ = true;
  AfterFrame(world);
  Apply();
}

void VerdictLine::ShowPending(World& world) {
  // On the first call line_ still says "RACING THE LEVEL...", so the second line stays empty.
  tail_ = shown_ ? "RACING THE SAVE..." : "";
  red_ = false;
  shown_ = true;
  AfterFrame(world);
  Apply();
}

void VerdictLine::AfterFrame(World& world) {
  GameManager* gm = GameManager::Instance(world);
  // Nothing is built before the first Show or ShowPending. builtIn_ is only compared, never
  // dereferenced.
  if (!shown_ || !gm || gm == builtIn_) return;
  builtIn_ = gm;
  Build(world);
  Apply();
}

}  // namespace stilts
