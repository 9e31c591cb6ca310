// Physics step cost: four racers in their lanes on a 200-tile track, legs re-scaled every step,
// stepped (a) straight through Bullet and (b) through World::Frame (behaviours, transforms,
// callbacks). Both lay the same tiles under the same bodies, so both simulate the same race; the
// engine's overhead over raw Bullet should stay within a quarter.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace {

using namespace stilts;

constexpr int kTiles = 200;
constexpr int kRacers = 4;
constexpr float kStep = 0.02f;
constexpr int kLapSteps = 1000;  // racers go back to the start this often
constexpr float kTorque = 40;
constexpr float kForce = 2;
constexpr float kMaxSpin = 7;

float LegSize(int step, int racer) {
  return 1.5f + std::sin(0.05f * step + racer);
}
Vec3 StartOf(int racer) {
  return {-3.0f + 2.0f * racer, 2.2f, 0};
}

// ---------------------------------------------------------------------------------------------
// (a) Raw Bullet, set up the way the engine sets it up, legs re-scaled the raw way.

struct RawRacer {
  btCompoundShape compound{false};
  btBoxShape centre{btVector3(0.5f, 0.5f, 0.5f)};
  btBoxShape legY{btVector3(0.15f, 1.5f, 0.15f)};
  btBoxShape legZ{btVector3(0.15f, 0.15f, 1.5f)};
  btBoxShape feet[4] = {
      btBoxShape(btVector3(0.25f, 0.2f, 0.2f)), btBoxShape(btVector3(0.25f, 0.2f, 0.2f)),
      btBoxShape(btVector3(0.25f, 0.2f, 0.2f)), btBoxShape(btVector3(0.25f, 0.2f, 0.2f))};
  std::unique_ptr<btRigidBody> body;
};

const btVector3 kFootAt[4] = {{0, 1.5f, 0}, {0, -1.5f, 0}, {0, 0, 1.5f}, {0, 0, -1.5f}};

// Inertia of unit mass spread over the children by volume, about the body origin: what the
// engine computes, so that both variants roll alike.
btVector3 CompoundInertia(const btCompoundShape& c) {
  float volume = 0;
  for (int i = 0; i < c.getNumChildShapes(); ++i) {
    btVector3 h = static_cast<const btBoxShape*>(c.getChildShape(i))->getHalfExtentsWithMargin();
    volume += 8 * h.x() * h.y() * h.z();
  }
  btVector3 inertia(0, 0, 0);
  for (int i = 0; i < c.getNumChildShapes(); ++i) {
    btVector3 h = static_cast<const btBoxShape*>(c.getChildShape(i))->getHalfExtentsWithMargin();
    float m = 8 * h.x() * h.y() * h.z() / volume;
    btVector3 d = c.getChildTransform(i).getOrigin();
    btVector3 h2 = h * h;
    inertia += btVector3(h2.y() + h2.z(), h2.x() + h2.z(), h2.x() + h2.y()) * (m / 3);
    inertia += (btVector3(1, 1, 1) * d.length2() - d * d) * m;
  }
  return inertia;
}

