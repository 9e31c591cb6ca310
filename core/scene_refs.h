// Small null-safe helpers for scene references that the designer may leave unset.
#pragma once

#include <string_view>

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

inline void Show(const Ref<GameObject>& o, bool shown) {
  if (GameObject* g = o.get()) g->SetActive(shown);
}

/// True when the object is set and shown, its parents included.
inline bool IsShown(const Ref<GameObject>& o) {
  return o && o->activeInHierarchy();
}

/// Writes a text only when it changes (no string churn in the frame loop).
inline void SetText(const Ref<UiText>& t, std::string_view text) {
  if (UiText* u = t.get(); u && u->text != text) u->text = text;
}

/// The race manager's component on the object tagged "GameManager", or empty.
template <class T>
Ref<T> FindTagged(World& w, std::string_view tag) {
  GameObject* g = w.FindWithTag(tag);
  return g ? Ref<T>(g->GetComponent<T>()) : Ref<T>();
}

}  // namespace stilts
