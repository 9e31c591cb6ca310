/*
 * Draws the world into the framebuffer bound when Draw is called. Draw builds a Frame from the
 * camera and light, Collect turns visible objects and scenery into items, BuildBatches sorts those
 * and joins equal neighbours into instanced batches, and the shadow, opaque, sky and see-through
 * passes walk the batches. The item, order, instance and batch lists are members refilled each
 * frame; order_ points into items_, so the steps must keep this order. Colour is not cleared,
 * because the sky fills the pixels the opaque meshes leave. Shader programs are started in the
 * constructor and waited for in Draw.
 */
#include "render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/render.h"
#include "render/gl_program.h"

namespace stilts::render {
namespace {

// Ambient light, tuned with the default sun so a sunlit flat top shows its material colour
// almost exactly; a theme's sun tints it.
constexpr float kSkyAmbient[3] = {0.37f, 0.41f, 0.47f};
// Ambient for a face looking straight down; the shader blends towards the sky value by the
// normal's y, so a wall gets half of each.
constexpr float kGroundAmbient[3] = {0.30f, 0.28f, 0.25f};
constexpr float kShadowDistance = 60;  // metres of view covered by the shadow map
constexpr float kCasterReach = 60;     // metres toward the sun still casting into the map

// The locations match AttribSlot: the mat4 takes slots 3 to 6 and the mat3 slots 7 to 9. m[0][3]
// and m[1][3] are floats 3 and 7 of the column-major instance matrix, where the collecting code
// puts the chequer. They must be zeroed before the multiplication, or they would leak into w and
// bend the mesh.
const char* kSceneVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;
layout(location = 7) in mat3 iNormal;
layout(location = 10) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec2 vChecker;
void main() {
  // An instance's transform is affine: its bottom row carries the chequer (size, shade).
  mat4 m = iModel;
  vChecker = vec2(m[0][3], m[1][3]);
  m[0][3] = 0.0;
  m[1][3] = 0.0;
  vec4 world = m * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = iNormal * aNormal;
  vUv = aUv;
  vColor = vec4(iColor.rgb * iColor.rgb, iColor.a);
  gl_Position = uViewProj * world;
}
)";

// With a chequer size of 2, the point (3, 0, 1) on a floor lies in cell (1, 0, 0); the sum is odd,
// so the albedo is multiplied by the shade squared. fwidth is taken outside the branch because
// derivatives are undefined where neighbouring pixels may branch differently, and the max() there
// avoids dividing by a size of 0. Sunlight returns 1 for faces turned from the sun, which ndl
// already darkens, and for points outside the shadow map. Fog follows 1 - exp(-f²): at f = 1 about
// 63% of the colour is fog.
const char* kSceneFs = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec2 vChecker;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform mat4 uLightViewProj;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform float uShadowTexel;
uniform float uNormalOffset;
uniform int uShadowsOn;
uniform int uTextured;
uniform vec2 uShadowFade;
out vec4 fragColor;
// A tile seam's half width, in tiles, and how much light it takes from the albedo.
const float kSeam = 0.035;
const float kSeamDark = 0.5;

float Sunlight(vec3 n, float ndl, float dist) {
  if (uShadowsOn == 0 || ndl <= 0.0) return 1.0;
  vec4 ls = uLightViewProj * vec4(vWorld + n * uNormalOffset, 1.0);
  vec3 c = ls.xyz * 0.5 + 0.5;
  if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
  float ref = c.z - 0.0004;
  // Four bilinear compares on a rotated grid: a soft edge about two texels wide.
  vec2 a = vec2(0.4, 1.2) * uShadowTexel, b = vec2(1.2, -0.4) * uShadowTexel;
  float s = texture(uShadowMap, vec3(c.xy + a, ref)) + texture(uShadowMap, vec3(c.xy - a, ref)) +
            texture(uShadowMap, vec3(c.xy + b, ref)) + texture(uShadowMap, vec3(c.xy - b, ref));
  s *= 0.25;
  return mix(s, 1.0, smoothstep(uShadowFade.x, uShadowFade.y, dist));
}

void main() {
  vec3 n = normalize(vNormal);
  vec4 tex = uTextured != 0 ? texture(uTex, vec2(vUv.x, 1.0 - vUv.y)) : vec4(1.0);
  // Lighting runs in linear light; squaring and square roots stand in for the sRGB curve.
  vec3 albedo = vColor.rgb * tex.rgb * tex.rgb;
  // Each square is laid as four tiles. Their seams show where a square spans many pixels (the
  // track under a tall phone's camera) and fade before they crowd into shimmer far off.
  vec3 tiles = vWorld * (2.0 / max(vChecker.x, 0.01));
  vec3 seamWidth = fwidth(tiles);
  if (vChecker.x > 0.0) {
    // Squares in 3D, so walls are chequered as floors are; a floor's own height would flicker
    // between two rows of squares, so flat faces leave it out.
    vec3 cell = floor(vWorld / vChecker.x);
    if (abs(n.y) > 0.5) cell.y = 0.0;
    if (mod(cell.x + cell.y + cell.z, 2.0) > 0.5) albedo *= vChecker.y * vChecker.y;
    vec3 gap = 0.5 - abs(fract(tiles) - 0.5);
    vec3 seam = 1.0 - smoothstep(vec3(kSeam) - seamWidth, vec3(kSeam) + seamWidth, gap);
    seam *= 1.0 - smoothstep(vec3(0.04), vec3(0.09), seamWidth);
    // Only the seams across the face: the one along its normal would paint the whole face.
    vec3 across = step(abs(n), vec3(0.5));
    albedo *= 1.0 - kSeamDark * max(max(seam.x * across.x, seam.y * across.y), seam.z * across.z);
  }
  float dist = distance(vWorld, uCameraPos);
  float ndl = max(dot(n, uLightDir), 0.0);
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vec3 lit = albedo * (ambient + uLightColor * ndl * Sunlight(n, ndl, dist));
  float f = max(dist - uFog.x, 0.0) * uFog.y;
  lit = mix(lit, uFogColor, 1.0 - exp(-f * f));
  fragColor = vec4(sqrt(lit), vColor.a * tex.a);
}
)";

