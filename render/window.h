// The game window: an SDL2 window with an OpenGL 3.3 core context that feeds pointer and keyboard
// events into the world (InputSource) and draws the scene and the UI model (FrameRenderer).
//
// The app owns the loop:
//   Window win(options);
//   world.SetInputSource(&win);
//   world.SetFrameRenderer(&win);
//   while (!win.quitRequested()) world.Frame(measuredDt);
// Use it from the thread that created it.
#pragma once

#include <memory>
#include <string>

#include "platform/engine.h"

namespace stilts::render {

struct WindowOptions {
  int width = 540;
  int height = 960;
  /// Waits for the display's refresh on swap and paces frames to Time::targetFrameRate. Off:
  /// frames run as fast as they can (tests, benchmarks).
  bool vsync = true;
  std::string title = "Stilts";
  /// Folder that OBJ, texture and sprite paths are relative to; empty for the build's assets/.
  std::string assetDir;
  /// Where the window's errors go (an unsaved screenshot); stderr when none.
  Log* log = nullptr;
};

/// True when a window can be opened (SDL video starts and a GL 3.3 core context can be made);
/// otherwise false with a one-line reason in *why (when given).
bool DisplayAvailable(std::string* why);

/// Costs of the last rendered frame in milliseconds of wall time. With profiling on, every pass
/// waits for the GPU to finish, so each figure includes its own rasterisation.
struct FrameTimings {
  double sceneMs = 0;    // shadow map, sky and meshes
  double uiMs = 0;       // UI model through ImGui
  double presentMs = 0;  // copy to the window and swap
  int drawCalls = 0;     // every draw call of the frame: the 3D pass's batches, the sky, the UI
  int meshObjects = 0;   // objects with a mesh seen by the 3D pass
  int uiElements = 0;
};

class Window : public InputSource, public FrameRenderer {
 public:
  /// Opens the window; throws std::runtime_error with a one-line reason.
  explicit Window(WindowOptions options);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Step 1 of a frame: window events into world.input() and the selected input field, then the
  /// chained source.
  void Poll(World& world) override;
  /// Step 6 of a frame: the 3D scene, then the UI model, then the swap.
  void Render(World& world) override;
  /// A source polled after the window's own events each frame (e.g. the autopilot); may be null.
  void SetChainedInput(InputSource* source);
  /// The window was closed or Escape was pressed.
  bool quitRequested() const;
  /// Writes the last rendered frame as a PNG, whole or not at all (platform/file_write.h).
  /// False, with a line in the world's log (or stderr when no world runs) and in `why` when
  /// given, when nothing was rendered yet or the file cannot be written.
  bool SaveScreenshot(const std::string& pngPath, std::string* why = nullptr);
  /// Drawable size in pixels.
  int width() const;
  int height() const;

  /// Makes every pass wait for the GPU so FrameTimings splits the frame honestly (benchmarks).
  void SetProfiling(bool on);
  const FrameTimings& lastFrameTimings() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace stilts::render
