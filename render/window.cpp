/*
 * Opens an SDL window with an OpenGL 3.3 core context, turns SDL events into the game's touch,
 * text and app events, and draws each frame into off-screen buffers before copying it to the
 * window. Window is a thin shell over Impl, which owns the SDL objects, GL targets, caches and
 * renderers. A frame goes Poll, then Render: Poll refits the UI canvas and handles input, and
 * Render draws model icons, scene and UI, resolves, swaps and paces. The hover point and canvas
 * that Poll leaves behind are what the UI is drawn with. Screenshots read the last resolved frame,
 * so they need a Render that got through first.
 */
#include "render/window.h"

#include <SDL.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/file_write.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "render/canvas.h"
#include "render/gl.h"
#include "render/image.h"
#include "render/model_icons.h"
#include "render/resources.h"
#include "render/scene_renderer.h"
#include "render/ui_renderer.h"

#ifndef STILTS_ASSET_DIR
// Used when WindowOptions gives no asset directory. This default is relative, so it resolves
// against the working directory unless the build defines another path.
#define STILTS_ASSET_DIR "assets"
#endif

namespace stilts::render {
namespace {

using Clock = std::chrono::steady_clock;

// Where a released pointer goes when the window loses it mid-press: off the canvas, so the
// release ends the hold without clicking whatever lies under the last position.
constexpr Vec2 kNowhere{-10000, -10000};

// The UI model lays out on the canvas this window shows, inside a tall phone's safe area.
void FitCanvas(SDL_Window* window, Ui& ui) {
  // Window units, not drawable pixels. A zero height passes an aspect of 0 instead of dividing by
  // it.
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  Vec2 canvas = CanvasFit::CanvasFor(w, h);
  ui.SetCanvas(canvas, h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 0);
  CanvasFit::SafeInsets(canvas, ui.safeTop, ui.safeBottom);
}

constexpr int kShadowMapSize = 2048;
constexpr int kModelIconPixels = 192;  // the largest icon is 180 canvas units

// Must run before SDL_CreateWindow, because SDL reads these attributes while creating the window
// and its context. The window asks for no depth or stencil bits: depth testing happens in the
// off-screen targets, and the window only receives a colour copy.
void SetContextAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// Needs a current context. The major version decides first: 4.1 passes although its minor is below
// 3, while 3.2 fails.
bool VersionAtLeast33() {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  return major > 3 || (major == 3 && minor >= 3);
}

// A missing renderer string counts as software too, so the doubtful case gets the cheaper path
// without multisampling.
bool SoftwareRasteriser() {
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!r) return true;
  return std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe") || std::strstr(r, "SWR") ||
         std::strstr(r, "Software");
}

void Report(Log* log, const std::string& line) {
  if (log)
    log->Error(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Length of the UTF-8 sequence that starts with byte `c` (1 for stray bytes).
size_t Utf8Length(unsigned char c) {
  // Tested from the longest form down, since each lead byte also passes the lower limits: 0xE2
  // gives 3, 0xC3 gives 2. Continuation bytes (0x80 to 0xBF) fall through to 1, so a caller
  // stepping by the result still advances.
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

}  // namespace

// Tries the real steps with a hidden 16×16 window: video, window, context, version. Each success
// is undone in reverse order on the way out. SDL counts subsystem starts, so the final quit does
// not stop video for a Window that is already open. `why` is written only on failure.
bool DisplayAvailable(std::string* why) {
  // Probed afresh each time: it is asked once per run, and a cached answer would be state
  // shared by every world in the process.
  std::string reason;
  bool ok = false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reason = std::string("SDL video does not start: ") + SDL_GetError();
  } else {
    SetContextAttributes();
    SDL_Window* w = SDL_CreateWindow("probe", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16,
                                     16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w) {
      reason = std::string("no OpenGL window: ") + SDL_GetError();
    } else {
      SDL_GLContext ctx = SDL_GL_CreateContext(w);
      if (!ctx) {
        reason = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
      } else {
        ok = VersionAtLeast33();
        if (!ok) reason = "the OpenGL context is older than 3.3";
        SDL_GL_DeleteContext(ctx);
      }
      SDL_DestroyWindow(w);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  if (!ok && why) *why = reason;
  return ok;
}

// Everything the window owns. It is filled step by step by the Window constructor, and the
// destructor copes with any prefix of those steps.
struct Window::Impl {
  WindowOptions options;
  bool sdlStarted = false;
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool software = false;

  // Declared in order of dependence: scene and icons are built from both caches, and the UI holds
  // a reference to the textures and a raw pointer to the icons. Tear-down has to run the other
  // way.
  std::unique_ptr<MeshCache> meshes;
  std::unique_ptr<TextureCache> textures;
  std::unique_ptr<SceneRenderer> scene;
  std::unique_ptr<ModelIcons> icons;
  std::unique_ptr<UiRenderer> ui;

  // The frame is drawn off screen (multisampled on real GPUs), resolved into `resolveFbo`, then
  // copied to the window: the resolved copy survives the swap, so screenshots read it.
  int samples = 0;
  // Pixel size of the current targets. A width of 0 means there are none, which Render and
  // ReadFrame test before touching the buffers.
  int targetW = 0, targetH = 0;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint resolveFbo = 0, resolveColor = 0, resolveDepth = 0;
  bool rendered = false;

  // Not owned; polled after SDL's own events. Null when nothing is chained.
  InputSource* chained = nullptr;
  bool quit = false;
  // The one device that holds the current press. Until it lets go, presses from other devices or
  // fingers are ignored, so the game sees a single pointer.
  enum class Pointer { None, Mouse, Finger } primary = Pointer::None;
  // Meaningful only while `primary` is Finger.
  SDL_FingerID finger = 0;
  UiHover hover;
  // Whether SDL text input was started here, so start and stop are called only on a change.
  bool textInput = false;

  bool profiling = false;
  FrameTimings timings;
  // The deadline of the frame being paced; a zero time point means pacing has not begun.
  Clock::time_point nextFrame{};

  // Also runs when the Window constructor throws, because `impl_` is complete by then. GL objects
  // must be deleted while their context is current, so the renderers go first, then the targets,
  // then the context. If the context was never made, the renderers were not either, and that block
  // is skipped.
  ~Impl() {
    if (gl) {
      SDL_GL_MakeCurrent(window, gl);
      ui.reset();
      icons.reset();
      scene.reset();
      textures.reset();
      meshes.reset();
      DeleteTargets();
      SDL_GL_DeleteContext(gl);
    }
    if (textInput) SDL_StopTextInput();
    if (window) SDL_DestroyWindow(window);
    if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Zero names are skipped and everything is zeroed afterwards, so it can run on half-made targets
  // or twice in a row. Needs the context current.
  void DeleteTargets() {
    GLuint fbos[] = {msFbo, resolveFbo};
    GLuint rbs[] = {msColor, msDepth, resolveColor, resolveDepth};
    for (GLuint f : fbos)
      if (f) glDeleteFramebuffers(1, &f);
    for (GLuint r : rbs)
      if (r) glDeleteRenderbuffers(1, &r);
    msFbo = msColor = msDepth = resolveFbo = resolveColor = resolveDepth = 0;
    targetW = targetH = 0;
  }

  // Returns a new renderbuffer that the caller must delete, and leaves it bound. `samples` of 0
  // selects plain storage.
  static GLuint Storage(GLenum format, int samples, int w, int h) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 0)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    else
      glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    return rb;
  }

  // Replaces both framebuffers, all or nothing: on failure the partial set is deleted and the size
  // stays 0. Leaves the window's own framebuffer bound.
  bool MakeTargets(int w, int h) {
    DeleteTargets();
    glGenFramebuffers(1, &resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
    resolveColor = Storage(GL_RGBA8, 0, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
    // Depth belongs to whichever buffer the scene is drawn into. With multisampling that is
    // `msFbo`, and the resolve buffer only ever receives colour.
    if (samples == 0) {
      resolveDepth = Storage(GL_DEPTH_COMPONENT24, 0, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, resolveDepth);
    }
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && samples > 0) {
      glGenFramebuffers(1, &msFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
      msColor = Storage(GL_RGBA8, samples, w, h);
      msDepth = Storage(GL_DEPTH_COMPONENT24, samples, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
      ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (ok) {
      targetW = w;
      targetH = h;
    } else {
      DeleteTargets();
    }
    return ok;
  }

  // Rebuilds only when the size changes. Once multisampling has failed, `samples` stays 0 for the
  // life of the window, and Render then draws straight into `resolveFbo`. The caller checks
  // `targetW` to learn whether the second attempt worked.
  void EnsureTargets(int w, int h) {
    if (w == targetW && h == targetH) return;
    if (!MakeTargets(w, h) && samples > 0) {
      samples = 0;  // no multisampling on this driver: plain targets still work
      MakeTargets(w, h);
    }
  }

  // Maps window units to the canvas, the units SDL reports the mouse in; Render works with the
  // drawable size instead.
  CanvasFit InputFit() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return CanvasFit::For(w, h);
  }

  // Null when nothing is selected, the selected object is inactive, or it has no input field.
  // Typing, key handling and the text input switch all ask here, so they agree on where text goes.
  UiInputField* SelectedField(World& world) const {
    GameObject* o = world.ui().currentSelected().get();
    return o && o->activeInHierarchy() ? o->GetComponent<UiInputField>() : nullptr;
  }

  void ReleasePrimary(World& world, Vec2 at) {
    primary = Pointer::None;
    world.input().Release(at);
  }

  // Applies one SDL event. The pointer cases form a small state machine around `primary`: a press
  // claims it, and moves and releases count only from the device that holds it.
  void Handle(World& world, const SDL_Event& e) {
    TouchInput& input = world.input();
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) hover.valid = false;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          // Clearing `primary` here also means that a button or finger release arriving later is
          // ignored, so the hold ends just once.
          if (primary != Pointer::None) ReleasePrimary(world, kNowhere);
          input.RaiseAppEvent(TouchInput::AppEvent::FocusLost);
        }
        break;
      case SDL_MOUSEMOTION:
        // SDL also makes mouse events out of touches; the finger events below already cover those.
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        hover = {true, InputFit().ToCanvas(static_cast<float>(e.motion.x),
                                           static_cast<float>(e.motion.y))};
        if (primary == Pointer::Mouse) input.Move(hover.point);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        Vec2 p =
            InputFit().ToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        hover = {true, p};
        if (e.type == SDL_MOUSEBUTTONDOWN && primary == Pointer::None) {
          primary = Pointer::Mouse;
          input.Press(p);
        } else if (e.type == SDL_MOUSEBUTTONUP && primary == Pointer::Mouse) {
          ReleasePrimary(world, p);
        }
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // The reverse case: touches SDL made from the mouse are left to the mouse events.
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        // Finger positions are fractions of the window, so they are scaled first: x of 0.5 in an
        // 800-wide window is 400.
        Vec2 p = CanvasFit::For(w, h).ToCanvas(e.tfinger.x * w, e.tfinger.y * h);
        if (e.type == SDL_FINGERDOWN) {
          if (primary != Pointer::None) break;  // later fingers do not steer
          primary = Pointer::Finger;
          finger = e.tfinger.fingerId;
          input.Press(p);
        } else if (primary == Pointer::Finger && e.tfinger.fingerId == finger) {
          if (e.type == SDL_FINGERMOTION)
            input.Move(p);
          else
            ReleasePrimary(world, p);
        }
        break;
      }
      case SDL_TEXTINPUT:
        if (UiInputField* field = SelectedField(world)) {
          // Whole characters only, so the length limit never cuts one in half.
          const char* s = e.text.text;
          size_t n = std::strlen(s);
          for (size_t i = 0; i < n;) {
            // Clamped to the bytes left, so a sequence cut short at the end of the event is not
            // read past the terminator.
            size_t len = std::min(Utf8Length(static_cast<unsigned char>(s[i])), n - i);
            // The limit counts bytes. With a limit of 10 and 9 bytes in the field, a two-byte "é"
            // would make 11, so it and the rest of this event are dropped.
            if (field->text.size() + len > field->characterLimit) break;
            field->Type(std::string_view(s + i, len));
            i += len;
          }
        }
        break;
      case SDL_KEYDOWN: {
        SDL_Keycode key = e.key.keysym.sym;
        // Checked before the selected field, so Back works while typing too.
        if (key == SDLK_ESCAPE) {
          // The back key: the game pauses (or resumes); where nothing takes it, it quits.
          if (!input.RaiseAppEvent(TouchInput::AppEvent::Back)) quit = true;
        } else if (UiInputField* field = SelectedField(world)) {
          if (key == SDLK_BACKSPACE) {
            // Drop a whole UTF-8 character: its continuation bytes, then its lead byte.
            while (!field->text.empty() &&
                   (static_cast<unsigned char>(field->text.back()) & 0xC0) == 0x80)
              field->Backspace();
            // For "é" (C3 A9) the loop removes A9 and this call removes C3. For an ASCII letter
            // the loop does nothing.
            field->Backspace();
          } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_RETURN2) {
            // Deselecting comes first, so a selection made in the course of EndEdit would not be
            // wiped. UpdateTextInput then sees no field and stops SDL's text input.
            world.ui().SetSelected(nullptr);
            field->EndEdit();
          }
        }
        break;
      }
      default:
        break;
    }
  }

  // Compares the selection with `textInput` and calls SDL only when they differ. Poll runs it
  // after the events, since those may have changed the selection.
  void UpdateTextInput(World& world) {
    UiInputField* field = SelectedField(world);
    if (field && !textInput) {
      Rect r = field->gameObject().GetComponent<UiRect>()
                   ? field->gameObject().GetComponent<UiRect>()->CanvasRect()
                   : Rect{};
      CanvasFit fit = InputFit();
      // Canvas y grows upwards and window y downwards, so the field's top-left corner is at `r.y +
      // r.h`. SDL uses the area to place input method windows near the field.
      Vec2 tl = fit.ToPixels({r.x, r.y + r.h});
      SDL_Rect area{static_cast<int>(tl.x), static_cast<int>(tl.y),
                    static_cast<int>(r.w * fit.scale), static_cast<int>(r.h * fit.scale)};
      SDL_SetTextInputRect(&area);
      SDL_StartTextInput();
      textInput = true;
    } else if (!field && textInput) {
      SDL_StopTextInput();
      textInput = false;
    }
  }

  void Pace(World& world) {
    int fps = world.time().targetFrameRate;
    // Without vsync the loop runs free; the check on `fps` also guards the division below.
    if (!options.vsync || fps <= 0) return;
    // Vsync normally sets the pace and this never sleeps; it keeps displays that do not block on
    // swap (or faster ones than the game asks for) from running flat out.
    auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    Clock::time_point now = Clock::now();
    // Deadlines advance by whole periods, so small delays do not add up. At 50 fps the period is
    // 20 ms: with the last deadline at 100, a frame done at 110 sleeps until 120. One done at 125
    // is more than a period late, so counting restarts there and the next deadline is 145, with no
    // burst of frames to catch up.
    if (nextFrame.time_since_epoch().count() == 0 || nextFrame + period < now) nextFrame = now;
    nextFrame += period;
    if (nextFrame - now > std::chrono::milliseconds(1)) std::this_thread::sleep_until(nextFrame);
  }
};

// Opens the window and builds every renderer, or throws std::runtime_error. Each handle is stored
// in Impl as soon as it exists, so a throw at any step releases what was made before it.
Window::Window(WindowOptions options) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.options = std::move(options);
  if (m.options.assetDir.empty()) m.options.assetDir = STILTS_ASSET_DIR;
  // Lets the click that brings the window to the front count as a press as well.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Keeps SDL from asking X11 window managers to switch off desktop compositing, which it does by
  // default.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw std::runtime_error(std::string("SDL video does not start: ") + SDL_GetError());
  m.sdlStarted = true;
  SetContextAttributes();
  m.window =
      SDL_CreateWindow(m.options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       std::max(m.options.width, 1), std::max(m.options.height, 1),
                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (!m.window) throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
  m.gl = SDL_GL_CreateContext(m.window);
  if (!m.gl) throw std::runtime_error(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(m.window, m.gl);
  if (!VersionAtLeast33()) throw std::runtime_error("the OpenGL context is older than 3.3");
  SDL_GL_SetSwapInterval(m.options.vsync ? 1 : 0);
  SDL_StopTextInput();  // SDL starts with text input on; it runs only while a field is selected

  m.software = SoftwareRasteriser();
  m.samples = m.software ? 0 : 4;  // 4× MSAA doubles the frame time of a software rasteriser
  m.meshes = std::make_unique<MeshCache>(m.options.assetDir);
  m.textures = std::make_unique<TextureCache>(m.options.assetDir);
  m.scene = std::make_unique<SceneRenderer>(*m.meshes, *m.textures, kShadowMapSize);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(m.window, &w, &h);
  m.icons = std::make_unique<ModelIcons>(*m.meshes, *m.textures, kModelIconPixels);
  m.ui = std::make_unique<UiRenderer>(*m.textures);
  // The UI keeps this bare pointer, so the icons must outlive it; ~Impl resets the UI first.
  m.ui->SetModelIcons(m.icons.get());
  // After the UI's set-up, so the driver compiled the scene's shaders meanwhile.
  m.scene->FinishPrograms();
  m.ui->FinishPrograms();
  // Made now rather than at the first Render, so a driver that cannot provide them fails in the
  // constructor.
  m.EnsureTargets(w, h);
  if (!m.targetW) throw std::runtime_error("cannot make the off-screen frame buffers");
}

// Defined here because destroying `impl_` needs the complete Impl type.
Window::~Window() = default;

// The canvas is refitted before the events, so pointer positions and the UI layout refer to the
// same window size. The chained source comes last and adds to what SDL delivered.
void Window::Poll(World& world) {
  Impl& m = *impl_;
  FitCanvas(m.window, world.ui());
  SDL_Event e;
  while (SDL_PollEvent(&e)) m.Handle(world, e);
  m.UpdateTextInput(world);
  if (m.chained) m.chained->Poll(world);
}

// Draws, shows and paces one frame. A minimised window or missing targets return early, without a
// swap, a pause or new timings, so a caller's loop is not slowed by those calls.
void Window::Render(World& world) {
  Impl& m = *impl_;
  SDL_GL_MakeCurrent(m.window, m.gl);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(m.window, &w, &h);
  if (w <= 0 || h <= 0) return;  // minimised
  m.EnsureTargets(w, h);
  if (!m.targetW) return;

  auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  Clock::time_point t0 = Clock::now();
  // Runs before the target is bound, so framebuffer changes made for the icons do not matter, and
  // before the UI, which shows these pictures.
  m.icons->Render(world);
  glBindFramebuffer(GL_FRAMEBUFFER, m.samples ? m.msFbo : m.resolveFbo);
  m.scene->Draw(world, w, h);
  // GL calls return before the GPU has done the work. Waiting here charges the scene's cost to the
  // scene; without profiling the times mostly cover issuing commands.
  if (m.profiling) glFinish();
  Clock::time_point t1 = Clock::now();
  m.ui->Draw(world, w, h, m.hover, UiFrameSeconds(world));
  if (m.profiling) glFinish();
  Clock::time_point t2 = Clock::now();

  // Blits obey the scissor test, so a clip rectangle left on by the UI would cut the copy.
  glDisable(GL_SCISSOR_TEST);
  // Averages the samples into the single-sample buffer. Source and target rectangles are the same
  // size, as GL requires when resolving.
  if (m.samples) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.resolveFbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m.resolveFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  SDL_GL_SwapWindow(m.window);
  if (m.profiling) glFinish();
  Clock::time_point t3 = Clock::now();
  m.rendered = true;

  const SceneStats& st = m.scene->stats();
  // Filled by position, so the order must match the fields of FrameTimings. The last stamp
  // precedes Pace, which keeps the sleep out of the numbers.
  m.timings = {ms(t0, t1),           ms(t1, t2),
               ms(t2, t3),           st.drawCalls + m.icons->drawCalls() + m.ui->drawCalls(),
               st.scenery,           st.objects,
               m.ui->elementsDrawn()};
  m.Pace(world);
}

void Window::SetChainedInput(InputSource* source) {
  impl_->chained = source;
}

bool Window::quitRequested() const {
  return impl_->quit;
}

// Copies the last resolved frame into `out` as opaque RGBA, top row first. Returns false and
// leaves `out` alone when no frame has been drawn or the targets are gone.
bool Window::ReadFrame(Image& out) {
  Impl& m = *impl_;
  if (!m.rendered || !m.targetW) return false;
  SDL_GL_MakeCurrent(m.window, m.gl);
  const int w = m.targetW, h = m.targetH;
  // Widened before multiplying, so the byte count is not computed in int.
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
  out.width = w;
  out.height = h;
  out.rgba.resize(pixels.size());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m.resolveFbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  const size_t stride = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y) {  // GL rows run bottom-up, images top-down
    // With h = 3, image row 0 takes GL row 2 and row 2 takes GL row 0. Alpha is then set to 255,
    // because blending may have left other values that would make the picture see-through.
    std::memcpy(&out.rgba[y * stride], &pixels[(h - 1 - y) * stride], stride);
    for (size_t x = 3; x < stride; x += 4) out.rgba[y * stride + x] = 255;
  }
  return true;
}

bool Window::SaveScreenshot(const std::string& pngPath, std::string* why) {
  Impl& m = *impl_;
  // Sends the message to the log (or stderr) and to `why`, and returns false so that callers can
  // return it directly.
  auto fail = [&m, why](const std::string& line) {
    Report(m.options.log, line);
    if (why) *why = line;
    return false;
  };
  Image frame;
  if (!ReadFrame(frame)) return fail("screenshot not saved: no frame has been rendered yet");
  // Encoded in memory and written whole: a full disk leaves no cut-off picture behind.
  std::string png;
  // Captures nothing, so it converts to the plain function pointer stb expects; the string travels
  // through the context argument. It appends because the encoder may deliver its output in pieces.
  auto append = [](void* to, void* data, int size) {
    static_cast<std::string*>(to)->append(static_cast<const char*>(data),
                                          static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, frame.width, frame.height, 4, frame.rgba.data(),
                              frame.width * 4))
    return fail("screenshot not saved: cannot encode " + pngPath);
  if (std::string error = WriteFileWhole(pngPath, png); !error.empty())
    return fail("screenshot not saved: " + error);
  return true;
}

// Drawable pixels, the size Render draws at, not the window units of pointer events.
int Window::width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}

int Window::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}

// Takes effect at the next Render, where it adds waits for the GPU that slow the frame.
void Window::SetProfiling(bool on) {
  impl_->profiling = on;
}

// Refers to storage that the next completed Render overwrites; copy it to compare frames.
const FrameTimings& Window::lastFrameTimings() const {
  return impl_->timings;
}

const std::vector<const GameObject*>& Window::fadedOccluders() const {
  // Static, so the returned reference stays valid when there is no scene to ask.
  static const std::vector<const GameObject*> kNone;
  return impl_->scene ? impl_->scene->fadedOccluders() : kNone;
}

}  // namespace stilts::render
