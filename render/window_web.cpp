// The game window in a browser: the page's <canvas id="canvas"> with a WebGL2 context, touch and
// mouse events from the page. The canvas's drawing buffer follows its CSS size times the device
// pixel ratio every frame, so resizing and rotating the phone need no separate handling.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "platform/input.h"
#include "render/canvas.h"
#include "render/gl.h"
#include "render/gl_shaders.h"
#include "render/model_icons.h"
#include "render/resources.h"
#include "render/scene_renderer.h"
#include "render/ui_renderer.h"
#include "render/window.h"

#ifndef STILTS_ASSET_DIR
#define STILTS_ASSET_DIR "assets"
#endif

namespace stilts::render {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kCanvas = "#canvas";
// A phone's GPU and memory: half the desktop's shadow map looks the same at phone sizes.
constexpr int kShadowMapSize = 1024;
constexpr int kModelIconPixels = 192;  // the largest icon is 180 canvas units
// Where a cancelled touch goes: off the canvas, so it ends the hold without clicking anything.
constexpr Vec2 kNowhere{-10000, -10000};

void Report(Log* log, const std::string& line) {
  if (log)
    log->Error(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE CreateContext() {
  EmscriptenWebGLContextAttributes a;
  emscripten_webgl_init_context_attributes(&a);
  a.majorVersion = 2;
  a.minorVersion = 0;
  a.alpha = false;
  a.depth = true;
  a.stencil = false;
  a.antialias = false;  // at a phone's pixel ratio edges are fine without it, and fill is dear
  a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  // WebGL2 itself has all the game draws with. Turning on every extension the browser offers
  // costs a round trip to its GPU side each, tens of milliseconds before the first frame; the
  // one the game wants (parallel shader compiling) it asks for by name.
  a.enableExtensionsByDefault = false;
  return emscripten_webgl_create_context(kCanvas, &a);
}

// The name field's text is edited in a real <input> laid over the field while it is selected:
// a phone opens its keyboard only for a page's own text input, and the page's editing (cursor,
// selection, autocorrect, every script) comes with it. Enter or leaving the input ends the edit.
// clang-format off (the JavaScript is not C++)
EM_JS(void, ShowTextInput, (double x, double y, double w, double h, const char* text, int limit), {
  var el = document.getElementById('stilts-text');
  if (!el) {
    el = document.createElement('input');
    el.id = 'stilts-text';
    el.type = 'text';
    el.autocomplete = 'off';
    el.enterKeyHint = 'done';
    el.style.cssText = 'position:fixed;z-index:10;box-sizing:border-box;border:2px solid #ffd126;' +
                       'border-radius:8px;padding:0 8px;font:20px sans-serif;text-align:center';
    el.addEventListener(
        'keydown', function(e) {
          if (e.key == 'Enter') el.blur();
        });
    el.addEventListener(
        'blur', function() { el.dataset.done = '1'; });
    document.body.appendChild(el);
  }
  var c = document.getElementById('canvas').getBoundingClientRect();
  el.style.left = (c.left + x) + 'px';
  el.style.top = (c.top + y) + 'px';
  el.style.width = w + 'px';
  el.style.height = h + 'px';
  el.maxLength = limit;
  el.value = UTF8ToString(text);
  el.dataset.done = "";
  el.style.display = 'block';
  el.focus();
});
// Copies the input's text into `out` (at most `size` bytes with its terminator); returns 1 once
// the edit has ended.
EM_JS(int, ReadTextInput, (char* out, int size), {
  var el = document.getElementById('stilts-text');
  stringToUTF8(el ? el.value : "", out, size);
  return el && el.dataset.done == '1' ? 1 : 0;
});
EM_JS(void, HideTextInput, (), {
  var el = document.getElementById('stilts-text');
  if (!el) return;
  el.style.display = 'none';
  if (document.activeElement == el) el.blur();
  el.dataset.done = "";
});

// clang-format on

}  // namespace

bool DisplayAvailable(std::string* why) {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = CreateContext();
  if (ctx <= 0) {
    if (why) *why = "this browser gives the page no WebGL2 context";
    return false;
  }
  emscripten_webgl_destroy_context(ctx);
  return true;
}

struct Window::Impl {
  WindowOptions options;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
  std::unique_ptr<MeshCache> meshes;
  std::unique_ptr<TextureCache> textures;
  std::unique_ptr<SceneRenderer> scene;
  std::unique_ptr<ModelIcons> icons;
  std::unique_ptr<UiRenderer> ui;

  // Events arrive from the browser between frames; Poll hands them to the world in order.
  enum class Kind { Press, Move, Release };
  struct Event {
    Kind kind;
    Vec2 at;
  };
  std::vector<Event> events;
  enum class Pointer { None, Mouse, Finger } primary = Pointer::None;
  long finger = 0;
  UiHover hover;
  InputSource* chained = nullptr;
  Ref<GameObject> editing;  // the field the page's <input> lies over
  World* world = nullptr;   // the world this window feeds, known from the first Poll

  double cssW = 1, cssH = 1;
  int pixelW = 0, pixelH = 0;
  // The page's safe-area insets (notch, gesture bar) in CSS pixels, read when the size changes.
  double insetTop = 0, insetBottom = 0;
  bool rendered = false;
  bool profiling = false;
  FrameTimings timings;

  ~Impl() {
    if (gl > 0) {
      emscripten_webgl_make_context_current(gl);
      ui.reset();
      icons.reset();
      scene.reset();
      textures.reset();
      meshes.reset();
      emscripten_webgl_destroy_context(gl);
    }
    emscripten_set_touchstart_callback(kCanvas, nullptr, true, nullptr);
    emscripten_set_touchmove_callback(kCanvas, nullptr, true, nullptr);
    emscripten_set_touchend_callback(kCanvas, nullptr, true, nullptr);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, true, nullptr);
    emscripten_set_mousedown_callback(kCanvas, nullptr, true, nullptr);
    emscripten_set_mousemove_callback(kCanvas, nullptr, true, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, true, nullptr);
  }

  // Follows the page: CSS size × device pixel ratio, read afresh each frame (rotation, zoom,
  // the address bar sliding away all change it).
  void FollowPage() {
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    cssW = std::max(cssW, 1.0);
    cssH = std::max(cssH, 1.0);
    double dpr = emscripten_get_device_pixel_ratio();
    int w = std::max(1, static_cast<int>(std::lround(cssW * dpr)));
    int h = std::max(1, static_cast<int>(std::lround(cssH * dpr)));
    if (w != pixelW || h != pixelH) {
      // The page sizes the canvas before the game starts (web/pre.js): setting the same size
      // again would only make the browser remake the drawing buffer.
      int canvasW = 0, canvasH = 0;
      emscripten_get_canvas_element_size(kCanvas, &canvasW, &canvasH);
      if (canvasW != w || canvasH != h) emscripten_set_canvas_element_size(kCanvas, w, h);
      pixelW = w;
      pixelH = h;
      // web/index.html exposes env(safe-area-inset-*) as custom properties; a browser without
      // them reads 0. Rotating the phone changes both the size and the insets.
      insetTop = EM_ASM_DOUBLE({
        return parseFloat(
                   getComputedStyle(document.documentElement).getPropertyValue('--safe-top')) ||
               0;
      });
      insetBottom = EM_ASM_DOUBLE({
        return parseFloat(
                   getComputedStyle(document.documentElement).getPropertyValue('--safe-bottom')) ||
               0;
      });
    }
  }

  // The UI model lays out on the canvas the page shows, so the HUD hangs from the real top and
  // bottom of a tall phone, inside its safe area.
  void FitCanvas(Ui& ui) const {
    Vec2 canvas = CanvasFit::CanvasFor(static_cast<int>(std::lround(cssW)),
                                       static_cast<int>(std::lround(cssH)));
    ui.SetCanvas(canvas, cssH > 0 ? static_cast<float>(cssW / cssH) : 0);
    const float unitsPerCss = canvas.x / static_cast<float>(cssW);
    ui.safeTop = static_cast<float>(insetTop) * unitsPerCss;
    ui.safeBottom = static_cast<float>(insetBottom) * unitsPerCss;
  }

  Vec2 ToCanvas(double x, double y) const {
    return CanvasFit::For(static_cast<int>(std::lround(cssW)), static_cast<int>(std::lround(cssH)))
        .ToCanvas(static_cast<float>(x), static_cast<float>(y));
  }

  // Shows the page's input over a newly selected field, hands its text to the field every frame,
  // and ends the edit when the input does (or hides it when the game deselected the field).
  void FollowTextInput(World& w) {
    GameObject* selected = w.ui().currentSelected().get();
    UiInputField* field = selected && selected->activeInHierarchy()
                              ? selected->GetComponent<UiInputField>()
                              : nullptr;
    if (field && editing.get() != selected) {
      Rect r = selected->GetComponent<UiRect>()->CanvasRect();
      CanvasFit fit =
          CanvasFit::For(static_cast<int>(std::lround(cssW)), static_cast<int>(std::lround(cssH)));
      Vec2 tl = fit.ToPixels({r.x, r.y + r.h});
      ShowTextInput(tl.x, tl.y, r.w * fit.scale, r.h * fit.scale, field->text.c_str(),
                    static_cast<int>(field->characterLimit));
      editing = selected;
    }
    if (!editing) return;
    if (!field || editing.get() != selected) {
      HideTextInput();
      editing = nullptr;
      return;
    }
    std::vector<char> text(field->characterLimit * 4 + 1);
    bool done = ReadTextInput(text.data(), static_cast<int>(text.size())) != 0;
    field->text = text.data();
    if (done) {
      HideTextInput();
      editing = nullptr;
      w.ui().SetSelected(nullptr);
      field->EndEdit();
    }
  }

  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    Impl& m = *static_cast<Impl*>(user);
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (!t.isChanged) continue;
      Vec2 p = m.ToCanvas(t.targetX, t.targetY);
      if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
        if (m.primary != Pointer::None) continue;  // the first finger steers; later ones do not
        m.primary = Pointer::Finger;
        m.finger = t.identifier;
        m.events.push_back({Kind::Press, p});
      } else if (m.primary == Pointer::Finger && t.identifier == m.finger) {
        if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
          m.events.push_back({Kind::Move, p});
        } else {
          m.primary = Pointer::None;
          m.events.push_back({Kind::Release, type == EMSCRIPTEN_EVENT_TOUCHCANCEL ? kNowhere : p});
        }
      }
    }
    return true;  // no scrolling, zooming or emulated mouse events on the game's canvas
  }

  // A hidden tab pauses the race at once, as focus loss does on the desktop: no animation frame
  // may come before the phone kills the tab, so this cannot wait for the next Poll.
  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    Impl& m = *static_cast<Impl*>(user);
    if (e->hidden && m.world) m.world->input().RaiseAppEvent(TouchInput::AppEvent::FocusLost);
    return false;
  }

  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    Impl& m = *static_cast<Impl*>(user);
    Vec2 p = m.ToCanvas(e->targetX, e->targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      m.hover = {true, p};
      if (m.primary == Pointer::Mouse) m.events.push_back({Kind::Move, p});
      return false;
    }
    if (e->button != 0) return false;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && m.primary == Pointer::None) {
      m.primary = Pointer::Mouse;
      m.events.push_back({Kind::Press, p});
      return true;
    }
    if (type == EMSCRIPTEN_EVENT_MOUSEUP && m.primary == Pointer::Mouse) {
      m.primary = Pointer::None;
      m.events.push_back({Kind::Release, p});
      return true;
    }
    return false;
  }
};