// Clears the same two matrix cells as the scene shader. Left in, a chequer size of 2 would give a
// vertex at x = 1, y = 0 a w of 3 instead of 1, and its shadow would no longer match the mesh.
const char* kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 iModel;
uniform mat4 uLightViewProj;
void main() {
  mat4 m = iModel;
  m[0][3] = 0.0;
  m[1][3] = 0.0;
  gl_Position = uLightViewProj * (m * vec4(aPos, 1.0));
}
)";

// Depth is written without any shader output, and the shadow framebuffer has no colour attachment
// to fill.
const char* kDepthFs = R"(#version 330 core
void main() {}
)";

// A full-screen triangle at the far plane, drawn after the opaque meshes so only uncovered
// pixels pay for it. The view ray is linear across the screen, so it is interpolated unnormalised.
const char* kSkyVs = R"(#version 330 core
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec2 uTan;
out vec3 vRay;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vRay = uForward + uRight * (p.x * uTan.x) + uUp * (p.y * uTan.y);
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// y is the sine of the ray's elevation. At y = 0.5 the curve gives 1 - 0.5² = 0.75 of the zenith
// colour, so most of the change happens near the horizon. Below it the ground colour is complete
// at y = -1/6, about 10 degrees down.
const char* kSkyFs = R"(#version 330 core
in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
  float y = vRay.y * inversesqrt(dot(vRay, vRay));
  float up = 1.0 - (1.0 - max(y, 0.0)) * (1.0 - max(y, 0.0));
  vec3 c = y >= 0.0 ? mix(uHorizon, uZenith, up) : mix(uHorizon, uGround, min(-y * 6.0, 1.0));
  fragColor = vec4(c, 1.0);
}
)";

// The same square the shaders use. The fog colour passes through here and the shader's final
// square root undoes it, so fully fogged meshes end in the horizon colour that the sky shader
// writes directly.
float Linear(float c) {
  return c * c;
}

void SetColor(float* out, Color c) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// Climbs to the root on each call, so the cost grows with nesting depth. The parent's matrix goes
// on the left: a child at x = 1 under an unrotated parent at x = 5 with scale 2 lands at 5 + 2 × 1
// = 7. The rotation is normalised so that a quaternion whose length has drifted does not add
// scale.
Mat4 WorldMatrix(const Transform& t) {
  Mat4 local = Mat4::TRS(t.localPosition(), Normalized(t.localRotation()), t.localScale());
  return t.parent() ? WorldMatrix(*t.parent()) * local : local;
}

}  // namespace

