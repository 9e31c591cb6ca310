// Hooks, frame order, handles, destruction, finding and scenes.
#include <gtest/gtest.h>

#include "platform/engine.h"

namespace stilts {
namespace {

// Runs small worlds by hand, one frame at a time, and compares what their behaviours wrote down
// with the exact list expected. The test behaviours append an entry per hook to a vector, so one
// equality check covers which hooks ran, how often and in what order. Tests that care only about
// steady running play one frame to get the first tick over, clear the list and look at the next.
// Destruction and deferred scene loads take effect at the end of a frame, so those tests check
// before Frame and again after it.
constexpr float kFrame = 1.0f / 60.0f;

// Records every hook it receives, tagged with its own name, into a shared trace.
class Recorder : public Behaviour {
 public:
  explicit Recorder(std::vector<std::string>* trace, std::string id = "r")
      : trace_(trace), id_(std::move(id)) {}
  void onCreated() override { Add("created"); }
  void onActivated() override { Add("activated"); }
  void onDeactivated() override { Add("deactivated"); }
  void onFirstTick() override { Add("firstTick"); }
  void onTick() override { Add("tick"); }
  void onPhysicsTick() override { Add("physics"); }
  void onDestroyed() override { Add("destroyed"); }

 private:
  // Entries read id:hook, for example a:physics, so recorders that share a vector also show their
  // order relative to each other.
  void Add(const char* what) { trace_->push_back(id_ + ":" + what); }
  std::vector<std::string>* trace_;
  std::string id_;
};

TEST(Hooks, CreatedAndActivatedAtAttachFirstTickBeforeAnyTick) {
  World w;
  std::vector<std::string> trace;
  GameObject& o = w.CreateObject("o");
  o.AddComponent<Recorder>(&trace);
  EXPECT_EQ(trace, (std::vector<std::string>{"r:created", "r:activated"}));

  // 1/60 s frames with a 0.02 s physics step: frame 1 has no step, frame 2 has one.
  w.Frame(kFrame);
  w.Frame(kFrame);
  EXPECT_EQ(trace, (std::vector<std::string>{"r:created", "r:activated", "r:firstTick", "r:tick",
                                             "r:physics", "r:tick"}));
}

// The accumulator holds 1/60 s before the object exists, so the object's very first frame reaches
// 2/60 = 0.033 s and takes one 0.02 s step. The first tick must still come before that step, or a
// behaviour would step before its set-up had run.
TEST(Hooks, FirstTickPrecedesFirstPhysicsTickInAStepFrame) {
  World w;
  std::vector<std::string> trace;
  w.Frame(kFrame);  // leaves 1/60 s in the physics accumulator
  w.CreateObject("o").AddComponent<Recorder>(&trace);
  trace.clear();
  w.Frame(kFrame);
  EXPECT_EQ(trace, (std::vector<std::string>{"r:firstTick", "r:physics", "r:tick"}));
}

TEST(Hooks, InactiveObjectNeitherStartsNorTicksUntilShown) {
  World w;
  std::vector<std::string> trace;
  GameObject& parent = w.CreateObject("parent");
  GameObject& child = w.CreateObject("child", &parent.transform());
  parent.SetActive(false);
  // Attaching under a hidden parent still runs the created hook at once, but activation waits
  // until the parent is shown.
  child.AddComponent<Recorder>(&trace);
  w.Advance(0.1);
  EXPECT_EQ(trace, (std::vector<std::string>{"r:created"}));
  EXPECT_FALSE(child.activeInHierarchy());

  parent.SetActive(true);
  w.Frame(kFrame);
  // Only the two entries after created are checked, because whether a physics step follows depends
  // on the time left over from Advance.
  EXPECT_EQ(trace[1], "r:activated");
  EXPECT_EQ(trace[2], "r:firstTick");

  trace.clear();
  parent.SetActive(false);
  w.Advance(0.1);
  EXPECT_EQ(trace, (std::vector<std::string>{"r:deactivated"}));
}

// Each phase visits both objects before the next phase begins, so b's physics comes before a's
// tick.
TEST(Hooks, BehavioursTickInSceneOrder) {
  World w;
  std::vector<std::string> trace;
  w.CreateObject("a").AddComponent<Recorder>(&trace, "a");
  w.CreateObject("b").AddComponent<Recorder>(&trace, "b");
  w.Frame(kFrame);
  trace.clear();
  w.Frame(kFrame);
  EXPECT_EQ(trace, (std::vector<std::string>{"a:physics", "b:physics", "a:tick", "b:tick"}));
}

// One frame's phases, seen from one behaviour and one input source.
class PhaseProbe : public Behaviour, public InputSource {
 public:
  std::vector<std::string> trace;
  // Invoke finds the method by this name, so it is registered in the constructor, before any hook
  // can run.
  PhaseProbe() { Expose("Call", &PhaseProbe::CallOp); }
  void Poll(World&) override { trace.push_back("input"); }
  // Schedules everything from the first tick to show what is still due in the same frame: the
  // zero-delay call and the end-of-frame routine are, while the NextFrame routine first writes one
  // frame later.
  void onFirstTick() override {
    Invoke("Call", 0);
    StartRoutine(Frames());
    StartRoutine(Ends());
  }
  void onPhysicsTick() override { trace.push_back("physics"); }
  void onTick() override { trace.push_back("tick"); }
  void CallOp() { trace.push_back("call"); }
  // Waits before it writes, so starting it adds no entry of its own.
  Routine Frames() {
    for (;;) {
      co_await NextFrame{};
      trace.push_back("routine");
    }
  }
  Routine Ends() {
    for (;;) {
      co_await EndOfFrame{};
      trace.push_back("endOfFrame");
    }
  }
};

class Painter : public FrameRenderer {
 public:
  // Borrows the probe's own vector, which places drawing among the hooks in a single list.
  explicit Painter(std::vector<std::string>* t) : trace(t) {}
  void Render(World&) override { trace->push_back("render"); }
  std::vector<std::string>* trace;
};

TEST(Worlds, AComponentJoinsItsObjectsWorldNotTheCurrentOne) {
  std::vector<std::string> trace;
  World a;
  GameObject& o = a.CreateObject("o");
  World b;
  Recorder& r = o.AddComponent<Recorder>(&trace);
  EXPECT_EQ(&r.world(), &a);
  b.Frame(kFrame);
  b.Frame(kFrame);
  EXPECT_EQ(trace, (std::vector<std::string>{"r:created", "r:activated"})) << "b's frames skip it";
  a.Frame(kFrame);
  EXPECT_EQ(trace, (std::vector<std::string>{"r:created", "r:activated", "r:firstTick", "r:tick"}));
  Ref<Recorder> handle = r;
  a.Destroy(o);
  a.Frame(kFrame);
  EXPECT_FALSE(handle) << "its handle lives in a's table";
}

TEST(Frame, PhasesRunInDocumentedOrder) {
  World w;
  GameObject& o = w.CreateObject("probe");
  PhaseProbe& p = o.AddComponent<PhaseProbe>();
  Painter painter(&p.trace);
  w.SetInputSource(&p);
  w.SetFrameRenderer(&painter);
  w.Frame(kFrame);  // first tick schedules; the call is due this frame
  w.Frame(kFrame);  // a physics step, a routine resume
  // The second "input" starts frame two. "call" appears once because Invoke schedules a single
  // run, and "routine" is missing from frame one because it was still waiting for the next frame.
  EXPECT_EQ(p.trace,
            (std::vector<std::string>{"input", "tick", "call", "render", "endOfFrame", "input",
                                      "physics", "tick", "routine", "render", "endOfFrame"}));
}

TEST(Frame, PhysicsStepsFollowAccumulatedTime) {
  World w;
  int steps = 0;
  struct Counter : Behaviour {
    int* n;
    explicit Counter(int* c) : n(c) {}
    void onPhysicsTick() override { ++*n; }
  };
  w.CreateObject("c").AddComponent<Counter>(&steps);
  w.Advance(1.0);
  // 1.0 s at 0.02 s a step gives 50 steps.
  EXPECT_EQ(steps, 50);
  steps = 0;
  w.Frame(1.0f);  // a long stall is not caught up
  // One second in a single frame would again need 50 steps, but the count stops at the cap.
  EXPECT_EQ(steps, World::kMaxPhysicsStepsPerFrame);
}

TEST(Handles, ReadEmptyAfterDeferredDestroy) {
  World w;
  std::vector<std::string> trace;
  GameObject& parent = w.CreateObject("parent");
  GameObject& child = w.CreateObject("child", &parent.transform());
  Recorder& r = child.AddComponent<Recorder>(&trace);
  Ref<GameObject> parentRef = parent, childRef = child;
  Ref<Recorder> recorderRef = r;

  w.Destroy(parent);
  EXPECT_TRUE(parentRef) << "destroy is deferred to the end of the frame";
  // The mark reaches children at once, although the objects themselves last until the frame ends.
  EXPECT_TRUE(child.pendingDestroy());
  w.Frame(kFrame);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(recorderRef);
  EXPECT_EQ(trace.back(), "r:destroyed");
  // Going through an empty handle throws rather than reaching the destroyed component.
  EXPECT_THROW(recorderRef->enabled(), std::logic_error);

  // A new object reusing the slot is not mistaken for the old one.
  GameObject& fresh = w.CreateObject("fresh");
  EXPECT_FALSE(parentRef);
  EXPECT_TRUE(Ref<GameObject>(fresh));
}

TEST(Finding, ByTagIsExactAndSkipsInactiveAndDoomedObjects) {
  World w;
  GameObject& hidden = w.CreateObject("hidden");
  hidden.SetTag("Bot");
  hidden.SetActive(false);
  GameObject& doomed = w.CreateObject("doomed");
  doomed.SetTag("Bot");
  w.Destroy(doomed);
  GameObject& lower = w.CreateObject("lower");
  lower.SetTag("bot");
  // Three objects exist and each is passed over for its own reason: one is inactive, one is marked
  // for destruction though no frame has ended yet, and one has a tag that differs only in case.
  EXPECT_EQ(w.FindWithTag("Bot"), nullptr);
  GameObject& shown = w.CreateObject("shown");
  shown.SetTag("Bot");
  EXPECT_EQ(w.FindWithTag("Bot"), &shown);
  EXPECT_EQ(w.FindAllWithTag("Bot").size(), 1u);
}

TEST(Scenes, LoadReplacesSceneButKeepsSurvivors) {
  World w;
  int built = 0;
  w.RegisterScene("A", [&](World& world) {
    ++built;
    world.CreateObject("fromA");
  });
  w.RegisterScene("B", [](World& world) { world.CreateObject("fromB"); });
  w.LoadSceneNow("A");
  GameObject& keeper = w.CreateObject("keeper");
  // Without this mark the keeper would go with scene A, even though the test and not the scene's
  // builder created it.
  keeper.MarkSurviveSceneLoad();
  Ref<GameObject> fromA = w.FindByName("fromA");

  w.LoadScene("B");
  EXPECT_TRUE(fromA) << "the load happens at the end of the frame";
  w.Frame(kFrame);
  EXPECT_FALSE(fromA);
  EXPECT_NE(w.FindByName("keeper"), nullptr);
  EXPECT_NE(w.FindByName("fromB"), nullptr);
  EXPECT_EQ(w.activeScene(), "B");
  // An unknown name is refused at the call itself, not later when the deferred load would run.
  EXPECT_THROW(w.LoadScene("missing"), std::logic_error);
}

TEST(Scenes, TemplatesInstantiateIndependentCopies) {
  World w;
  // The template carries a function that builds the object in whichever world it is given. The tag
  // is set inside it, so copies can be counted by tag below.
  Template coin{"coin", [](World& world) -> GameObject& {
                  GameObject& o = world.CreateObject("coin");
                  o.SetTag("Money");
                  return o;
                }};
  GameObject& a = w.Instantiate(coin);
  GameObject& b = w.Instantiate(coin);
  EXPECT_NE(&a, &b);
  w.Destroy(a);
  w.Frame(kFrame);
  EXPECT_EQ(w.FindAllWithTag("Money").size(), 1u);
}

TEST(Transform, WorldPositionRotationAndParenting) {
  World w;
  GameObject& parent = w.CreateObject("parent");
  parent.transform().SetPosition({0, 0, 10});
  parent.transform().SetEulerAngles({0, 90, 0});
  GameObject& child = w.CreateObject("child", &parent.transform());
  child.transform().SetLocalPosition({0, 0, 1});
  // The parent's 90 degree turn about y carries the child's local +z onto world +x, so (0, 0, 1)
  // becomes (1, 0, 0), and adding the parent's position gives (1, 0, 10).
  Vec3 p = child.transform().position();
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.z, 10, 1e-5);

  child.transform().SetPosition({5, 5, 5});
  Vec3 back = child.transform().position();
  EXPECT_NEAR(back.x, 5, 1e-4);
  EXPECT_NEAR(back.y, 5, 1e-4);
  EXPECT_NEAR(back.z, 5, 1e-4);

  GameObject& looker = w.CreateObject("looker");
  // The looker stands at the origin, so a target on the negative z axis needs a half turn and
  // forward becomes (0, 0, -1).
  looker.transform().LookAt({0, 0, -3});
  Vec3 f = looker.transform().forward();
  EXPECT_NEAR(f.z, -1, 1e-5);

  // Angles are in degrees and survive the trip through a quaternion. All three stay well below 90,
  // where the same rotation has no second reading that could come back instead.
  Vec3 e = Quat::Euler({10, 20, 30}).EulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-3);
  EXPECT_NEAR(e.y, 20, 1e-3);
  EXPECT_NEAR(e.z, 30, 1e-3);
}

}  // namespace
}  // namespace stilts
