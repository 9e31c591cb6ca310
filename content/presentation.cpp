#include "content/presentation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/wallet.h"
#include "platform/render.h"
#include "progression/upgrades_menu.h"

namespace stilts {

void ScreenFit::Fit() {
  auto* rect = gameObject().GetComponent<UiRect>();
  if (!rect) return;
  const Ui& ui = world().ui();
  Vec2 c = ui.canvas();
  float top = safeArea ? ui.safeTop : 0, bottom = safeArea ? ui.safeBottom : 0;
  rect->anchor = rect->pivot = {0.5f, 0.5f};
  rect->size = {c.x, c.y - top - bottom};
  // Moves the centre so that each edge gives up its own inset: with 40 at the top and 20 at the
  // bottom, the height shrinks by 60 and the centre shifts by (20 - 40) / 2 = -10.
  transform().SetLocalPosition({0, (bottom - top) * 0.5f, 0});
}

void CoinCounter::onTick() {
  if (!text) return;
  float target = static_cast<float>(Wallet::Of(world()).coins());
  // The starting -1 means nothing has been shown yet, so the first tick takes the balance as it is
  // instead of counting up from zero.
  if (shown_ < 0 || !world().isRendered()) {
    shown_ = target;
  } else {
    // Fast enough that a big reward lands in about half a second, slow enough to see a coin.
    float gap = target - shown_;
    // The speed is five times the gap per second, but at least 12, which takes over below a gap of
    // 2.4 so that the count arrives. A gap of 1000 in a 0.02 s tick moves by 100.
    float step = std::max(12.0f, std::fabs(gap) * 5.0f) * world().time().deltaTime;
    shown_ = std::fabs(gap) <= step ? target : shown_ + std::copysign(step, gap);
  }
  int value = static_cast<int>(std::lround(shown_));
  if (value != written_) {
    written_ = value;
    text->SetText(std::to_string(value));
  }
}

void UpgradeButtonLook::Look(const Ref<GameObject>& ref, bool affordable, Shown& shown) {
  GameObject* button = ref.get();
  // The button is compared as well as the flag, so a reference pointed at a new button gets its
  // colours even when affordability is unchanged.
  if (!button || (shown.button == ref && shown.affordable == affordable)) return;
  shown = {ref, affordable};
  auto* image = button->GetComponent<UiImage>();
  auto* text = button->GetComponent<UiText>();
  constexpr Color kCanBuy{0.2f, 0.75f, 0.35f, 1}, kCannot{0.42f, 0.45f, 0.5f, 1};
  if (image) image->color = affordable ? kCanBuy : kCannot;
  if (text) text->color = affordable ? Color::White() : Color{0.82f, 0.84f, 0.88f, 1};
}

void UpgradeButtonLook::onTick() {
  if (!menu) return;
  Look(speedBuy, menu->canSpeedUp, speedShown_);
  Look(scaleBuy, menu->canScaleSpeedUp, scaleShown_);
}

Vec2 LabelDeclutter::TextSize(const UiText& t) {
  // An estimate from the character count, not a measurement: ten characters at font size 20 give
  // 144 by 23. Empty text counts as one character.
  float chars = static_cast<float>(std::max<size_t>(t.text.size(), 1));
  return {chars * t.fontSize * 0.68f + 8, t.fontSize * 1.15f};
}

void LabelDeclutter::onTick() {
  if (!world().isRendered()) return;
  if (!camera_) camera_ = world().FindComponent<Camera>();
  if (!camera_) return;
  Vec3 eye = camera_->transform().position();
  Ui& ui = world().ui();
  Vec2 canvas = ui.canvas();

  // What the labels must keep clear of: the HUD's panels, texts and buttons (not full-screen
  // roots, and not the labels themselves, which sit below layer 0).
  taken_.clear();
  ui.Elements(elements_);
  for (UiRect* r : elements_) {
    if (r->layer < 0) continue;
    GameObject& o = r->gameObject();
    auto* image = o.GetComponent<UiImage>();
    auto* text = o.GetComponent<UiText>();
    bool visible = (image && image->color.a > 0.05f) || (text && !text->text.empty());
    if (!visible) continue;
    Rect rect = r->CanvasRect();
    if (rect.w * rect.h > 0.4f * canvas.x * canvas.y || rect.w < 0.5f || rect.h < 0.5f) continue;
    taken_.push_back(rect);
  }

  // The player's labels first, then the bots' from the nearest out.
  order_.clear();
  for (int i = 0; i < static_cast<int>(labels.size()); ++i) order_.push_back(i);
  auto distance = [&](int i) {
    const Label& l = labels[i];
    // A label without a racer sorts last in its group, and a bot's is then also far past the
    // default fade range.
    return l.racer ? Distance(l.racer->transform().position(), eye) : 1e9f;
  };
  // Labels over the same racer tie in distance; the stable sort keeps them in list order, so they
  // do not swap places from tick to tick.
  std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
    if (labels[a].player != labels[b].player) return labels[a].player;
    return distance(a) < distance(b);
  });

  // Entries before this index are HUD rectangles; those after it are labels placed during the loop
  // below.
  const size_t hudCount = taken_.size();
  for (int i : order_) {
    Label& l = labels[i];
    UiText* text = l.text.get();
    if (!text || !text->gameObject().activeInHierarchy()) continue;
    auto* rect = text->gameObject().GetComponent<UiRect>();
    if (!rect) continue;
    rect->size = TextSize(*text);
    Rect r = rect->CanvasRect();
    bool onScreen = r.x > -r.w && r.x < canvas.x && r.y > -r.h && r.y < canvas.y;
    float fade = 1;
    if (!l.player) {
      float d = distance(i);
      // With the default range 22 to 34, a bot's label at distance 28 gets 1 - 6 / 12 = 0.5. The
      // lower bound on the divisor covers a range set to zero width.
      fade = 1 - Clamp01((d - fadeFrom) / std::max(fadeTo - fadeFrom, 0.01f));
      // A bot's label gives way to the player's, to nearer bots' and to the HUD.
      for (const Rect& t : taken_)
        if (r.Overlaps(t)) fade = 0;
    } else {
      // The player's label is placed first; it hides only where it would cover the HUD.
      for (size_t k = 0; k < hudCount; ++k)
        if (r.Overlaps(taken_[k])) fade = 0;
    }
    if (!onScreen) fade = 0;
    // Starts again from the label's own colour, so fades do not multiply up over ticks.
    text->color = l.color;
    text->color.a = l.color.a * fade;
    // A hidden label claims no room, which leaves the spot free for one further down the order.
    if (fade > 0.02f) taken_.push_back(r);
  }
}

}  // namespace stilts