// Clip-space planes of a view-projection, for sphere tests.
struct SceneRenderer::Planes {
  // Each plane is (a, b, c, d) with the normal pointing inwards, so a point is inside when ax + by
  // + cz + d is at least 0. The pairs are left and right, bottom and top, near and far.
  float p[6][4];
  explicit Planes(const Mat4& m) {
    for (int i = 0; i < 6; ++i) {
      int row = i / 2;
      float sign = (i % 2) ? -1.0f : 1.0f;
      float len2 = 0;
      for (int c = 0; c < 4; ++c) {
        // Clip space keeps -w <= x <= w, so w + x and w - x, as rows of the matrix, are the two
        // planes for x; y and z work alike.
        p[i][c] = m.at(3, c) + sign * m.at(row, c);
        if (c < 3) len2 += p[i][c] * p[i][c];
      }
      // Scaling by the normal's length turns the plane value into a distance in world units, which
      // Sees compares with a radius. A plane without a normal becomes all zeros and rejects
      // nothing, instead of dividing by zero.
      float inv = len2 > 0 ? 1.0f / std::sqrt(len2) : 0;
      for (float& v : p[i]) v *= inv;
    }
  }
  // A sphere is rejected when it lies wholly behind one plane: with radius 2, a centre at -1.5 is
  // kept and one at -2.5 is not. Near a corner a sphere outside the volume may still pass, which
  // costs a draw but loses nothing visible.
  bool Sees(Vec3 c, float r) const {
    for (const auto& q : p)
      if (q[0] * c.x + q[1] * c.y + q[2] * c.z + q[3] < -r) return false;
    return true;
  }
};