Window::Window(WindowOptions options) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.options = std::move(options);
  if (m.options.assetDir.empty()) m.options.assetDir = STILTS_ASSET_DIR;
  m.gl = CreateContext();
  if (m.gl <= 0) throw std::runtime_error("this browser gives the page no WebGL2 context");
  emscripten_webgl_make_context_current(m.gl);
  m.FollowPage();

  emscripten_set_touchstart_callback(kCanvas, &m, true, &Impl::OnTouch);
  emscripten_set_touchmove_callback(kCanvas, &m, true, &Impl::OnTouch);
  emscripten_set_touchend_callback(kCanvas, &m, true, &Impl::OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, &m, true, &Impl::OnTouch);
  emscripten_set_mousedown_callback(kCanvas, &m, true, &Impl::OnMouse);
  emscripten_set_mousemove_callback(kCanvas, &m, true, &Impl::OnMouse);
  // Released outside the canvas still ends the hold.
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &m, true, &Impl::OnMouse);
  emscripten_set_visibilitychange_callback(&m, true, &Impl::OnVisibility);

  m.meshes = std::make_unique<MeshCache>(m.options.assetDir);
  m.textures = std::make_unique<TextureCache>(m.options.assetDir);
  // The scene's programs compile while the fonts bake and until the first frame draws.
  UseParallelShaderCompile();
  m.scene = std::make_unique<SceneRenderer>(*m.meshes, *m.textures, kShadowMapSize);
  // The skin panel's and the popup's pictures of each skin, as the window draws them.
  m.icons = std::make_unique<ModelIcons>(*m.meshes, *m.textures, kModelIconPixels);
  m.ui = std::make_unique<UiRenderer>(*m.textures);
  m.ui->SetModelIcons(m.icons.get());
}

