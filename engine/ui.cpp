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

void UiButton::Click() {
  if (!interactable) return;
  PlaySound(world(), Sound::Button);
  // Copy: a listener may add listeners (or rebuild the menu).
  auto listeners = listeners_;
  for (auto& l : listeners) l();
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

std::vector<UiRect*> Ui::Elements() const {
  std::vector<UiRect*> out;
  Elements(out);
  return out;
}

void Ui::Elements(std::vector<UiRect*>& out) const {
  out.clear();
  bool covered = false;
  int floor = 0;  // the highest layer covered by a screen; lower layers are left out
  for (const auto& o : world_->objects())
    if (o && o->activeInHierarchy() && !o->pendingDestroy())
      if (auto* r = o->GetComponent<UiRect>()) {
        out.push_back(r);
        if (r->coversLowerLayers && (!covered || r->layer > floor)) floor = r->layer;
        covered = covered || r->coversLowerLayers;
      }
  if (covered) std::erase_if(out, [floor](const UiRect* r) { return r->layer < floor; });
  std::stable_sort(out.begin(), out.end(),
                   [](const UiRect* a, const UiRect* b) { return a->layer < b->layer; });
}

bool Ui::IsPointOverUi(Vec2 p) const {
  for (UiRect* r : Elements())
    if (r->raycastTarget && r->CanvasRect().Contains(p)) return true;
  return false;
}

UiButton* Ui::ButtonAt(Vec2 p) const {
  auto elements = Elements();
  for (size_t i = elements.size(); i-- > 0;) {
    auto* b = elements[i]->gameObject().GetComponent<UiButton>();
    if (b && b->interactable && elements[i]->CanvasRect().Contains(p)) return b;
  }
  return nullptr;
}

UiInputField* Ui::InputFieldAt(Vec2 p) const {
  auto elements = Elements();
  for (size_t i = elements.size(); i-- > 0;) {
    auto* f = elements[i]->gameObject().GetComponent<UiInputField>();
    if (f && elements[i]->CanvasRect().Contains(p)) return f;
  }
  return nullptr;
}

void Ui::SetSelected(GameObject* object) {
  selected_ = object;
}

void Ui::PointerDown(Vec2 p) {
  armed_ = ButtonAt(p);
  UiInputField* field = InputFieldAt(p);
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