// Needs a current GL context. A shadowMapSize of 0 or less runs without shadows.
SceneRenderer::SceneRenderer(MeshCache& meshes, TextureCache& textures, int shadowMapSize)
    : meshes_(meshes), textures_(textures), shadowSize_(shadowMapSize) {
  // All three go to the driver before anything is read back; FinishPrograms waits for them.
  pending_[0] = StartProgram(kSceneVs, kSceneFs, "scene");
  pending_[1] = StartProgram(kDepthVs, kDepthFs, "shadow");
  pending_[2] = StartProgram(kSkyVs, kSkyFs, "sky");

  // The core profile refuses to draw without a vertex array bound, even for the sky triangle,
  // which takes its corners from gl_VertexID alone.
  glGenVertexArrays(1, &emptyVao_);
  glGenBuffers(1, &instanceBuffer_);

  if (shadowSize_ > 0) {
    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Lets the shader read the map through sampler2DShadow: a lookup returns the result of
    // comparing depths, not the depth, and linear filtering then softens that result.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    const GLenum none = GL_NONE;  // the form both desktop GL and GL ES take
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    // A driver that rejects this depth target costs the shadows, not the renderer: with the size
    // at 0, collection marks no casters, ShadowPass returns at once and the shader skips its
    // lookups.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      glDeleteFramebuffers(1, &shadowFbo_);
      glDeleteTextures(1, &shadowTexture_);
      shadowFbo_ = shadowTexture_ = 0;
      shadowSize_ = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  items_.reserve(512);
  order_.reserve(512);
  instances_.reserve(512);
  batches_.reserve(128);
}

// Returns at once when nothing is pending, so Draw can call it each frame.
void SceneRenderer::FinishPrograms() {
  if (!pending_[0].program && !pending_[1].program && !pending_[2].program) return;
  try {
    sceneProgram_ = FinishProgram(pending_[0]);
    depthProgram_ = FinishProgram(pending_[1]);
    skyProgram_ = FinishProgram(pending_[2]);
  } catch (...) {
    // Gives up the programs still pending before passing the error on. Those already finished sit
    // in their members, where the destructor deletes them.
    for (PendingProgram& p : pending_) DropProgram(p);
    throw;
  }
  auto u = [&](const char* name) { return glGetUniformLocation(sceneProgram_, name); };
  // Filled by position, so these names must stay in the order of the struct's fields. A name that
  // is not an active uniform gives -1, which the glUniform calls ignore.
  su_ = {u("uViewProj"),   u("uLightViewProj"), u("uLightDir"),     u("uLightColor"),
         u("uSkyAmbient"), u("uGroundAmbient"), u("uCameraPos"),    u("uFogColor"),
         u("uFog"),        u("uShadowTexel"),   u("uNormalOffset"), u("uShadowsOn"),
         u("uShadowFade"), u("uTex"),           u("uShadowMap"),    u("uTextured")};
  auto k = [&](const char* name) { return glGetUniformLocation(skyProgram_, name); };
  ku_ = {k("uRight"),  k("uUp"),      k("uForward"), k("uTan"),
         k("uZenith"), k("uHorizon"), k("uGround")};
  depthLightViewProj_ = glGetUniformLocation(depthProgram_, "uLightViewProj");
}

// Needs the GL context to be current. Programs may still be 0 here if Draw never ran; GL ignores
// deleting 0.
SceneRenderer::~SceneRenderer() {
  for (PendingProgram& p : pending_) DropProgram(p);
  glDeleteProgram(sceneProgram_);
  glDeleteProgram(depthProgram_);
  glDeleteProgram(skyProgram_);
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteBuffers(1, &instanceBuffer_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
}

// Without an Environment in the world, a default-constructed one supplies the light, sky and fog.
SceneRenderer::Light SceneRenderer::LightOf(const World& world) {
  static const Environment kDefault;
  const Environment* e = world.FindComponent<Environment>();
  if (!e) e = &kDefault;
  Light l{};
  l.toSun = Normalized(e->toSun);
  auto put = [](float* out, Color c, float k = 1) {
    out[0] = c.r * k;
    out[1] = c.g * k;
    out[2] = c.b * k;
  };
  put(l.sun, e->sun);
  // The ambient keeps the default sun's balance, tinted by this one's colour.
  const Color tint{e->sun.r / kDefault.sun.r, e->sun.g / kDefault.sun.g, e->sun.b / kDefault.sun.b};
  // Half of the ambient is fixed and half follows the tint: a sun with twice the default red has t
  // = 2 and raises the red ambient by 1.5, while a sun with no red still leaves half.
  for (int c = 0; c < 3; ++c) {
    // Reads r, g and b as three floats in a row, so Color must keep them adjacent and in that
    // order.
    const float t = (&tint.r)[c];
    l.skyAmbient[c] = kSkyAmbient[c] * (0.5f + 0.5f * t);
    l.groundAmbient[c] = kGroundAmbient[c] * (0.5f + 0.5f * t);
  }
  put(l.zenith, e->skyTop);
  put(l.horizon, e->skyHorizon);
  put(l.below, e->skyHorizon, 0.9f);
  l.fogStart = e->fogStart;
  l.fogDensity = e->fogDensity;
  return l;
}

// Returns the matrix from world to the sun's clip space, and in `texelWorld` the width of one
// shadow texel in metres, which ColorPass turns into its normal offset. The frame's basis, lens
// shift and light must be set before the call.
Mat4 SceneRenderer::FitShadow(const Frame& f, float nearPlane, float fovY, float aspect,
                              float* texelWorld) const {
  // A sphere around the first kShadowDistance metres of the view: its size does not change as
  // the camera turns, and its centre snaps to whole texels, so shadow edges do not crawl.
  float tanY = std::tan(fovY * kDeg2Rad * 0.5f), tanX = tanY * aspect;
  // Keeps the covered slice at least a metre deep, even when the near plane lies beyond
  // kShadowDistance.
  float n = nearPlane, d = std::max(kShadowDistance, n + 1);
  float mid = (n + d) * 0.5f;
  // A shifted lens sees along the axis through the middle of the picture, not along forward.
  Vec3 axis = f.forward - f.right * (f.shiftX * tanX) - f.up * (f.shiftY * tanY);
  Vec3 centre = f.eye + axis * mid;
  float radius = 0;
  for (float z : {n, d})
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f}) {
        Vec3 corner = f.eye + axis * z + f.right * (sx * tanX * z) + f.up * (sy * tanY * z);
        radius = std::max(radius, Distance(corner, centre));
      }
  // Whole metres absorb rounding noise in the corner distances. Otherwise the texel size would
  // waver from frame to frame and the snapping below would not hold.
  radius = std::ceil(radius);

  Vec3 fwd = -f.light.toSun;
  // Crossing with the world's forward axis rather than up keeps this basis defined for a sun
  // straight overhead; the product vanishes for a sun exactly along forward.
  Vec3 right = Normalized(Cross(Vec3::Forward(), fwd));
  Vec3 up = Cross(fwd, right);
  // Viewed from the world origin, not from the camera, so the grid of texels stays fixed in the
  // world while the camera moves.
  Mat4 view = Mat4::View(Vec3::Zero(), right, up, fwd);
  Vec3 c = view.TransformPoint(centre);
  float texel = 2 * radius / shadowSize_;
  // With texels of 0.05, a centre at 1.23 snaps to 24 × 0.05 = 1.20, so the map moves in whole
  // texels.
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  *texelWorld = texel;
  // Light travels towards larger z here, so the extra reach is taken off the near side: casters
  // between the sun and the visible sphere are still drawn into the map.
  Mat4 proj = Mat4::Ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                          c.z - radius - kCasterReach, c.z + radius);
  return proj * view;
}

