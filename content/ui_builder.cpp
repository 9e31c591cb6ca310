/*
 * Creates the UI objects that the screens are made of, and reports bindings to operations a
 * behaviour does not expose. Element is the base that places a rect; Panel adds a coloured image
 * to it, and Button and Field add their controls to a panel, while Text builds straight on
 * Element.
 */
#include "content/ui_builder.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace stilts {

void FailUnexposedBinding(const Behaviour& target, const std::type_info& type,
                          const std::string& op) {
  int status = 0;
  // __cxa_demangle returns memory from malloc, so the pointer frees it with std::free, not delete.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  // Falls back to the raw type name if demangling fails, so the error is still raised with some
  // name.
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Drops the 8 characters of the namespace, so "stilts::SkinManager" reads "SkinManager" and the
  // suggested Expose line fits code inside it.
  if (name.rfind("stilts::", 0) == 0) name.erase(0, 8);
  throw std::logic_error("Bind: " + name + " on '" + target.gameObject().name() +
                         "' exposes no operation \"" + op + "\"; fix the name or add Expose(\"" +
                         op + "\", &" + name + "::" + op + ") to its constructor");
}

// The position goes into the transform, while anchor and size live in the UiRect.
GameObject& UiBuilder::Element(const std::string& name, Transform* parent, Vec2 anchor, Vec2 pos,
                               Vec2 size) {
  GameObject& o = w_.CreateObject(name, parent);
  auto& r = o.AddComponent<UiRect>();
  r.anchor = anchor;
  r.size = size;
  o.transform().SetLocalPosition({pos.x, pos.y, 0});
  return o;
}

// Takes raycasts from the start; callers that want a purely visual panel turn that off.
GameObject& UiBuilder::Panel(const std::string& name, Transform* parent, Vec2 anchor, Vec2 pos,
                             Vec2 size, Color color) {
  GameObject& o = Element(name, parent, anchor, pos, size);
  o.GetComponent<UiRect>()->raycastTarget = true;
  o.AddComponent<UiImage>().color = color;
  return o;
}

UiText& UiBuilder::Text(const std::string& name, Transform* parent, Vec2 anchor, Vec2 pos,
                        Vec2 size, const std::string& text, float fontSize, Color color) {
  GameObject& o = Element(name, parent, anchor, pos, size);
  auto& t = o.AddComponent<UiText>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = color;
  return t;
}

// The label goes to both the button and a UiText on the same object, which callers can fetch to
// change the caption. Height picks the font: 64 gives 30, while exactly 60 still gives 24.
GameObject& UiBuilder::Button(const std::string& name, Transform* parent, Vec2 anchor, Vec2 pos,
                              Vec2 size, const std::string& label, Color color) {
  GameObject& o = Panel(name, parent, anchor, pos, size, color);
  auto& b = o.AddComponent<UiButton>();
  b.label = label;
  auto& t = o.AddComponent<UiText>();
  t.text = label;
  t.fontSize = size.y > 60 ? 30 : 24;
  return o;
}

UiInputField& UiBuilder::Field(const std::string& name, Transform* parent, Vec2 anchor, Vec2 pos,
                               Vec2 size) {
  GameObject& o = Panel(name, parent, anchor, pos, size, {1, 1, 1, 0.92f});
  return o.AddComponent<UiInputField>();
}

}  // namespace stilts