struct RawWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape tileShape{btVector3(4, 0.5f, 2)};
  std::vector<std::unique_ptr<btCollisionObject>> tiles;
  std::unique_ptr<RawRacer> racers[kRacers];
  int step = 0;

  RawWorld() {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    world.setInternalTickCallback(
        [](btDynamicsWorld* w, btScalar) {
          auto* self = static_cast<RawWorld*>(w->getWorldUserInfo());
          for (auto& r : self->racers) {
            btVector3 v = r->body->getAngularVelocity();
            if (v.length() > kMaxSpin) r->body->setAngularVelocity(v * (kMaxSpin / v.length()));
          }
        },
        this);
    for (int i = 0; i < kTiles; ++i) {
      auto t = std::make_unique<btCollisionObject>();
      t->setCollisionShape(&tileShape);
      t->setWorldTransform(
          btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, -20.0f + 4 * (i + 0.5f))));
      t->setFriction(1);
      world.addCollisionObject(t.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      t->forceActivationState(ISLAND_SLEEPING);
      tiles.push_back(std::move(t));
    }
    for (int i = 0; i < kRacers; ++i) {
      auto r = std::make_unique<RawRacer>();
      btTransform id = btTransform::getIdentity();
      r->compound.addChildShape(id, &r->centre);
      r->compound.addChildShape(id, &r->legY);
      r->compound.addChildShape(id, &r->legZ);
      for (int f = 0; f < 4; ++f)
        r->compound.addChildShape(btTransform(btQuaternion::getIdentity(), kFootAt[f]),
                                  &r->feet[f]);
      btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &r->compound,
                                                    CompoundInertia(r->compound));
      info.m_friction = 0.6f;
      info.m_angularDamping = 1 - std::exp(-0.05f);
      r->body = std::make_unique<btRigidBody>(info);
      r->body->setLinearFactor(btVector3(0, 1, 1));  // in its lane, rolling about x only
      r->body->setAngularFactor(btVector3(1, 0, 0));
      world.addRigidBody(r->body.get(), btBroadphaseProxy::DefaultFilter,
                         btBroadphaseProxy::AllFilter);
      r->body->forceActivationState(DISABLE_DEACTIVATION);
      racers[i] = std::move(r);
    }
    Restart();
  }

  void Restart() {
    for (int i = 0; i < kRacers; ++i) {
      btRigidBody& b = *racers[i]->body;
      Vec3 s = StartOf(i);
      btTransform t(btQuaternion::getIdentity(), btVector3(s.x, s.y, s.z));
      b.setWorldTransform(t);
      b.setInterpolationWorldTransform(t);
      b.setLinearVelocity(btVector3(0, 0, 0));
      b.setAngularVelocity(btVector3(0, 0, 0));
    }
  }

  void Step() {
    if (++step % kLapSteps == 0) Restart();
    for (int i = 0; i < kRacers; ++i) {
      RawRacer& r = *racers[i];
      float s = LegSize(step, i);
      btVector3 scale(1, s, s);
      r.legY.setLocalScaling(scale);
      r.legZ.setLocalScaling(scale);
      btTransform id = btTransform::getIdentity();
      r.compound.updateChildTransform(1, id, false);
      r.compound.updateChildTransform(2, id, false);
      for (int f = 0; f < 4; ++f) {
        r.feet[f].setLocalScaling(scale);
        r.compound.updateChildTransform(
            3 + f, btTransform(btQuaternion::getIdentity(), kFootAt[f] * scale), false);
      }
      r.compound.recalculateLocalAabb();
      r.body->setMassProps(1, CompoundInertia(r.compound));
      r.body->updateInertiaTensor();
      r.body->applyTorque(btVector3(kTorque, 0, 0));
      r.body->applyCentralForce(btVector3(0, 0, kForce / s));
    }
    world.stepSimulation(kStep, 0);
  }
};

void BM_StepRawBullet(benchmark::State& state) {
  RawWorld w;
  for (auto _ : state) w.Step();
  benchmark::DoNotOptimize(w.racers[0]->body->getWorldTransform());
}
BENCHMARK(BM_StepRawBullet)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// (b) The engine: the same bodies as scene objects, driven by a behaviour as the game drives them.

class Drive : public Behaviour {
 public:
  int index = 0;
  int step = 0;
  Rigidbody* rb = nullptr;
  Transform* legs = nullptr;
  float maxSize = 4;

  void onPhysicsTick() override {
    if (++step % kLapSteps == 0)
      transform().SetPosition(StartOf(index)), transform().SetRotation({});
    float s = LegSize(step, index);
    legs->SetLocalScale({1, s, s});
    rb->AddTorque({kTorque, 0, 0});
    rb->AddForce({0, 0, kForce / s});
  }
  // What a racer does with its contacts: look for overhead obstacles among the points.
  void onContactStay(const Contact& c) override {
    if (!c.otherObject()->CompareTag("upperObstacle")) return;
    for (const ContactPoint& p : c.points)
      if (p.point.y > transform().position().y + 1) maxSize = 3;
  }
};

struct EngineWorld {
  World world;
  std::vector<Drive*> drives;

  explicit EngineWorld(int tiles = kTiles, float tileLength = 4) {
    GameObject& track = world.CreateObject("track");
    for (int i = 0; i < tiles; ++i) {
      GameObject& tile = world.CreateObject("tile", &track.transform());
      tile.transform().SetLocalPosition({0, -0.5f, -20.0f + tileLength * (i + 0.5f)});
      tile.AddComponent<BoxCollider>().SetSize({8, 1, tileLength});
    }
    for (int i = 0; i < kRacers; ++i) {
      GameObject& root = world.CreateObject("racer" + std::to_string(i));
      root.transform().SetPosition(StartOf(i));
      Rigidbody& rb = root.AddComponent<Rigidbody>();
      rb.SetMaxAngularVelocity(kMaxSpin);
      rb.SetFreedom({0, 1, 1}, {1, 0, 0});
      root.AddComponent<BoxCollider>();
      GameObject& legs = world.CreateObject("legs", &root.transform());
      legs.AddComponent<BoxCollider>().SetSize({0.3f, 3, 0.3f});
      legs.AddComponent<BoxCollider>().SetSize({0.3f, 0.3f, 3});
      for (const btVector3& at : kFootAt) {
        BoxCollider& foot = legs.AddComponent<BoxCollider>();
        foot.SetSize({0.5f, 0.4f, 0.4f});
        foot.SetCenter({at.x(), at.y(), at.z()});
      }
      Drive& d = root.AddComponent<Drive>();
      d.index = i;
      d.rb = &rb;
      d.legs = &legs.transform();
      drives.push_back(&d);
    }
  }
};

