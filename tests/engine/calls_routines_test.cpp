// Named calls (delayed, repeating, cancelled) and stepped routines.
#include <gtest/gtest.h>

#include "platform/engine.h"

namespace stilts {
namespace {

// Also the tolerance for times below: calls and routines run on frames, so they can be up to one
// frame off their due time.
constexpr float kFrame = 1.0f / 60.0f;

// Records the name and game time of each call it gets. A method can be called by name only after
// Expose has registered it, which is why the constructor does so.
class Caller : public Behaviour {
 public:
  std::vector<std::pair<std::string, double>> fired;
  Caller() {
    Expose("Ping", &Caller::Ping);
    Expose("Pong", &Caller::Pong);
  }
  void Ping() { fired.push_back({"Ping", world().time().time}); }
  void Pong() { fired.push_back({"Pong", world().time().time}); }
};

// The world must be declared before the reference, since members are initialised in order and c is
// created inside w.
struct CallsTest : ::testing::Test {
  World w;
  Caller& c = w.CreateObject("caller").AddComponent<Caller>();
};

TEST_F(CallsTest, DelayedCallFiresOnceAtItsTime) {
  c.Invoke("Ping", 0.1f);
  w.Advance(0.08);
  EXPECT_TRUE(c.fired.empty());
  w.Advance(0.5);
  ASSERT_EQ(c.fired.size(), 1u);
  EXPECT_NEAR(c.fired[0].second, 0.1, kFrame);
}

// Counts frame ticks and physics steps, and notes when a routine gets past its half-second wait.
class Ticker : public Behaviour {
 public:
  int ticks = 0, steps = 0, resumed = 0;
  void onTick() override { ++ticks; }
  void onPhysicsTick() override { ++steps; }
  Routine Wait() {
    co_await WaitSeconds{0.5f};
    ++resumed;
  }
};

// In game time, the pause begins at 0.1 with Ping due at 0.4 and the routine at 0.6. Two paused
// seconds add nothing; the three advances after it then reach 0.35, 0.45 and 0.65, so Ping fires
// in the second and the routine goes on in the third.
TEST_F(CallsTest, PausedWorldStopsTimeTicksCallsAndRoutinesUntilResumed) {
  Ticker& t = w.CreateObject("ticker").AddComponent<Ticker>();
  Ticker& overlay = w.CreateObject("overlay").AddComponent<Ticker>();
  overlay.tickWhilePaused = true;
  w.Advance(0.1);
  c.Invoke("Ping", 0.3f);
  t.StartRoutine(t.Wait());
  // Taken just before the pause. Both tickers were created together, so one tick count serves as
  // the baseline for both.
  int ticks = t.ticks, steps = t.steps;
  double time = w.time().time;
  w.SetPaused(true);
  w.Advance(2.0);
  EXPECT_EQ(w.time().time, time);
  EXPECT_EQ(w.time().deltaTime, 0.0f);
  EXPECT_EQ(t.ticks, ticks);
  // Two seconds at 60 frames a second are 120 ticks, and only the ticker with tickWhilePaused set
  // gets them.
  EXPECT_EQ(overlay.ticks, ticks + 120) << "what plays over a paused race goes on";
  EXPECT_EQ(t.steps, steps);
  EXPECT_TRUE(c.fired.empty());
  EXPECT_EQ(t.resumed, 0);
  w.SetPaused(false);
  w.Advance(0.25);
  EXPECT_TRUE(c.fired.empty()) << "the delay counts game time only";
  w.Advance(0.1);
  ASSERT_EQ(c.fired.size(), 1u);
  w.Advance(0.2);
  EXPECT_EQ(t.resumed, 1);
  EXPECT_GT(t.ticks, ticks);
}

TEST_F(CallsTest, RepeatingCallKeepsItsRhythmUntilCancelled) {
  c.InvokeRepeating("Ping", 0.0f, 1.0f);
  // The extra hundredth keeps the call due at 3 clear of rounding at the end of the run.
  w.Advance(3.01);
  EXPECT_EQ(c.fired.size(), 4u);  // at 0, 1, 2, 3
  c.CancelInvoke("Ping");
  w.Advance(3.0);
  EXPECT_EQ(c.fired.size(), 4u);
}

// Cancelling by name must spare the other name; cancelling without a name must drop single and
// repeating calls alike. The last count is still 1 because the earlier Pong stays in the list.
TEST_F(CallsTest, CancelByNameLeavesOthersAndCancelAllStopsEverything) {
  c.Invoke("Ping", 0.5f);
  c.Invoke("Pong", 0.5f);
  c.CancelInvoke("Ping");
  EXPECT_FALSE(c.IsInvoking("Ping"));
  EXPECT_TRUE(c.IsInvoking("Pong"));
  w.Advance(1.0);
  ASSERT_EQ(c.fired.size(), 1u);
  EXPECT_EQ(c.fired[0].first, "Pong");

  c.Invoke("Ping", 0.5f);
  c.InvokeRepeating("Pong", 0.1f, 0.1f);
  c.CancelInvoke();
  w.Advance(1.0);
  EXPECT_EQ(c.fired.size(), 1u);
}

// A second Invoke adds another call and neither replaces nor merges with the first.
TEST_F(CallsTest, TwoPendingCallsOfOneNameBothRun) {
  c.Invoke("Ping", 0.1f);
  c.Invoke("Ping", 0.1f);
  w.Advance(0.5);
  EXPECT_EQ(c.fired.size(), 2u);
}

// The error comes at once from Invoke, not when the call would be due, and the name is also
// written to the log in quotes.
TEST_F(CallsTest, UnexposedNameIsReportedNotIgnored) {
  EXPECT_THROW(c.Invoke("GetReady", 0.1f), std::logic_error);
  EXPECT_THROW(c.Call("Nope"), std::logic_error);
  EXPECT_TRUE(w.log().Contains("\"GetReady\""));
}

// Counts its calls into a sink that outlives it.
class CountingCaller : public Behaviour {
 public:
  // Counts through a pointer to the test's own variable, so the number can still be read once the
  // behaviour is gone.
  explicit CountingCaller(int* calls) : calls_(calls) { Expose("Ping", &CountingCaller::Ping); }
  void Ping() { ++*calls_; }

