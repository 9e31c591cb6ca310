// The racer's colliders against what the player sees of it.
#include <gtest/gtest.h>

#include "content/racer.h"
#include "platform/physics.h"

namespace stilts {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Rays from the four sides of the rolling plane stop where the feet end, at every leg size: a
// collider short of a foot lets the visible foot sink into the track, one past it props the racer
// up on nothing.
TEST(RacerBody, CollidesOutToItsFeetAtEveryLegSize) {
  World w;
  BodyTuning b;
  b.legReach = 0.85f;
  b.foot = {0.5f, 0.2f, 0.2f};
  const Vec3 centre{0, 20, 0};
  RacerParts parts = BuildRacerBody(w, "Racer", "Player", centre, b);
  parts.root->GetComponent<Rigidbody>()->SetKinematic(true);
  for (float size : {1.0f, 2.5f, 4.0f}) {
    parts.legs->transform().SetLocalScale({1, size, size});
    w.Frame(kFrame);  // a frame shorter than the physics step may not step it
    w.Frame(kFrame);
    const float tip = (b.legReach + b.foot.y / 2) * size;
    for (Vec3 side : {Vec3::Up(), Vec3{0, -1, 0}, Vec3::Forward(), Vec3{0, 0, -1}}) {
      auto hit = Physics::Raycast(w, centre + side * 30, side * -1, 60);
      ASSERT_TRUE(hit) << "size " << size;
      EXPECT_EQ(hit->collider->attachedRigidbody(), parts.root->GetComponent<Rigidbody>());
      EXPECT_NEAR(Distance(hit->point, centre), tip, 0.01f) << "size " << size;
    }
  }
}

}  // namespace
}  // namespace stilts