void BM_StepEngine(benchmark::State& state) {
  EngineWorld w;
  for (auto _ : state) w.world.Frame(kStep);  // one physics step per frame
  benchmark::DoNotOptimize(w.drives[0]->transform().position());
}
BENCHMARK(BM_StepEngine)->Unit(benchmark::kMicrosecond);

// Cost growth: a step with four racers and three probes each per racer, against the number of
// tiles on a track of fixed length (range 0: tiles over 800 m) and against track length at a
// fixed tile length (range 1: metres of 4 m tiles).
void StepWithProbes(benchmark::State& state, EngineWorld& w) {
  for (auto _ : state) {
    w.world.Frame(kStep);
    for (Drive* d : w.drives) {
      Vec3 p = d->transform().position();
      benchmark::DoNotOptimize(
          Physics::Raycast(w.world, p + Vec3{0.5f, 5, -5}, Vec3::Forward(), 20));
      benchmark::DoNotOptimize(Physics::Raycast(w.world, p + Vec3{0.5f, 0, 0}, Vec3::Forward(), 5));
      benchmark::DoNotOptimize(Physics::Raycast(w.world, p + Vec3{0.5f, 0, 0}, Vec3::Up(), 5));
    }
  }
}
void BM_StepByTileCount(benchmark::State& state) {
  int tiles = static_cast<int>(state.range(0));
  EngineWorld w(tiles, 800.0f / static_cast<float>(tiles));
  StepWithProbes(state, w);
}
BENCHMARK(BM_StepByTileCount)->Arg(10)->Arg(40)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);
void BM_StepByTrackLength(benchmark::State& state) {
  EngineWorld w(static_cast<int>(state.range(0) / 4), 4);
  StepWithProbes(state, w);
}
BENCHMARK(BM_StepByTrackLength)->Arg(200)->Arg(800)->Arg(3200)->Unit(benchmark::kMicrosecond);

// Both variants in alternating batches, so that a busy machine slows them alike: medians of the
// per-step times and their ratio (target: at most 1.25).
void BM_EngineOverRaw(benchmark::State& state) {
  RawWorld raw;
  EngineWorld engine;
  constexpr int kBatch = 500;
  std::vector<double> rawTimes, engineTimes;
  auto time = [](auto&& steps) {
    auto t0 = std::chrono::steady_clock::now();
    steps();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  };
  for (auto _ : state) {
    rawTimes.push_back(time([&] {
                         for (int i = 0; i < kBatch; ++i) raw.Step();
                       }) /
                       kBatch);
    engineTimes.push_back(time([&] {
                            for (int i = 0; i < kBatch; ++i) engine.world.Frame(kStep);
                          }) /
                          kBatch);
  }
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  double r = median(rawTimes), e = median(engineTimes);
  state.counters["raw_us"] = r;
  state.counters["engine_us"] = e;
  state.counters["ratio"] = e / r;
}
BENCHMARK(BM_EngineOverRaw)->Unit(benchmark::kMillisecond)->Iterations(60);

// ---------------------------------------------------------------------------------------------
// Ray casts of 20 units over the track, as the bots' probes cast them: along the track above the
// racers, and down onto the tiles. The racers are on the track too. Same rays in both worlds.

struct Probe {
  Vec3 from, dir;
};
std::vector<Probe> Probes() {
  std::vector<Probe> probes;
  for (int i = 0; i < 64; ++i) {
    float z = -10.0f + 11.3f * i;
    probes.push_back({{0.5f, 5, z}, {0, 0, 1}});
    probes.push_back({{0.5f, 3, z}, Normalized(Vec3{0, -1, 0.2f})});
  }
  return probes;
}

void BM_Raycast20(benchmark::State& state) {
  EngineWorld w;
  for (int i = 0; i < 100; ++i) w.world.Frame(kStep);
  std::vector<Probe> probes = Probes();
  size_t i = 0;
  for (auto _ : state) {
    const Probe& p = probes[i++ % probes.size()];
    benchmark::DoNotOptimize(Physics::Raycast(w.world, p.from, p.dir, 20));
  }
}
BENCHMARK(BM_Raycast20)->Unit(benchmark::kNanosecond);

void BM_Raycast20Raw(benchmark::State& state) {
  RawWorld w;
  for (int i = 0; i < 100; ++i) w.Step();
  std::vector<Probe> probes = Probes();
  size_t i = 0;
  for (auto _ : state) {
    const Probe& p = probes[i++ % probes.size()];
    btVector3 from(p.from.x, p.from.y, p.from.z);
    btVector3 to = from + btVector3(p.dir.x, p.dir.y, p.dir.z) * 20;
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    w.world.rayTest(from, to, cb);
    benchmark::DoNotOptimize(cb.m_closestHitFraction);
  }
}
BENCHMARK(BM_Raycast20Raw)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