 private:
  int* calls_;
};

TEST(Calls, CallsToADestroyedBehaviourAreDropped) {
  World w;
  int doomedCalls = 0, successorCalls = 0;
  auto& doomed = w.CreateObject("doomed").AddComponent<CountingCaller>(&doomedCalls);
  doomed.Invoke("Ping", 0.1f);
  doomed.InvokeRepeating("Ping", 0.1f, 0.1f);
  w.Destroy(doomed.gameObject());
  // One frame is about 0.017 s, well short of 0.1, so both calls are still pending when their
  // target is removed. The doomed reference must not be used after this.
  w.Frame(kFrame);  // removed at the end of this frame
  // The successor takes over the freed handle slot; the old calls must not reach it either.
  auto& successor = w.CreateObject("successor").AddComponent<CountingCaller>(&successorCalls);
  w.Advance(0.5);
  EXPECT_EQ(doomedCalls, 0);
  EXPECT_EQ(successorCalls, 0);
  EXPECT_FALSE(successor.IsInvoking("Ping"));
}

// Logs each stage of a routine, with the frame number where the exact frame matters.
class Stepper : public Behaviour {
 public:
  std::vector<std::string> trace;
  Routine Steps() {
    trace.push_back("start");
    co_await NextFrame{};
    trace.push_back("frame@" + std::to_string(world().time().frameCount));
    co_await WaitSeconds{0.5f};
    trace.push_back("seconds");
    co_await WaitSeconds{0.0f};
    trace.push_back("zero@" + std::to_string(world().time().frameCount));
  }
};

TEST(Routines, StepsAcrossFramesAndSeconds) {
  World w;
  Stepper& s = w.CreateObject("s").AddComponent<Stepper>();
  w.Frame(kFrame);  // frame 1
  s.StartRoutine(s.Steps());
  EXPECT_EQ(s.trace, (std::vector<std::string>{"start"})) << "the first step runs at once";
  w.Frame(kFrame);
  EXPECT_EQ(s.trace.back(), "frame@2");
  w.Advance(0.45);
  EXPECT_EQ(s.trace.size(), 2u);
  while (s.trace.size() < 3 && w.time().time < 1.0) w.Frame(kFrame);
  ASSERT_EQ(s.trace.size(), 3u);
  EXPECT_NEAR(w.time().time, 2 * kFrame + 0.5, kFrame);
  // Kept because the zero wait begins on this frame and must end on the very next one, not on the
  // same one.
  uint64_t secondsFrame = w.time().frameCount;
  w.Frame(kFrame);
  ASSERT_EQ(s.trace.size(), 4u);
  EXPECT_EQ(s.trace.back(), "zero@" + std::to_string(secondsFrame + 1))
      << "a zero wait goes on at a later frame";
}

// Both routines have run up to their first wait, so each trace holds just "start". Only a is
// checked afterwards, because b no longer exists once its object is destroyed.
TEST(Routines, StopWhenTheObjectIsDeactivatedOrDestroyed) {
  World w;
  Stepper& a = w.CreateObject("a").AddComponent<Stepper>();
  Stepper& b = w.CreateObject("b").AddComponent<Stepper>();
  a.StartRoutine(a.Steps());
  b.StartRoutine(b.Steps());
  a.gameObject().SetActive(false);
  w.Destroy(b.gameObject());
  w.Advance(1.0);
  EXPECT_EQ(a.trace.size(), 1u);
  a.gameObject().SetActive(true);
  w.Advance(1.0);
  EXPECT_EQ(a.trace.size(), 1u) << "a stopped routine does not resume when shown again";
}

// Whole-number ranges leave out the upper end, while fractional ones may return it. An empty
// whole-number range such as 3 to 3 gives its lower end. Equal seeds must give equal sequences.
TEST(Random, RangesMatchTheirContract) {
  Random r(7);
  bool sawMin = false;
  for (int i = 0; i < 2000; ++i) {
    int v = r.Range(0, 8);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 8) << "integer max is excluded";
    sawMin |= v == 0;
    float f = r.Range(0.5f, 1.0f);
    ASSERT_GE(f, 0.5f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawMin);
  EXPECT_EQ(r.Range(3, 3), 3);
  Random a(42), b(42);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.NextU64(), b.NextU64());
}

// PingPong runs up to the length and back, so with 10 it repeats every 20: 13 is 3 past the turn
// and gives 7, and 25 is 5 into the second round. Slerp clamps its factor as Lerp does, so 3 gives
// the end rotation.
TEST(MathHelpers, TableOfCases) {
  EXPECT_FLOAT_EQ(MoveTowards(1.0f, 4.0f, 0.05f), 1.05f);
  EXPECT_FLOAT_EQ(MoveTowards(3.98f, 4.0f, 0.05f), 4.0f) << "never past the target";
  EXPECT_FLOAT_EQ(MoveTowards(1.0f, 0.5f, 0.2f), 0.8f);
  EXPECT_FLOAT_EQ(PingPong(0, 10), 0);
  EXPECT_FLOAT_EQ(PingPong(13, 10), 7);
  EXPECT_FLOAT_EQ(PingPong(20, 10), 0);
  EXPECT_FLOAT_EQ(PingPong(25, 10), 5);
  EXPECT_FLOAT_EQ(Lerp(0.0f, 10.0f, 2.0f), 10.0f) << "factor clamped";
  EXPECT_FLOAT_EQ(Lerp(0.0f, 10.0f, -1.0f), 0.0f);
  Quat a = Quat::Identity(), b = Quat::AngleAxis(90, Vec3::Up());
  EXPECT_NEAR(Angle(Slerp(a, b, 0.5f), Quat::AngleAxis(45, Vec3::Up())), 0, 0.1);
  EXPECT_NEAR(Angle(Slerp(a, b, 3.0f), b), 0, 0.1);
}

TEST(Threads, WorkerIsJoinedAtItsDueFrameAndPostsToTheMainThread) {
  World w;
  // Atomic because the worker thread sets it. The two variables below are written only by the
  // posted function, which runs on the main thread.
  std::atomic<bool> ran{false};
  bool continued = false;
  double continuedAt = -1;
  w.RunOnWorker(0.25f, [&] {
    ran = true;
    w.PostToMainThread([&] {
      continued = true;
      continuedAt = w.time().time;
    });
  });
  // The advances stop at 0.2 and 0.3, on either side of the due time of 0.25. The second must both
  // join the worker and run what it posted.
  w.Advance(0.2);
  EXPECT_FALSE(ran.load()) << "held until its due time, so a headless run is deterministic";
  w.Advance(0.1);
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(continued);
  EXPECT_NEAR(continuedAt, 0.25, kFrame);
}

}  // namespace
}  // namespace stilts
