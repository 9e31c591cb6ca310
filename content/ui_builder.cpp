#include "content/ui_builder.h"

namespace stilts {

GameObject& UiBuilder::Element(const std::string& name, Transform* parent, Vec2 anchor, Vec2 pos,
                               Vec2 size) {
  GameObject& o = w_.CreateObject(name, parent);
  auto& r = o.AddComponent<UiRect>();
  r.anchor = anchor;
  r.size = size;
  o.transform().SetLocalPosition({pos.x, pos.y, 0});
  return o;
}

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
