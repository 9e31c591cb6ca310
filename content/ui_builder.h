// Builds the UI model's widgets the way a scene editor lays them out.
#pragma once

#include <functional>
#include <string>
#include <typeinfo>

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

struct UiStyle {
  // Opaque: nothing of the race shows through a menu.
  static constexpr Color kPanel{0.1f, 0.12f, 0.19f, 1};
  static constexpr Color kButton{0.16f, 0.55f, 0.95f, 1};
  static constexpr Color kGreen{0.2f, 0.75f, 0.35f, 1};
  static constexpr Color kOrange{0.98f, 0.6f, 0.12f, 1};
  static constexpr Color kRed{0.9f, 0.28f, 0.25f, 1};
  static constexpr Color kGold{1.0f, 0.82f, 0.15f, 1};
  static constexpr Color kPurple{0.6f, 0.35f, 0.9f, 1};
};

class UiBuilder {
 public:
  explicit UiBuilder(World& w) : w_(w) {}

  /// An element: anchored in its parent (or the canvas), offset by `pos`, of `size`.
  GameObject& Element(const std::string& name, Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size);
  /// A coloured panel that blocks touches.
  GameObject& Panel(const std::string& name, Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                    Color color);
  UiText& Text(const std::string& name, Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size,
               const std::string& text, float fontSize, Color color = Color::White());
  /// A button; what a click does is wired with OnClick once its target exists.
  GameObject& Button(const std::string& name, Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                     const std::string& label, Color color);
  UiInputField& Field(const std::string& name, Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size);

 private:
  World& w_;
};

/// Throws std::logic_error naming `op`, the target's class and its object.
[[noreturn]] void FailUnexposedBinding(const Behaviour& target, const std::type_info& type,
                                       const std::string& op);

/// A click binding by operation name, as a scene editor stores it. The name is checked here,
/// while the scene is built: a misspelt operation throws std::logic_error naming it and the
/// target's class, rather than on the first press of the button.
template <class T>
std::function<void()> Bind(T& target, std::string op) {
  if (!target.Exposes(op)) FailUnexposedBinding(target, typeid(T), op);
  Ref<T> ref(&target);
  return [ref, op = std::move(op)] {
    if (ref) ref->Call(op);
  };
}

inline void OnClick(GameObject& button, std::function<void()> action) {
  button.GetComponent<UiButton>()->AddListener(std::move(action));
}

}  // namespace stilts