// What one mesh drawn at `model` needs to be culled and lit; false when neither pass sees it.
bool SceneRenderer::Place(const GpuMesh& mesh, const Mat4& model, bool shadow, const Frame& f,
                          const Planes& view, const Planes& light, Item& item) const {
  // The matrix columns' lengths are the scales along the mesh's axes. The largest is used for the
  // whole sphere: a radius of 0.5 under scales 1, 3 and 2 becomes 1.5, which encloses the mesh
  // however it is stretched.
  float sx = Length({model.at(0, 0), model.at(1, 0), model.at(2, 0)});
  float sy = Length({model.at(0, 1), model.at(1, 1), model.at(2, 1)});
  float sz = Length({model.at(0, 2), model.at(1, 2), model.at(2, 2)});
  Vec3 centre = model.TransformPoint(mesh.centre);
  float radius = mesh.radius * std::max({sx, sy, sz});
  item.inView = view.Sees(centre, radius);
  // Tested apart from the view, since an object off screen can still throw its shadow into the
  // picture.
  item.castsShadow = shadow && shadowSize_ > 0 && light.Sees(centre, radius);
  if (!item.inView && !item.castsShadow) return false;
  item.mesh = &mesh;
  // Distance along the viewing direction, not straight from the eye; BuildBatches sorts by it.
  item.depth = Dot(centre - f.eye, f.forward);
  std::copy(std::begin(model.m), std::end(model.m), item.instance.model);
  NormalMatrix(model, item.instance.normal);
  return true;
}

// Fills items_ with one entry per submesh that the camera or the shadow map sees.
// OccluderFade::Begin has to come before the loop, because Occludes tests against the eye and
// racer it stores.
void SceneRenderer::Collect(World& world, const Frame& f) {
  items_.clear();
  Planes view(f.viewProj), light(f.lightViewProj);
  fade_.Begin(world, f.eye);
  for (const auto& owned : world.objects()) {
    GameObject* o = owned.get();
    if (!o || !o->activeInHierarchy() || o->pendingDestroy()) continue;
    // Handled before the renderer checks, so an object may carry scenery, a mesh of its own, or
    // both.
    if (auto* field = o->GetComponent<SceneryField>()) CollectField(world, *field, f, view, light);
    auto* renderer = o->GetComponent<MeshRenderer>();
    if (!renderer || !renderer->enabled) continue;
    auto* filter = o->GetComponent<MeshFilter>();
    if (!filter) continue;
    const GpuMesh* mesh = meshes_.Get(filter->mesh.name, world.log());
    if (!mesh) continue;
    // Counted before culling, unlike scenery, which counts what survives it.
    ++stats_.objects;

    Item item{};
    const Mat4 model = WorldMatrix(o->transform());
    if (!Place(*mesh, model, renderer->castShadows, f, view, light, item)) continue;
    // Asked just for objects in view, so shadow casters off screen are not listed as faded.
    const bool seeThrough =
        item.inView && fade_.Occludes(*o, model, mesh->boundsMin, mesh->boundsMax);
    // Submeshes beyond the material list share its last entry: three submeshes with two materials
    // use 0, 1 and 1.
    for (uint32_t s = 0; s < mesh->subMeshes.size(); ++s) {
      static const Material kDefault{};
      const Material& mat =
          renderer->materials.empty()
              ? kDefault
              : renderer->materials[std::min<size_t>(s, renderer->materials.size() - 1)];
      // An all but invisible material is left out of both passes, so it casts no shadow either.
      if (mat.color.a <= 0.002f) continue;
      // White also stands in for a texture that failed to load, so the mesh still shows its
      // material colour.
      GLuint tex = textures_.white();
      if (!mat.texture.empty())
        if (const GpuTexture* t = textures_.Get(mat.texture, world.log())) tex = t->id;
      item.subMesh = s;
      item.texture = tex;
      // An opaque occluder drops to 0.3 and so moves to the blended pass. Its castsShadow flag is
      // untouched, so it keeps its shadow while see-through.
      const float alpha = mat.color.a * (seeThrough ? OccluderFade::kAlpha : 1);
      item.transparent = alpha < 0.998f;
      SetColor(item.instance.color, mat.color);
      item.instance.color[3] = alpha;
      // Written after Place, which copies the whole matrix and would overwrite these two floats.
      item.instance.model[3] = mat.checker;
      item.instance.model[7] = mat.checkerShade;
      items_.push_back(item);
    }
  }
}

