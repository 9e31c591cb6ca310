/*
 * Draws the model of each active UiModelView into a square texture of its own, which TextureFor
 * then hands out. Render finds or creates a view's target, and Draw collects the model's meshes
 * into parts_, hashes them and redraws when the hash differs from the last one drawn. Targets are
 * keyed by the view's address and released when a Render pass no longer meets that view. parts_ is
 * scratch space refilled for each view, so Collect must run before Signature. Construction,
 * drawing and destruction all need the GL context current.
 */
#include "render/model_icons.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "render/gl_program.h"

namespace stilts::render {
namespace {

// The same vertex layout as the scene pass (see AttribSlot), so every cached mesh draws here too.
const char* kIconVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;
layout(location = 7) in mat3 iNormal;
layout(location = 10) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vNormal = iNormal * aNormal;
  vUv = aUv;
  vColor = vec4(iColor.rgb * iColor.rgb, iColor.a);
  gl_Position = uViewProj * (iModel * vec4(aPos, 1.0));
}
)";

// A studio light: a key from the upper left front and a soft fill, no shadows or fog, so a small
// picture reads at a glance.
const char* kIconFs = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform int uTextured;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  vec4 tex = uTextured != 0 ? texture(uTex, vec2(vUv.x, 1.0 - vUv.y)) : vec4(1.0);
  vec3 albedo = vColor.rgb * tex.rgb * tex.rgb;
  float key = max(dot(n, uLightDir), 0.0);
  float fill = 0.5 + 0.5 * n.y;
  vec3 lit = albedo * (0.34 + 0.22 * fill + 0.72 * key);
  fragColor = vec4(sqrt(lit), vColor.a * tex.a);
}
)";

// Per-draw data laid out as the attribute pointers in Draw read it: 16, 9 and 4 floats. Both
// matrices are column-major, one attribute slot per column.
struct Instance {
  float model[16];
  float normal[9];
  float color[4];
};

// Points from the model towards the light. The icon camera looks along +z, so negative z is the
// side facing the viewer.
const Vec3 kToLight = Normalized(Vec3{-0.5f, 0.8f, -0.6f});

}  // namespace

ModelIcons::ModelIcons(MeshCache& meshes, TextureCache& textures, int pixels)
    : meshes_(meshes), textures_(textures), pixels_(pixels) {
  // Read back only when a picture is first drawn: the first screens show none.
  pending_ = StartProgram(kIconVs, kIconFs, "model icon");
  glGenBuffers(1, &instanceBuffer_);
  parts_.reserve(16);
}

ModelIcons::~ModelIcons() {
  for (auto& [view, t] : targets_) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.color);
    glDeleteRenderbuffers(1, &t.depth);
  }
  glDeleteBuffers(1, &instanceBuffer_);
  // Needed as well as the delete below, since Program() may not have run if no picture was ever
  // drawn.
  DropProgram(pending_);
  if (program_) glDeleteProgram(program_);
}

// Finishes the program started in the constructor on first use, then reuses it. Uniform locations
// are looked up here because they exist once the program is linked.
GLuint ModelIcons::Program() {
  if (program_) return program_;
  program_ = FinishProgram(pending_);
  uViewProj_ = glGetUniformLocation(program_, "uViewProj");
  uLightDir_ = glGetUniformLocation(program_, "uLightDir");
  uTextured_ = glGetUniformLocation(program_, "uTextured");
  uTex_ = glGetUniformLocation(program_, "uTex");
  return program_;
}

// Gives 0 for a view that has no picture yet or whose picture was released.
GLuint ModelIcons::TextureFor(const UiModelView& view) const {
  auto it = targets_.find(&view);
  return it == targets_.end() ? 0 : it->second.color;
}

