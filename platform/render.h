// What the game tells the renderer: meshes, materials, the main camera and simple animations.
// Headless runs keep all of it as data (animations still play: they move and scale objects).
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace stilts {

/// A mesh by name: a built-in primitive ("box", "sphere", "cylinder", "capsule", "ramp") or an
/// OBJ file path inside assets/.
struct Mesh {
  std::string name = "box";
  bool operator==(const Mesh&) const = default;
};

struct Material {
  std::string name;
  Color color = Color::White();
  /// Texture path inside assets/, empty for none.
  std::string texture;
  bool operator==(const Material&) const = default;
};

/// Holds the mesh of an object.
class MeshFilter : public Component {
 public:
  Mesh mesh;
};

/// Draws the object's MeshFilter with its materials (one per sub-mesh; the first is used for
/// primitives).
class MeshRenderer : public Component {
 public:
  std::vector<Material> materials{Material{}};
  bool enabled = true;
  bool castShadows = true;
};

/// Shows a 3D model in the UI element on the same object (which needs a UiImage to be drawn): the
/// window draws `model` and everything under it into a square image, turned by `turn` (Euler
/// degrees), lit by the scene's sun and fitted to the image. The model itself may be inactive, so
/// it stays out of the game view; its parts' own active flags count. Headless it is data only.
class UiModelView : public Component {
 public:
  Ref<GameObject> model;
  Vec3 turn{};
};

/// The view the window draws from; the first active one is the main camera.
class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees, for a 9:16 view
  float nearPlane = 0.1f;
  float farPlane = 500;
  /// Moves the picture sideways by this share of the half width (an off-axis view), so a
  /// camera that looks at one racer can frame the field beside it. Negative moves it left.
  float lensShiftX = 0;
  /// Moves the picture up or down by this share of the half height without turning the camera:
  /// negative puts what it looks at lower on the screen, with more of the view above it.
  float lensShiftY = 0;
  /// View effects drawn on top of the camera's own pose and lens (a shake, a boost's wider
  /// view): the renderer and the world labels add them, the object's transform never moves, and
  /// nothing in a race reads them. `viewShake` is in metres along the camera's right, up and
  /// forward; `fovKick` in degrees added to fieldOfView.
  Vec3 viewShake{};
  float fovKick = 0;

  /// Where the picture is taken from: the camera's position moved by `viewShake`.
  Vec3 ViewPosition() const {
    const Transform& t = transform();
    return t.position() + t.rotation() * viewShake;
  }

  /// Tangent of half the vertical view angle for a view of `aspect` (width / height), kick
  /// included: a view narrower than 9:16 opens up vertically so it sees as wide as a 9:16 one.
  float TanHalfY(float aspect) const {
    constexpr float kReference = 9.0f / 16.0f;
    float t = std::tan((fieldOfView + fovKick) * 0.5f * kDeg2Rad);
    return aspect > 0 && aspect < kReference ? t * kReference / aspect : t;
  }
};

/// A simple keyframe-free clip: over `duration` seconds the object's local scale and position
/// move from their values at play time by the given factors and offsets; optionally it spins and
/// hides the object at the end.
struct AnimationClip {
  std::string name;
  float duration = 0.5f;
  Vec3 scaleFrom = Vec3::One();  // multiplies the scale at play time
  Vec3 scaleTo = Vec3::One();
  Vec3 moveBy{};  // local offset reached at the end
  float spinDegreesPerSecond = 0;
  bool hideAtEnd = false;
  bool restoreAtEnd = false;   // put scale and position back when done
  bool absoluteScale = false;  // scaleFrom/scaleTo are the scales themselves (an object
                               // kept at scale zero while at rest pops up and back)
};

/// Plays clips on its object. The first clip is the default clip.
class Animation : public Behaviour {
 public:
  // Only a playing animation ticks: a race holds dozens that wait for their moment.
  Animation() { SetTicking(false); }
  std::vector<AnimationClip> clips;
  /// Plays the default clip from the start.
  void Play();
  /// Plays the named clip; an unknown name is logged and ignored.
  void Play(std::string_view clip);
  bool isPlaying() const { return playing_ >= 0; }
  const std::string& lastPlayed() const { return lastPlayed_; }
  int playCount() const { return playCount_; }

  void onTick() override;

 private:
  void Finish();
  int playing_ = -1;
  float t_ = 0;
  Vec3 startScale_{}, startPos_{};
  std::string lastPlayed_;
  int playCount_ = 0;
};

/// State-machine stand-in: remembers triggers and the state they lead to.
class Animator : public Component {
 public:
  void SetTrigger(std::string_view name) { triggers_.emplace_back(name); }
  const std::vector<std::string>& triggers() const { return triggers_; }

 private:
  std::vector<std::string> triggers_;
};

}  // namespace stilts