// Adds a field's items without a GameObject for each. They share one mesh and the white texture,
// carry a colour of their own, and are not tested against the racer's sight line.
void SceneRenderer::CollectField(World& world, const SceneryField& field, const Frame& f,
                                 const Planes& view, const Planes& light) {
  const GpuMesh* mesh = meshes_.Get(field.mesh.name, world.log());
  if (!mesh || field.items.empty()) return;
  const Mat4 owner = WorldMatrix(field.transform());
  // One Item is reused for the whole field. Place refreshes the matrices, visibility and depth,
  // and the lines after it the rest, so nothing carries over from the previous piece.
  Item item{};
  item.texture = textures_.white();
  for (const SceneryField::Item& i : field.items) {
    if (i.color.a <= 0.002f) continue;
    Mat4 model = owner * Mat4::TRS(i.position, Quat::Euler(i.rotation), i.scale);
    if (!Place(*mesh, model, field.castShadows, f, view, light, item)) continue;
    item.transparent = i.color.a < 0.998f;
    SetColor(item.instance.color, i.color);
    item.instance.model[3] = field.checker;
    item.instance.model[7] = field.checkerShade;
    for (uint32_t s = 0; s < mesh->subMeshes.size(); ++s) {
      item.subMesh = s;
      items_.push_back(item);
    }
    // Once per visible piece, however many submeshes it has.
    ++stats_.scenery;
  }
}

// Sorts the items, joins runs that one draw call can cover, and uploads their instance data in the
// same order.
void SceneRenderer::BuildBatches() {
  order_.clear();
  // These pointers hold until items_ next changes, so nothing may be added to it between here and
  // the grouping loop.
  for (const Item& i : items_) order_.push_back(&i);
  std::sort(order_.begin(), order_.end(), [](const Item* a, const Item* b) {
    // See-through items go last and are ordered by depth alone, since blending needs far before
    // near; they share a batch just when neighbours happen to match.
    if (a->transparent != b->transparent) return !a->transparent;
    if (a->transparent) return a->depth > b->depth;  // far to near
    if (a->mesh != b->mesh) return a->mesh < b->mesh;
    if (a->subMesh != b->subMesh) return a->subMesh < b->subMesh;
    if (a->texture != b->texture) return a->texture < b->texture;
    // All that tells batches apart is compared before depth, or equal items would scatter and
    // split. Ten copies of one mesh, six seen and casting and four just casting, form two batches
    // of 6 and 4.
    if (a->inView != b->inView) return a->inView;
    if (a->castsShadow != b->castsShadow) return a->castsShadow;
    return a->depth < b->depth;  // near to far, so hidden pixels fail the depth test early
  });
  instances_.clear();
  batches_.clear();
  for (const Item* i : order_) {
    Batch* last = batches_.empty() ? nullptr : &batches_.back();
    if (last && last->mesh == i->mesh && last->subMesh == i->subMesh &&
        last->texture == i->texture && last->transparent == i->transparent &&
        last->inView == i->inView && last->castsShadow == i->castsShadow) {
      ++last->count;
    } else {
      batches_.push_back({i->mesh, i->subMesh, i->texture, i->transparent, i->inView,
                          i->castsShadow, static_cast<uint32_t>(instances_.size()), 1});
    }
    // Pushed in sorted order, so a batch is the unbroken range of `count` instances from `first`.
    instances_.push_back(i->instance);
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  size_t bytes = instances_.size() * sizeof(Instance);
  // The store grows to the largest frame so far and does not shrink.
  instanceCapacity_ = std::max(bytes, instanceCapacity_);
  // A fresh store each frame (orphaning): the driver need not wait for last frame's draws.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr,
               GL_STREAM_DRAW);
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());
}

// Must run before each draw. The offsets live in the mesh's vertex array, and another batch of the
// same mesh may have left its own there. GL 3.3 cannot start an instanced draw at a later
// instance, so the batch's start goes into the offsets: first = 6 points the slots 6 ×
// sizeof(Instance) bytes into the buffer.
void SceneRenderer::BindInstances(const Batch& b) {
  glBindVertexArray(b.mesh->vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  const size_t base = b.first * sizeof(Instance);
  const GLsizei stride = sizeof(Instance);
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(kAttribModel + c, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(Instance, model) + c * 16));
  // The normal matrix is packed as three columns of three floats, hence 12 bytes a column where
  // the model matrix has 16.
  for (GLuint c = 0; c < 3; ++c)
    glVertexAttribPointer(
        kAttribNormalMat + c, 3, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<const void*>(base + offsetof(Instance, normal) + c * 12));
  glVertexAttribPointer(kAttribColor, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(base + offsetof(Instance, color)));
}

