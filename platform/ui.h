// The user-interface model: rectangles, texts, images, buttons and the text input field, plus the
// current selection and hit tests. Headless it exists without drawing; the window draws it.
//
// Coordinates are canvas units, origin at the bottom left, y up. The canvas is 540 units wide
// and 960 tall, or taller in a window of a taller shape (the window sets it), so elements
// anchored to the top or bottom hang from the real edges of a tall phone. A UI element is a scene
// object with a UiRect; its transform's local position is its offset (canvas units) from its anchor
// point in the parent's rectangle (the canvas for a top-level element).
//
// Pointer handling: a press over a button arms it and a release over the same button clicks it
// (unless the button came on screen within UiButton::kFreshSeconds of the press);
// a press over an input field selects it; a press anywhere else clears the selection (which ends
// an edit and raises its end-of-edit event).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace stilts {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // bottom-left corner and size
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  /// Shares some area with `o` (touching edges do not count).
  bool Overlaps(const Rect& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
};

/// Layout of a UI element.
class UiRect : public Component {
 public:
  /// Point of the parent rectangle the element hangs from, 0..1 on each axis.
  Vec2 anchor{0.5f, 0.5f};
  /// Point of this element placed at the anchor (plus the local position), 0..1.
  Vec2 pivot{0.5f, 0.5f};
  Vec2 size{100, 40};
  /// When true the element blocks touches from reaching the game world (images, buttons, fields).
  bool raycastTarget = false;
  /// Drawing layer: lower layers are drawn (and hit) first; within a layer, creation order.
  int layer = 0;
  /// A screen over the whole game: while it is active, elements on lower layers are neither drawn
  /// nor hit. A layer only orders drawing, so without this whatever lies beneath shows (and takes
  /// clicks) wherever the screen itself draws nothing, such as a strip left open onto the game.
  bool coversLowerLayers = false;

  /// Rectangle in canvas units, from the anchors up the chain.
  Rect CanvasRect() const;

  ~UiRect() override;

 private:
  void OnAttach() override;
  bool tracked_ = false;  // by its world's Ui, from attaching on
};

enum class TextAlign { Left, Center, Right };

class UiText : public Component {
 public:
  std::string text;
  Color color = Color::White();
  float fontSize = 28;
  TextAlign align = TextAlign::Center;
  void SetText(std::string t) { text = std::move(t); }
};

class UiImage : public Component {
 public:
  Color color = Color::White();
  /// Asset path of the sprite, empty for a plain rectangle.
  std::string sprite;
  /// Share of the image drawn, 0..1 (progress bars, gauges).
  float fillAmount = 1.0f;
  /// Corner rounding in canvas units, for looks only.
  float rounding = 8;
};

class UiButton : public Component {
 public:
  using Listener = std::function<void()>;
  /// A press this soon (real seconds) after the button came on screen is not taken: a tap meant
  /// for the screen before must not land on what replaced it.
  static constexpr double kFreshSeconds = 0.3;

  void AddListener(Listener l) { listeners_.push_back(std::move(l)); }
  /// Runs every listener, in order of adding, when interactable.
  void Click();
  bool interactable = true;
  std::string label;
  /// Shown (with its screen) less than kFreshSeconds ago.
  bool fresh() const;

 private:
  void OnActiveChanged(bool active) override;
  std::vector<Listener> listeners_;
  double shownAt_ = -1e9;  // unscaled time it last came on screen
};

class UiInputField : public Component {
 public:
  using EndEditListener = std::function<void(const std::string&)>;
  std::string text;
  std::string placeholder;
  size_t characterLimit = 16;
  void AddEndEditListener(EndEditListener l) { endEdit_.push_back(std::move(l)); }
  /// Ends the edit: raises the end-of-edit event with the current text.
  void EndEdit();
  /// Keyboard input while selected.
  void Type(std::string_view chars);
  void Backspace();

 private:
  std::vector<EndEditListener> endEdit_;
};

/// The world's UI: canvas size, selection and pointer routing.
class Ui {
 public:
  /// The reference canvas; the real one is as wide and at least as tall.
  static constexpr Vec2 kCanvas{540, 960};

  /// Made by its world; it lists that world's elements only (each UiRect joins its own
  /// world's when attached).
  explicit Ui(World&) {}
  /// The canvas size in canvas units (kCanvas until a window says otherwise).
  Vec2 canvas() const { return canvas_; }
  /// `viewAspect`: width / height of the 3D view behind the canvas, which is wider than the
  /// canvas in a landscape window; 0 when the view has the canvas's shape.
  void SetCanvas(Vec2 size, float viewAspect = 0) {
    canvas_ = size;
    viewAspect_ = viewAspect;
  }
  float viewAspect() const {
    return viewAspect_ > 0 ? viewAspect_ : canvas_.y > 0 ? canvas_.x / canvas_.y : 1;
  }
  /// Canvas units at the top and bottom edge that a tall phone's notch and gesture bar cover;
  /// HUD roots keep their controls inside.
  float safeTop = 0, safeBottom = 0;

  /// The element holding the selection (an input field being edited), or empty.
  Ref<GameObject> currentSelected() const { return selected_; }
  void SetSelected(GameObject* object);
  bool HasSelection() const { return static_cast<bool>(selected_); }

  /// True when the canvas point lies over an active UI element that is a raycast target.
  bool IsPointOverUi(Vec2 canvasPoint) const;
  /// Topmost active, interactable button under the point, or nullptr.
  UiButton* ButtonAt(Vec2 canvasPoint) const;
  UiInputField* InputFieldAt(Vec2 canvasPoint) const;

  /// Pointer routing (called by TouchInput): see the file comment.
  void PointerDown(Vec2 canvasPoint);
  void PointerUp(Vec2 canvasPoint);

  /// Active UI elements in drawing order (by layer, then creation order; later is on top),
  /// without those under an active element that covers lower layers.
  std::vector<UiRect*> Elements() const;
  /// The same into a list the caller keeps, so drawing every frame allocates nothing.
  void Elements(std::vector<UiRect*>& out) const;

 private:
  friend class UiRect;
  struct Hits {
    UiButton* button = nullptr;
    UiInputField* field = nullptr;
  };
  // The topmost button and field under the point, in one pass over the elements.
  Hits HitTest(Vec2 p, bool buttons, bool fields) const;
  // Every attached UiRect of the world, in creation order of their objects once sorted: the
  // elements are found among these rather than among all the world's objects.
  const std::vector<UiRect*>& Rects() const;
  void Track(UiRect* r);
  void Untrack(UiRect* r);
  // An element of the list: its object is shown and this is its (first) UiRect.
  static bool Listed(const UiRect& r);

  mutable std::vector<UiRect*> rects_;
  mutable size_t holes_ = 0;  // destroyed entries of rects_, left null
  mutable bool rectsUnsorted_ = false;
  Ref<GameObject> selected_;
  Ref<UiButton> armed_;
  Vec2 canvas_ = kCanvas;
  float viewAspect_ = 0;
};

}  // namespace stilts