ModelIcons::Target& ModelIcons::TargetFor(const UiModelView& view) {
  Target& t = targets_[&view];
  // A framebuffer name is nonzero once generated, so it marks a target that is already built. The
  // lookup above adds an empty entry for a new view.
  if (t.fbo) return t;
  glGenTextures(1, &t.color);
  glBindTexture(GL_TEXTURE_2D, t.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels_, pixels_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Drawn at a fraction of its size: mipmaps keep the small picture smooth.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenRenderbuffers(1, &t.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, pixels_, pixels_);
  glGenFramebuffers(1, &t.fbo);
  // Leaves the new framebuffer bound; Render saved the caller's binding beforehand and puts it
  // back.
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  return t;
}

// Walks the tree depth first, carrying the combined matrix down. An inactive child hides its whole
// subtree, while a disabled renderer hides just its own mesh.
void ModelIcons::Collect(World& world, GameObject& o, const Mat4& parent, bool root) {
  // The model's own flag is ignored: it is kept inactive so the game view never shows it.
  if (!root && !o.activeSelf()) return;
  const Transform& t = o.transform();
  // The root's own position, rotation and scale are dropped, so where the model is parked in the
  // world does not affect the picture.
  Mat4 local =
      root ? Mat4{} : Mat4::TRS(t.localPosition(), Normalized(t.localRotation()), t.localScale());
  Mat4 model = parent * local;
  auto* renderer = o.GetComponent<MeshRenderer>();
  auto* filter = o.GetComponent<MeshFilter>();
  if (renderer && renderer->enabled && filter)
    if (const GpuMesh* mesh = meshes_.Get(filter->mesh.name, world.log()))
      parts_.push_back({mesh, model, renderer});
  for (Transform* child : t.children()) Collect(world, child->gameObject(), model, false);
}

void ModelIcons::Render(World& world) {
  // Counts this pass alone, so it stays 0 when no icon had to be redrawn.
  drawCalls_ = 0;
  for (auto& [view, t] : targets_) t.seen = false;
  GLint target = 0, viewport[4] = {};
  // Must be read before TargetFor or Draw, as both bind other framebuffers.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  glGetIntegerv(GL_VIEWPORT, viewport);
  bool drew = false;
  for (const auto& owned : world.objects()) {
    GameObject* o = owned.get();
    if (!o || !o->activeInHierarchy() || o->pendingDestroy()) continue;
    const UiModelView* view = o->GetComponent<UiModelView>();
    // The view's object has to be active in the hierarchy, but its model does not.
    if (!view || !view->model) continue;
    Target& t = TargetFor(*view);
    t.seen = true;
    Draw(world, t, *view);
    drew = true;
  }
  // Views gone since the last frame give their pictures back.
  for (auto it = targets_.begin(); it != targets_.end();) {
    if (it->second.seen) {
      ++it;
      continue;
    }
    glDeleteFramebuffers(1, &it->second.fbo);
    glDeleteTextures(1, &it->second.color);
    glDeleteRenderbuffers(1, &it->second.depth);
    it = targets_.erase(it);
  }
  // Without a view nothing above has changed the framebuffer or viewport, so there is nothing to
  // restore.
  if (!drew) return;
  // Framebuffer and viewport return to the caller's values and blending is switched off. Depth,
  // culling and program state stay as Draw set them, so later passes must set their own.
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

// Hashes the mesh pointer, matrix, colours and texture names of each part in order, so a part that
// appears, vanishes or moves within the model alters the result. The low bit is set at the end,
// which keeps the value from being 0.
uint64_t ModelIcons::Signature() const {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over what the picture shows
  auto mix = [&h](const void* data, size_t n) {
    for (size_t i = 0; i < n; ++i)
      h = (h ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
  };
  for (const Part& p : parts_) {
    mix(&p.mesh, sizeof p.mesh);
    mix(p.model.m, sizeof p.model.m);
    for (const Material& m : p.renderer->materials) {
      mix(&m.color, sizeof m.color);
      mix(m.texture.data(), m.texture.size());
    }
  }
  return h | 1;
}

void ModelIcons::Draw(World& world, Target& t, const UiModelView& view) {
  parts_.clear();
  // The turn becomes the parent matrix of every part, so changing it changes the signature and
  // causes a redraw.
  const Mat4 turn = Mat4::TRS(Vec3::Zero(), Quat::Euler(view.turn), Vec3::One());
  Collect(world, *view.model, turn, true);
  // Icons rarely change: draw again only when the model's look or pose has.
  const uint64_t signature = Signature();
  if (signature == t.drawn) return;
  t.drawn = signature;

  // Fit the parts' bounding spheres into the square, seen along +z.
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (const Part& p : parts_) {
    const Mat4& m = p.model;
    // The longest matrix column is the largest axis scale. With scale (1, 3, 2) and mesh radius
    // 0.5 the extent below is 0.5 * 3 * 0.5 = 0.75.
    float s = std::max({Length({m.at(0, 0), m.at(1, 0), m.at(2, 0)}),
                        Length({m.at(0, 1), m.at(1, 1), m.at(2, 1)}),
                        Length({m.at(0, 2), m.at(1, 2), m.at(2, 2)})});
    // Half the bounding sphere: meshes fill their unit box, and the sphere of a thin leg is far
    // wider than the leg.
    Vec3 c = m.TransformPoint(p.mesh->centre);
    Vec3 e = Vec3::One() * (p.mesh->radius * s * 0.5f);
    lo = {std::min(lo.x, c.x - e.x), std::min(lo.y, c.y - e.y), std::min(lo.z, c.z - e.z)};
    hi = {std::max(hi.x, c.x + e.x), std::max(hi.y, c.y + e.y), std::max(hi.z, c.z + e.z)};
  }
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glViewport(0, 0, pixels_, pixels_);
  glClearColor(0, 0, 0, 0);
  // Clearing depth obeys the depth mask, so writes must be on first. The clear also runs for a
  // model with no parts, which wipes its former picture.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!parts_.empty()) {
    Vec3 mid = (lo + hi) * 0.5f;
    // The larger side sets the square, so the model is not stretched. The factor leaves a margin
    // and the constant keeps the box from having no width: extents 2 by 1 give 1 * 1.08 + 0.01 =
    // 1.09.
    float half = std::max(hi.x - lo.x, hi.y - lo.y) * 0.5f * 1.08f + 0.01f;
    // Places the eye in front of the fitted box. With a z extent of 2 and half = 1.09, depth is
    // 3.09, so the box spans 2.09 to 4.09 between the planes at 0.01 and 6.18.
    float depth = (hi.z - lo.z) * 0.5f + half + 1;
    Mat4 viewProj =
        Mat4::Ortho(-half, half, -half, half, 0.01f, 2 * depth) *
        Mat4::View(mid - Vec3::Forward() * depth, Vec3::Right(), Vec3::Up(), Vec3::Forward());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // see mesh_data.h
    glEnable(GL_BLEND);
    // Alpha has its own factors because the target starts transparent: a 0.5 surface over nothing
    // stores 0.5, where the colour factors would store 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(Program());
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, viewProj.m);
    glUniform3f(uLightDir_, kToLight.x, kToLight.y, kToLight.z);
    glUniform1i(uTex_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    for (const Part& p : parts_) {
      for (uint32_t s = 0; s < p.mesh->subMeshes.size(); ++s) {
        static const Material kDefault{};
        const auto& mats = p.renderer->materials;
        // Sub-meshes beyond the material list reuse its last entry: with two materials, sub-mesh 3
        // takes index 1.
        const Material& mat = mats.empty() ? kDefault : mats[std::min<size_t>(s, mats.size() - 1)];
        // An almost invisible part would still write depth and hide what lies behind it.
        if (mat.color.a <= 0.002f) continue;
        Instance inst{};
        std::copy(std::begin(p.model.m), std::end(p.model.m), inst.model);
        NormalMatrix(p.model, inst.normal);
        inst.color[0] = mat.color.r, inst.color[1] = mat.color.g, inst.color[2] = mat.color.b;
        inst.color[3] = mat.color.a;
        GLuint tex = textures_.white();
        if (!mat.texture.empty())
          if (const GpuTexture* gt = textures_.Get(mat.texture, world.log())) tex = gt->id;
        glBindTexture(GL_TEXTURE_2D, tex);
        glUniform1i(uTextured_, tex != textures_.white());
        glBufferData(GL_ARRAY_BUFFER, sizeof inst, &inst, GL_STREAM_DRAW);
        glBindVertexArray(p.mesh->vao);
        // These calls record the currently bound array buffer in the mesh's vertex array, so the
        // instance buffer must stay bound throughout the loop. Enabling and divisors are not set
        // here; the vertex array has to carry them already.
        for (GLuint c = 0; c < 4; ++c)
          glVertexAttribPointer(kAttribModel + c, 4, GL_FLOAT, GL_FALSE, sizeof inst,
                                reinterpret_cast<const void*>(offsetof(Instance, model) + c * 16));
        for (GLuint c = 0; c < 3; ++c)
          glVertexAttribPointer(kAttribNormalMat + c, 3, GL_FLOAT, GL_FALSE, sizeof inst,
                                reinterpret_cast<const void*>(offsetof(Instance, normal) + c * 12));
        glVertexAttribPointer(kAttribColor, 4, GL_FLOAT, GL_FALSE, sizeof inst,
                              reinterpret_cast<const void*>(offsetof(Instance, color)));
        const SubMesh& sm = p.mesh->subMeshes[s];
        // The offset is in bytes: first index 36 becomes 36 * 4 = 144.
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<const void*>(sm.firstIndex * sizeof(uint32_t)), 1);
        ++drawCalls_;
      }
    }
  }
  glBindTexture(GL_TEXTURE_2D, t.color);
  // Rebuilt after each redraw, since the minifying filter reads the smaller levels and they would
  // otherwise keep the old picture.
  glGenerateMipmap(GL_TEXTURE_2D);
}

}  // namespace stilts::render