// Draws the casting batches, seen or not, from the sun into the depth map. See-through batches
// cast like solid ones. It leaves its own framebuffer and viewport set, which Draw replaces.
void SceneRenderer::ShadowPass(const Frame& f) {
  if (shadowSize_ <= 0) return;
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  // Clearing obeys the depth mask, so writing has to be on first.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depths away from the sun, more on steep faces, so a lit surface does not shadow
  // itself. It is switched off after the loop, or the colour passes would be shifted too.
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(depthProgram_);
  glUniformMatrix4fv(depthLightViewProj_, 1, GL_FALSE, f.lightViewProj.m);
  for (const Batch& b : batches_) {
    if (!b.castsShadow) continue;
    BindInstances(b);
    const SubMesh& s = b.mesh->subMeshes[b.subMesh];
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(s.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(s.firstIndex * sizeof(uint32_t)),
                            static_cast<GLsizei>(b.count));
    ++stats_.batches;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Fills the pixels no opaque mesh has covered. It runs after the opaque pass and needs its depth.
void SceneRenderer::SkyPass(const Frame& f) {
  glEnable(GL_DEPTH_TEST);
  // The triangle lies at depth 1, the value the buffer was cleared to, so GL_LESS would reject it
  // everywhere.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(skyProgram_);
  glUniform3f(ku_.right, f.right.x, f.right.y, f.right.z);
  glUniform3f(ku_.up, f.up.x, f.up.y, f.up.z);
  // The ray through a pixel of a shifted lens is the unshifted one through the pixel that far
  // back, so the horizon stays where the ground meets it.
  Vec3 axis = f.forward - f.right * (f.shiftX * f.tanX) - f.up * (f.shiftY * f.tanY);
  glUniform3f(ku_.forward, axis.x, axis.y, axis.z);
  glUniform2f(ku_.tan, f.tanX, f.tanY);
  glUniform3fv(ku_.zenith, 1, f.light.zenith);
  glUniform3fv(ku_.horizon, 1, f.light.horizon);
  glUniform3fv(ku_.ground, 1, f.light.below);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  glDepthFunc(GL_LESS);
}

// Draws the visible batches of one kind, opaque or see-through; Draw calls it once for each, with
// the sky between.
void SceneRenderer::ColorPass(const Frame& f, bool transparent) {
  bool any = false;
  // With nothing of this kind in view, the state and uniform setup is skipped.
  for (const Batch& b : batches_) any |= b.inView && b.transparent == transparent;
  if (!any) return;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  if (transparent) {
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: drawing 0.3 over 1 gives
    // 0.3 + 0.7 = 1, where the colour factors would give 0.09 + 0.7 = 0.79.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // See-through surfaces are still hidden by solid ones but do not hide each other.
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  glUseProgram(sceneProgram_);
  glUniformMatrix4fv(su_.viewProj, 1, GL_FALSE, f.viewProj.m);
  glUniformMatrix4fv(su_.lightViewProj, 1, GL_FALSE, f.lightViewProj.m);
  const Light& l = f.light;
  glUniform3f(su_.lightDir, l.toSun.x, l.toSun.y, l.toSun.z);
  glUniform3fv(su_.lightColor, 1, l.sun);
  glUniform3fv(su_.skyAmbient, 1, l.skyAmbient);
  glUniform3fv(su_.groundAmbient, 1, l.groundAmbient);
  glUniform3f(su_.cameraPos, f.eye.x, f.eye.y, f.eye.z);
  glUniform3f(su_.fogColor, Linear(l.horizon[0]), Linear(l.horizon[1]), Linear(l.horizon[2]));
  glUniform2f(su_.fog, l.fogStart, l.fogDensity);
  // The texel size in map coordinates, for spacing the shader's four lookups; the next uniform
  // uses its size in metres.
  glUniform1f(su_.shadowTexel, shadowSize_ > 0 ? 1.0f / shadowSize_ : 0);
  // Moves the looked-up point 1.5 texels along the normal, off the surface's own depth: 0.075 m
  // for texels of 0.05 m.
  glUniform1f(su_.normalOffset, f.shadowTexelWorld * 1.5f);
  glUniform1i(su_.shadowsOn, shadowSize_ > 0 ? 1 : 0);
  // Shadows fade out between 48 and 60 metres, so the end of the map's range does not show as a
  // line.
  glUniform2f(su_.shadowFade, kShadowDistance * 0.8f, kShadowDistance);
  glUniform1i(su_.tex, 0);
  glUniform1i(su_.shadowMap, 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  // Back to unit 0, where the loop below binds the material textures.
  glActiveTexture(GL_TEXTURE0);

  // Items carry the white texture or a loaded one, so 0 matches none and the first batch sets both
  // the texture and uTextured.
  GLuint bound = 0;
  for (const Batch& b : batches_) {
    if (!b.inView || b.transparent != transparent) continue;
    if (b.texture != bound) {
      glBindTexture(GL_TEXTURE_2D, b.texture);
      glUniform1i(su_.textured, b.texture != textures_.white());
      bound = b.texture;
    }
    BindInstances(b);
    const SubMesh& s = b.mesh->subMeshes[b.subMesh];
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(s.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(s.firstIndex * sizeof(uint32_t)),
                            static_cast<GLsizei>(b.count));
    ++stats_.batches;
    stats_.instances += static_cast<int>(b.count);
  }
}

void SceneRenderer::Draw(World& world, int width, int height) {
  FinishPrograms();
  stats_ = {};
  GLint target = 0;
  // Read before the shadow pass binds its own framebuffer, so the picture can go back to the
  // caller's target.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  glFrontFace(GL_CW);  // see mesh_data.h: our left-handed meshes wind clockwise on screen

  Frame f{};
  float aspect = height > 0 ? static_cast<float>(width) / height : 1.0f;
  Camera* cam = world.FindComponent<Camera>();
  float fov = 60, nearPlane = 0.1f, farPlane = 500, shiftX = 0, shiftY = 0;
  Quat rot = Quat::Identity();
  if (cam) {
    f.eye = cam->ViewPosition();
    rot = Normalized(cam->transform().rotation());
    // A half-height tangent of 0.577 gives 2 × 30 = 60 degrees. The clamp stays clear of 180,
    // where the tangent taken below would run off to infinity.
    fov = Clamp(std::atan(cam->TanHalfY(aspect)) * 2 / kDeg2Rad, 1.0f, 179.0f);
    nearPlane = std::max(cam->nearPlane, 0.001f);
    // The far plane must lie beyond the near one, or the projection would divide by zero: near 500
    // with far 100 gives 505.
    farPlane = std::max(cam->farPlane, nearPlane * 1.01f);
    shiftX = cam->lensShiftX;
    shiftY = cam->lensShiftY;
  }
  f.light = LightOf(world);
  f.right = rot * Vec3::Right();
  f.up = rot * Vec3::Up();
  f.forward = rot * Vec3::Forward();
  f.tanY = std::tan(fov * kDeg2Rad * 0.5f);
  f.tanX = f.tanY * aspect;
  f.shiftX = shiftX;
  f.shiftY = shiftY;
  f.viewProj = Mat4::Perspective(fov, aspect, nearPlane, farPlane) *
               Mat4::View(f.eye, f.right, f.up, f.forward);
  // Off-axis: x and y in clip space move by the shift × w.
  for (int c = 0; c < 4; ++c) {
    // After the division by w the picture moves by exactly the shift: 0.2 moves it right by a
    // tenth of its width, as the screen spans -1 to 1.
    f.viewProj.at(0, c) += shiftX * f.viewProj.at(3, c);
    f.viewProj.at(1, c) += shiftY * f.viewProj.at(3, c);
  }
  // Comes after the light, basis and shifts, which FitShadow reads from the frame.
  if (shadowSize_ > 0) f.lightViewProj = FitShadow(f, nearPlane, fov, aspect, &f.shadowTexelWorld);

  if (cam) {
    // Shadow map first, so the target framebuffer is bound once and drawn straight through.
    Collect(world, f);
    BuildBatches();
    ShadowPass(f);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  }
  glViewport(0, 0, width, height);
  // The clear needs depth writes on, whatever state the caller left.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  if (cam) {
    ColorPass(f, false);
    // Between the two colour passes: see-through meshes write no depth, so a sky drawn after them
    // would paint over them where nothing solid lies behind.
    SkyPass(f);
    ColorPass(f, true);
  } else {
    // Without a camera there is still a background: the sky seen level along forward with a 60
    // degree view.
    SkyPass(f);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  // SkyPass has already counted its own call; `batches` holds the draws of the shadow and colour
  // passes together.
  stats_.drawCalls += stats_.batches;
}

}  // namespace stilts::render
