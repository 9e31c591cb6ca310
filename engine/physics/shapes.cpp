// Shapes: which colliders are simulated, building and sizing their Bullet shapes.
#include "engine/physics/impl.h"

namespace stilts {

// Builds the shape once and keeps it. Primitives start at unit size and get their real dimensions
// in ApplyDimensions(); only a mesh can fail.
bool PhysicsWorld::Impl::EnsureShape(ColliderRec& r) {
  if (r.shape) return true;
  switch (r.kind) {
    case ShapeKind::Box:
      // Half extents of 1 make the local scaling equal to the final half extents.
      r.shape = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
      break;
    case ShapeKind::Sphere:
      r.shape = std::make_unique<btSphereShape>(1.0f);
      break;
    case ShapeKind::Capsule:
      // Unit radius and unit half height: the scaling is then the final radius and half height.
      r.shape = std::make_unique<btCapsuleShape>(1.0f, 2.0f);
      break;
    case ShapeKind::Mesh:
      return BuildMesh(r);
  }
  r.shapeDirty = true;
  return true;
}

// Validates the indices, then copies the geometry into the record. Bullet's vertex array keeps raw
// pointers into those copies, so they must stay unchanged and outlive the shape.
bool PhysicsWorld::Impl::BuildMesh(ColliderRec& r) {
  const auto& mc = static_cast<const MeshCollider&>(*r.collider);
  const auto& v = mc.vertices();
  const auto& idx = mc.indices();
  // A mesh without triangles is skipped without a log message.
  if (idx.empty()) return false;
  std::string bad;
  if (idx.size() % 3 != 0) bad = "its index count is not a multiple of 3";
  // With 4 vertices the valid indices are 0 to 3. A bad index replaces the count message, so one
  // reason is logged.
  for (int i : idx)
    if (i < 0 || static_cast<size_t>(i) >= v.size()) {
      bad = "an index is outside its " + std::to_string(v.size()) + " vertices";
      break;
    }
  if (!bad.empty()) {
    world.log().Error("MeshCollider on '" + r.collider->gameObject().name() +
                      "' is left out of the simulation: " + bad);
    return false;
  }
  r.meshVertices.clear();
  for (Vec3 p : v) r.meshVertices.insert(r.meshVertices.end(), {p.x, p.y, p.z});
  r.meshIndices = idx;
  r.meshArray = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(r.meshIndices.size() / 3), r.meshIndices.data(), 3 * sizeof(int),
      static_cast<int>(v.size()), r.meshVertices.data(), 3 * sizeof(float));
  r.shape = std::make_unique<btBvhTriangleMeshShape>(r.meshArray.get(), true);
  r.shapeDirty = true;
  return true;
}

// Returns true when the dimensions were reapplied, false when neither the flag nor the scale
// called for it. Mirrored scales count by absolute value. unitInertia is for a mass of 1.
bool PhysicsWorld::Impl::ApplyDimensions(ColliderRec& r, Vec3 scale) {
  if (!r.shapeDirty && scale == r.scale) return false;
  r.shapeDirty = false;
  r.scale = scale;
  Vec3 s = Abs(scale);
  switch (r.kind) {
    case ShapeKind::Box: {
      // Size (2, 4, 6) at scale 1 gives half extents (1, 2, 3) and a volume of 48. The minimum
      // keeps a flat box from collapsing to zero thickness.
      Vec3 h =
          AtLeast(Scale(static_cast<const BoxCollider&>(*r.collider).size(), s) * 0.5f, kMinExtent);
      auto* box = static_cast<btBoxShape*>(r.shape.get());
      box->setLocalScaling(ToBt(h));
      // A margin thicker than the box would turn it inside out.
      float margin = std::min(kBoxMargin, 0.25f * std::min(h.x, std::min(h.y, h.z)));
      if (margin != r.margin) box->setMargin(r.margin = margin);
      r.volume = 8 * h.x * h.y * h.z;
      r.unitInertia =
          btVector3(h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y) / 3.0f;
      break;
    }
    case ShapeKind::Sphere: {
      // A sphere cannot stretch, so the largest scale component wins: radius 0.5 at scale (1, 2,
      // 3) becomes 1.5.
      float rad =
          std::max(static_cast<const SphereCollider&>(*r.collider).radius() * MaxOf(s), kMinExtent);
      static_cast<btSphereShape*>(r.shape.get())->setUnscaledRadius(rad);
      r.volume = 4.0f / 3.0f * kPi * rad * rad * rad;
      r.unitInertia = btVector3(1, 1, 1) * (0.4f * rad * rad);
      break;
    }
    case ShapeKind::Capsule: {
      const auto& cc = static_cast<const CapsuleCollider&>(*r.collider);
      float rad = std::max(cc.radius() * std::max(s.x, s.z), kMinExtent);
      // Half of the straight section, without the caps: height 2 and radius 0.5 leave 0.5. When
      // the caps use up the whole height the result would be zero or negative, hence the minimum.
      float half = std::max(0.5f * cc.height() * s.y - rad, kMinExtent);
      r.shape->setLocalScaling(btVector3(rad, half, rad));
      r.volume = kPi * rad * rad * (2 * half) + 4.0f / 3.0f * kPi * rad * rad * rad;
      // Reads the scaled dimensions, so it has to follow setLocalScaling.
      r.shape->calculateLocalInertia(1.0f, r.unitInertia);
      break;
    }
    case ShapeKind::Mesh: {
      btVector3 ms = ToBt(AtLeast(s, kMinExtent));
      // Rescaling makes Bullet rebuild the triangle tree, so an equal scale is skipped.
      if (!(r.shape->getLocalScaling() == ms)) r.shape->setLocalScaling(ms);
      // Place() refuses meshes under a body, so they have no mass to contribute.
      r.volume = 0;
      r.unitInertia = btVector3(0, 0, 0);
      break;
    }
  }
  return true;
}

// The centre is scaled with its sign, then rotated by the frame: centre (0, 1, 0) at scale 2
// shifts the origin by 2 along the frame's y axis. A resize alone also returns true, even if the
// pose is identical.
bool PhysicsWorld::Impl::Apply(ColliderRec& r, const btTransform& frame, Vec3 scale) {
  bool resized = ApplyDimensions(r, scale);
  const btMatrix3x3& basis = frame.getBasis();
  btVector3 origin = frame.getOrigin() + basis * ToBt(Scale(scale, r.collider->center()));
  if (!resized && origin == r.local.getOrigin() && basis == r.local.getBasis()) return false;
  r.local.setBasis(basis);
  r.local.setOrigin(origin);
  return true;
}

}  // namespace stilts
