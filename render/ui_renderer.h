// Draws the UI model with Dear ImGui's draw lists: images and gauges, buttons, texts and the
// input field. ImGui only draws here; pointer handling stays with the UI model.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"
#include "render/canvas.h"
#include "render/resources.h"

struct ImFont;
struct ImDrawList;
struct ImGuiContext;

namespace stilts::render {

/// The frame time menus animate with: the frame's length even while the world is paused (a video
/// or the pause menu fades in over a standing race).
inline float UiFrameSeconds(const World& world) {
  return world.paused() ? 1.0f / static_cast<float>(world.time().targetFrameRate)
                        : world.time().deltaTime;
}

class ModelIcons;
class UiGl;

/// Where the mouse hovers (canvas units), when it is over the window.
struct UiHover {
  bool valid = false;
  Vec2 point{};
};

class UiRenderer {
 public:
  /// Needs a current GL 3.3 context; fonts are baked for the size of the frame drawn, and again
  /// when that size changes a lot. The first frame's fonts hold only the letters it shows; every
  /// letter follows with the next frame. Its GL program is read back at the first Draw, or at
  /// FinishPrograms.
  explicit UiRenderer(TextureCache& textures);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  /// Waits for the UI's GL program. Throws std::runtime_error naming the stage that failed.
  void FinishPrograms();
  /// Draws into the framebuffer bound now (`width`×`height` pixels).
  void Draw(World& world, int width, int height, UiHover hover, float dt);
  int elementsDrawn() const { return elements_; }
  /// ImGui's draw commands of the last Draw: one draw call each.
  int drawCalls() const { return drawCalls_; }
  /// Pictures for UiModelView elements; without them such elements draw as plain images.
  void SetModelIcons(const ModelIcons* icons) { icons_ = icons; }

 private:
  enum class Face { Regular, Bold };
  struct Sized {
    float pixels;
    ImFont* font;
  };
  void BuildFonts(float scale, const unsigned short* glyphs);
  /// The letters of every text, label and field among `elements` (for the first frame's fonts).
  void CollectGlyphs(const std::vector<UiRect*>& elements);
  ImFont* Pick(Face face, float pixels) const;
  /// 0..1: how far the menu under `root` has faded in since it opened.
  float Appear(const GameObject& root);
  /// 0..1: how far `button` is pushed in: all the way while a finger is on it, springing back
  /// over a moment after, so a tap shorter than a frame still shows.
  float Press(const UiButton& button, bool down, float dt);
  /// Sprites named "icon:coin", "icon:key", "icon:pause", "icon:finger"... are drawn as shapes.
  bool DrawIcon(std::string_view name, Color color, float x0, float y0, float x1, float y1);
  void DrawTurnedImage(const UiImage& image, const UiRect& rect, float degrees, float x0, float y0,
                       float x1, float y1);
  void DrawImage(World& world, const UiImage& image, Color color, float x0, float y0, float x1,
                 float y1);
  void DrawButton(World& world, const UiButton& button, const UiImage* image, bool hovered,
                  bool pressed, float x0, float y0, float x1, float y1);
  void DrawField(const UiInputField& field, const UiText* style, bool selected, float x0, float y0,
                 float x1, float y1);
  void DrawText(const std::string& text, Color color, float pixels, TextAlign align, Face face,
                float x0, float y0, float x1, float y1, bool caret = false);

  TextureCache& textures_;
  ImGuiContext* context_ = nullptr;
  std::unique_ptr<UiGl> gl_;
  ImDrawList* list_ = nullptr;
  float fontScale_ = 0;
  bool allGlyphs_ = false;                   // the fonts hold every letter, not the first frame's
  std::vector<unsigned short> firstGlyphs_;  // ranges, as ImGui reads them, while in use
  std::vector<Sized> regular_, bold_;
  std::vector<std::pair<const char*, const char*>> lines_;
  CanvasFit fit_;
  double clock_ = 0;
  int drawCalls_ = 0;
  int elements_ = 0;
  std::vector<UiRect*> drawList_;  // reused every frame
  const ModelIcons* icons_ = nullptr;
  struct Appeared {
    const GameObject* root;
    double since;
    uint64_t frame;
  };
  std::vector<Appeared> appeared_;
  struct Pushed {
    const UiButton* button;
    float amount;
    uint64_t frame;
  };
  std::vector<Pushed> pushed_;
  uint64_t frame_ = 0;
};

}  // namespace stilts::render