Window::~Window() = default;

void Window::Poll(World& world) {
  Impl& m = *impl_;
  m.world = &world;
  m.FollowPage();
  m.FitCanvas(world.ui());
  TouchInput& input = world.input();
  for (const Impl::Event& e : m.events) {
    switch (e.kind) {
      case Impl::Kind::Press:
        input.Press(e.at);
        break;
      case Impl::Kind::Move:
        input.Move(e.at);
        break;
      case Impl::Kind::Release:
        input.Release(e.at);
        break;
    }
  }
  m.events.clear();
  m.FollowTextInput(world);
  if (m.chained) m.chained->Poll(world);
}

void Window::Render(World& world) {
  Impl& m = *impl_;
  emscripten_webgl_make_context_current(m.gl);
  m.FollowPage();
  auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  Clock::time_point t0 = Clock::now();
  m.icons->Render(world);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  try {
    m.scene->FinishPrograms();  // the first frame waits for the shaders here, once
    m.ui->FinishPrograms();
  } catch (const std::exception& e) {
    EM_ASM(
        {
          if (Module.onFatal) Module.onFatal(UTF8ToString($0));
        },
        e.what());
    throw;
  }
  m.scene->Draw(world, m.pixelW, m.pixelH);
  if (m.profiling) glFinish();
  Clock::time_point t1 = Clock::now();
  m.ui->Draw(world, m.pixelW, m.pixelH, m.hover, UiFrameSeconds(world));
  if (m.profiling) glFinish();
  Clock::time_point t2 = Clock::now();
  m.rendered = true;
  // The browser presents the drawing buffer when this animation frame returns.
  const SceneStats& st = m.scene->stats();
  m.timings = {ms(t0, t1), ms(t1, t2),           0, st.drawCalls + m.ui->drawCalls(), st.scenery,
               st.objects, m.ui->elementsDrawn()};
}

void Window::SetChainedInput(InputSource* source) {
  impl_->chained = source;
}

bool Window::quitRequested() const {
  return false;  // a page is closed by the browser, not by the game
}

bool Window::SaveScreenshot(const std::string&, std::string* why) {
  const char* line =
      "screenshot not saved: in the browser, take it from the page (the drawing buffer is not "
      "kept after it is shown)";
  Report(impl_->options.log, line);
  if (why) *why = line;
  return false;
}

int Window::width() const {
  return impl_->pixelW;
}

int Window::height() const {
  return impl_->pixelH;
}

void Window::SetProfiling(bool on) {
  impl_->profiling = on;
}

const FrameTimings& Window::lastFrameTimings() const {
  return impl_->timings;
}

const std::vector<const GameObject*>& Window::fadedOccluders() const {
  static const std::vector<const GameObject*> kNone;
  return impl_->scene ? impl_->scene->fadedOccluders() : kNone;
}

}  // namespace stilts::render
