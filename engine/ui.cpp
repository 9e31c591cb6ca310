// The UI model: layout, widgets, hit tests and pointer routing.
#include "platform/ui.h"
#include <algorithm>
#include "platform/audio.h"
#include "platform/input.h"

namespace stilts {

Rect UiRect::CanvasRect() const {
  Vec2 canvas = world().ui().canvas();
  Rect parent{0, 0, canvas.x, canvas.y};
  if (Transform* p = transform().parent())
    if (auto* pr = p->gameObject().GetComponent<UiRect>()) parent = pr->CanvasRect();
  Vec3 lp = transform().localPosition();
  Vec3 ls = transform().localScale();
  float w = size.x * ls.x, h = size.y * ls.y;
  float ax = parent.x + anchor.x * parent.w + lp.x;
  float ay = parent.y + anchor.y * parent.h + lp.y;
  return {ax - pivot.x * w, ay - pivot.y * h, w, h};
}

void UiRect::OnAttach() {
  world().ui().Track(this);
  tracked_ = true;
}

UiRect::~UiRect() {
  // The world's UI outlives its objects.
  if (tracked_) world().ui().Untrack(this);
}

void UiButton::Click() {
  if (!interactable) return;
  PlaySound(world(), Sound::Button);
  // Copy: a listener may add listeners (or rebuild the menu).
  auto listeners = listeners_;
  for (auto& l : listeners) l();
}

bool UiButton::fresh() const {
  return world().time().unscaledTime - shownAt_ < kFreshSeconds;
}

void UiButton::OnActiveChanged(bool active) {
  if (active) shownAt_ = world().time().unscaledTime;
}

void UiInputField::EndEdit() {
  auto listeners = endEdit_;
  for (auto& l : listeners) l(text);
}

void UiInputField::Type(std::string_view chars) {
  for (char c : chars)
    if (text.size() < characterLimit && static_cast<unsigned char>(c) >= 0x20) text.push_back(c);
}

void UiInputField::Backspace() {
  if (!text.empty()) text.pop_back();
}

void Ui::Track(UiRect* r) {
  if (!rects_.empty() &&
      (!rects_.back() || rects_.back()->gameObject().index_ > r->gameObject().index_))
    rectsUnsorted_ = true;
  rects_.push_back(r);
}

void Ui::Untrack(UiRect* r) {
  auto it = std::find(rects_.begin(), rects_.end(), r);
  if (it == rects_.end()) return;
  *it = nullptr;
  // Holes are closed when the list is next read, or now once they are most of it: a world that
  // loads scene after scene with nothing reading its UI must not pile them up.
  if (++holes_ * 2 > rects_.size()) {
    std::erase(rects_, nullptr);
    holes_ = 0;
  }
}

const std::vector<UiRect*>& Ui::Rects() const {
  if (holes_ > 0) std::erase(rects_, nullptr);
  holes_ = 0;
  // Compacting the world's object list renumbers objects but keeps their order.
  if (rectsUnsorted_)
    std::stable_sort(rects_.begin(), rects_.end(), [](const UiRect* a, const UiRect* b) {
      return a->gameObject().index_ < b->gameObject().index_;
    });
  rectsUnsorted_ = false;
  return rects_;
}

bool Ui::Listed(const UiRect& r) {
  const GameObject& o = r.gameObject();
  return o.activeInHierarchy() && !o.pendingDestroy() && o.GetComponent<UiRect>() == &r;
}

std::vector<UiRect*> Ui::Elements() const {
  std::vector<UiRect*> out;
  Elements(out);
  return out;
}

void Ui::Elements(std::vector<UiRect*>& out) const {
  out.clear();
  bool covered = false;
  int floor = 0;  // the highest layer covered by a screen; lower layers are left out
  for (UiRect* r : Rects())
    if (Listed(*r)) {
      out.push_back(r);
      if (r->coversLowerLayers && (!covered || r->layer > floor)) floor = r->layer;
      covered = covered || r->coversLowerLayers;
    }
  if (covered) std::erase_if(out, [floor](const UiRect* r) { return r->layer < floor; });
  std::stable_sort(out.begin(), out.end(),
                   [](const UiRect* a, const UiRect* b) { return a->layer < b->layer; });
}

// The hit tests walk the elements once, without a list. The topmost hit is the one on the
// highest layer, the latest made among equals (what drawing order puts on top). A hit below a
// covering screen's layer does not count; and since the topmost hit has the highest layer, if it
// is covered every hit is.
bool Ui::IsPointOverUi(Vec2 p) const {
  bool covered = false, hit = false;
  int floor = 0, top = 0;
  for (UiRect* r : Rects()) {
    if (!Listed(*r)) continue;
    if (r->coversLowerLayers && (!covered || r->layer > floor)) floor = r->layer;
    covered = covered || r->coversLowerLayers;
    if (r->raycastTarget && (!hit || r->layer > top) && r->CanvasRect().Contains(p)) {
      hit = true;
      top = r->layer;
    }
  }
  return hit && (!covered || top >= floor);
}

Ui::Hits Ui::HitTest(Vec2 p, bool buttons, bool fields) const {
  Hits hits;
  const UiRect *buttonRect = nullptr, *fieldRect = nullptr;
  bool covered = false;
  int floor = 0;
  for (UiRect* r : Rects()) {
    if (!Listed(*r)) continue;
    if (r->coversLowerLayers && (!covered || r->layer > floor)) floor = r->layer;
    covered = covered || r->coversLowerLayers;
    const bool buttonMayWin = buttons && (!buttonRect || r->layer >= buttonRect->layer);
    const bool fieldMayWin = fields && (!fieldRect || r->layer >= fieldRect->layer);
    if (!buttonMayWin && !fieldMayWin) continue;
    GameObject& o = r->gameObject();
    UiButton* b = buttonMayWin ? o.GetComponent<UiButton>() : nullptr;
    if (b && !b->interactable) b = nullptr;
    UiInputField* f = fieldMayWin ? o.GetComponent<UiInputField>() : nullptr;
    if ((!b && !f) || !r->CanvasRect().Contains(p)) continue;
    if (b) {
      hits.button = b;
      buttonRect = r;
    }
    if (f) {
      hits.field = f;
      fieldRect = r;
    }
  }
  if (covered) {
    if (buttonRect && buttonRect->layer < floor) hits.button = nullptr;
    if (fieldRect && fieldRect->layer < floor) hits.field = nullptr;
  }
  return hits;
}

UiButton* Ui::ButtonAt(Vec2 p) const {
  return HitTest(p, true, false).button;
}

UiInputField* Ui::InputFieldAt(Vec2 p) const {
  return HitTest(p, false, true).field;
}

void Ui::SetSelected(GameObject* object) {
  selected_ = object;
}

void Ui::PointerDown(Vec2 p) {
  Hits hits = HitTest(p, true, true);
  // Still the UI's press (it starts no race), but a just-shown button takes none.
  armed_ = hits.button && !hits.button->fresh() ? hits.button : nullptr;
  UiInputField* field = hits.field;
  GameObject* prev = selected_.get();
  if (field && &field->gameObject() == prev) return;
  selected_ = field ? &field->gameObject() : nullptr;
  if (prev)
    if (auto* f = prev->GetComponent<UiInputField>()) f->EndEdit();
}

void Ui::PointerUp(Vec2 p) {
  UiButton* armed = armed_.get();
  armed_ = nullptr;
  if (armed && ButtonAt(p) == armed && armed->gameObject().activeInHierarchy()) armed->Click();
}

}  // namespace stilts
