// What the frame loop, component look-ups, tags, services and UI hit tests remember between
// calls, checked where the remembered answer could go stale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/ui.h"

namespace stilts {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
using Trace = std::vector<std::string>;

class Ticker : public Behaviour {
 public:
  Ticker(Trace* trace, std::string id) : trace_(trace), id_(std::move(id)) {}
  void onTick() override { trace_->push_back(id_ + ":tick"); }
  void onPhysicsTick() override { trace_->push_back(id_ + ":physics"); }

 protected:
  Trace* trace_;
  std::string id_;
};

// Reacts to events only: no tick of its own.
class Quiet : public Behaviour {};

// Runs two frames, the second with one physics step, and returns what ticked in the second.
Trace TicksOfAStepFrame(World& w, Trace& trace) {
  w.Frame(kFrame);
  trace.clear();
  w.Frame(kFrame);
  return trace;
}

TEST(TickLists, FollowTheHierarchyThroughHidingReparentingAndDisabling) {
  World w;
  Trace trace;
  GameObject& parent = w.CreateObject("parent");
  GameObject& child = w.CreateObject("child", &parent.transform());
  GameObject& other = w.CreateObject("other");
  Ticker& c = child.AddComponent<Ticker>(&trace, "c");
  ASSERT_EQ(TicksOfAStepFrame(w, trace), (Trace{"c:physics", "c:tick"}));

  parent.SetActive(false);
  EXPECT_EQ(TicksOfAStepFrame(w, trace), Trace{}) << "a hidden parent hides its child";
  parent.SetActive(true);
  EXPECT_EQ(TicksOfAStepFrame(w, trace), (Trace{"c:physics", "c:tick"}));

  other.SetActive(false);
  child.transform().SetParent(&other.transform());
  EXPECT_EQ(TicksOfAStepFrame(w, trace), Trace{}) << "moved under a hidden object";
  child.transform().SetParent(nullptr);
  EXPECT_EQ(TicksOfAStepFrame(w, trace), (Trace{"c:physics", "c:tick"}));

  c.SetEnabled(false);
  EXPECT_EQ(TicksOfAStepFrame(w, trace), Trace{});
  child.transform().SetParent(&other.transform());
  c.SetEnabled(true);
  EXPECT_EQ(TicksOfAStepFrame(w, trace), Trace{}) << "enabled, but on a hidden object";
  other.SetActive(true);
  EXPECT_EQ(TicksOfAStepFrame(w, trace), (Trace{"c:physics", "c:tick"}));
}

// A tick that shows or hides a behaviour later in scene order is seen in the same pass, near it
// in the list or far from it.
class Switcher : public Behaviour {
 public:
  std::vector<Behaviour*> enable;
  std::vector<GameObject*> hide;
  void onTick() override {
    for (Behaviour* b : enable) b->SetEnabled(true);
    for (GameObject* o : hide) o->SetActive(false);
  }
};

TEST(TickLists, ChangesMadeByATickCountForTheRestOfThePass) {
  World w;
  Trace trace;
  auto quiet = [&w](int n) {
    for (int i = 0; i < n; ++i) w.CreateObject("quiet").AddComponent<Quiet>();
  };
  Switcher& s = w.CreateObject("switcher").AddComponent<Switcher>();
  Ticker& nearLate = w.CreateObject("nearLate").AddComponent<Ticker>(&trace, "nearLate");
  GameObject& nearDoomed = w.CreateObject("nearDoomed");
  nearDoomed.AddComponent<Ticker>(&trace, "nearDoomed");
  quiet(20);
  Ticker& farLate = w.CreateObject("farLate").AddComponent<Ticker>(&trace, "farLate");
  quiet(12);
  GameObject& farDoomed = w.CreateObject("farDoomed");
  farDoomed.AddComponent<Ticker>(&trace, "farDoomed");
  w.Frame(kFrame);  // all started
  nearLate.SetEnabled(false);
  farLate.SetEnabled(false);
  s.enable = {&nearLate, &farLate};
  s.hide = {&nearDoomed, &farDoomed};
  trace.clear();
  w.Frame(kFrame);
  EXPECT_EQ(trace,
            (Trace{"nearDoomed:physics", "farDoomed:physics", "nearLate:tick", "farLate:tick"}));
}

// Which hooks a class has is read from the class it was added as, through any middle class and
// whatever access the override was given.
class InheritsTicks : public Ticker {
 public:
  using Ticker::Ticker;
};
class PrivateTicks : public Behaviour {
 public:
  explicit PrivateTicks(Trace* t) : trace_(t) {}

 private:
  void onTick() override { trace_->push_back("private:tick"); }
  Trace* trace_;
};
class PhysicsOnly : public Behaviour {
 public:
  explicit PhysicsOnly(Trace* t) : trace_(t) {}
  void onPhysicsTick() override { trace_->push_back("physicsOnly:physics"); }

 private:
  Trace* trace_;
};

TEST(TickLists, EveryOverrideRunsWhereverItWasDeclared) {
  World w;
  Trace trace;
  w.CreateObject("a").AddComponent<InheritsTicks>(&trace, "inherits");
  w.CreateObject("b").AddComponent<PrivateTicks>(&trace);
  w.CreateObject("c").AddComponent<PhysicsOnly>(&trace);
  EXPECT_EQ(TicksOfAStepFrame(w, trace),
            (Trace{"inherits:physics", "physicsOnly:physics", "inherits:tick", "private:tick"}));
}

// A behaviour that turns its ticking off still gets physics ticks, and one woken by an earlier
// tick of the same pass ticks in that pass.
class Dozer : public Ticker {
 public:
  Dozer(Trace* trace, std::string id) : Ticker(trace, std::move(id)) { SetTicking(false); }
  void Wake() { SetTicking(true); }
};
class Waker : public Behaviour {
 public:
  Dozer* dozer = nullptr;
  void onTick() override {
    if (dozer) dozer->Wake();
  }
};

TEST(TickLists, ABehaviourOffTickingStillStepsAndWakesWhenAsked) {
  World w;
  Trace trace;
  Waker& waker = w.CreateObject("waker").AddComponent<Waker>();
  Dozer& dozer = w.CreateObject("dozer").AddComponent<Dozer>(&trace, "dozer");
  EXPECT_EQ(TicksOfAStepFrame(w, trace), (Trace{"dozer:physics"}));
  waker.dozer = &dozer;
  trace.clear();
  w.Frame(kFrame);  // a step frame too: 1/60 s was left over
  EXPECT_EQ(trace, (Trace{"dozer:physics", "dozer:tick"}));
}

// A behaviour that ticks only while something draws the world: none headless, and from the
// very tick that gives the world a renderer.
class Placer : public Ticker {
 public:
  Placer(Trace* trace, std::string id) : Ticker(trace, std::move(id)) {
    SetTickingOnlyWhenDrawn(true);
  }
};
class NullRenderer : public FrameRenderer {
 public:
  void Render(World&) override {}
};
class RendererSetter : public Behaviour {
 public:
  FrameRenderer* renderer = nullptr;
  void onTick() override {
    if (renderer) world().SetFrameRenderer(renderer);
  }
};

TEST(TickLists, DrawnOnlyBehavioursTickOnceTheWorldIsDrawn) {
  World w;
  Trace trace;
  NullRenderer painter;
  RendererSetter& setter = w.CreateObject("setter").AddComponent<RendererSetter>();
  w.CreateObject("placer").AddComponent<Placer>(&trace, "placer");
  for (int i = 0; i < 8; ++i) w.CreateObject("quiet").AddComponent<Quiet>();
  EXPECT_EQ(TicksOfAStepFrame(w, trace), (Trace{"placer:physics"}));
  setter.renderer = &painter;
  trace.clear();
  w.Frame(kFrame);  // a step frame too: 1/60 s was left over
  EXPECT_EQ(trace, (Trace{"placer:physics", "placer:tick"}));
  w.SetFrameRenderer(nullptr);
  setter.renderer = nullptr;
  EXPECT_EQ(TicksOfAStepFrame(w, trace), (Trace{"placer:physics"}));
}

// Many behaviours of every kind, shown, hidden, disabled or idle in a fixed mix: the frame loops
// must visit exactly those that can run, in scene order, however they are spread out.
TEST(TickLists, ALongMixedListRunsExactlyTheRunnableInSceneOrder) {
  World w;
  Trace trace, expected;
  struct Made {
    std::string id;
    bool ticks, physics;
  };
  std::vector<Made> made;
  std::vector<GameObject*> objects;
  for (int i = 0; i < 70; ++i) {
    GameObject& o = w.CreateObject("o");
    const std::string id = std::to_string(i);
    const int kind = (i * 7 + i / 5) % 5;
    Behaviour* b = nullptr;
    if (kind == 0) b = &o.AddComponent<Ticker>(&trace, id);
    if (kind == 1) b = &o.AddComponent<Dozer>(&trace, id);
    if (kind == 2) b = &o.AddComponent<PhysicsOnly>(&trace);
    if (kind >= 3) b = &o.AddComponent<Quiet>();
    const bool hidden = i % 11 == 3 || i % 13 == 5, disabled = i % 9 == 4;
    if (hidden) o.SetActive(false);
    if (disabled) b->SetEnabled(false);
    const bool runs = !hidden && !disabled;
    made.push_back({kind == 2 ? "physicsOnly" : id, runs && kind == 0, runs && kind <= 2});
  }
  for (const Made& m : made)
    if (m.physics) expected.push_back(m.id + ":physics");
  for (const Made& m : made)
    if (m.ticks) expected.push_back(m.id + ":tick");
  EXPECT_EQ(TicksOfAStepFrame(w, trace), expected);
}

// Look-ups of a base class, of an interface on either side of the component base, and of a class
// an object does not have, each asked more than once so that remembered answers are used.
class Shape : public Component {};
class Box : public Shape {};
class Sphere : public Shape {};
class Clicky {
 public:
  virtual ~Clicky() = default;
  int clicks = 0;
};
class ClickyFirst : public Clicky, public Behaviour {};
class ClickyLast : public Behaviour, public Clicky {};

TEST(ComponentLookup, FindsDerivedClassesAndInterfacesTheSameEveryTime) {
  World w;
  GameObject& plain = w.CreateObject("plain");
  plain.AddComponent<Ticker>(nullptr, "t");
  GameObject& boxed = w.CreateObject("boxed");
  boxed.AddComponent<ClickyFirst>();
  Box& box = boxed.AddComponent<Box>();
  GameObject& sphered = w.CreateObject("sphered");
  ClickyLast& last = sphered.AddComponent<ClickyLast>();
  Sphere& sphere = sphered.AddComponent<Sphere>();

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(plain.GetComponent<Shape>(), nullptr);
    EXPECT_EQ(plain.GetComponent<Clicky>(), nullptr);
    EXPECT_EQ(boxed.GetComponent<Shape>(), &box);
    EXPECT_EQ(boxed.GetComponent<Sphere>(), nullptr);
    EXPECT_EQ(sphered.GetComponent<Shape>(), &sphere);
    EXPECT_EQ(sphered.GetComponent<Box>(), nullptr);
    EXPECT_EQ(sphered.GetComponent<Clicky>(), static_cast<Clicky*>(&last));
    Clicky* first = boxed.GetComponent<Clicky>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(dynamic_cast<ClickyFirst*>(first), boxed.GetComponent<ClickyFirst>());
    EXPECT_EQ(boxed.GetComponent<Behaviour>(), boxed.GetComponent<ClickyFirst>());
    EXPECT_EQ(w.FindComponent<Sphere>(), &sphere);
  }
}

TEST(Tags, ChangedAtRunTimeAreComparedAndFoundByTheirNewName) {
  World w;
  GameObject& o = w.CreateObject("o");
  const Tag wall("lookupTestWall"), coin("lookupTestCoin");
  EXPECT_EQ(o.tag(), "Untagged");
  EXPECT_TRUE(o.CompareTag(Tag()));
  o.SetTag("lookupTestWall");
  EXPECT_TRUE(o.CompareTag(wall));
  EXPECT_TRUE(o.CompareTag("lookupTestWall"));
  EXPECT_EQ(w.FindWithTag("lookupTestWall"), &o);

  o.SetTag(coin);
  EXPECT_FALSE(o.CompareTag(wall));
  EXPECT_TRUE(o.CompareTag(Tag("lookupTestCoin"))) << "the same name is the same tag";
  EXPECT_EQ(o.tag(), "lookupTestCoin");
  EXPECT_EQ(w.FindWithTag("lookupTestWall"), nullptr);
  EXPECT_EQ(w.FindAllWithTag("lookupTestCoin"), std::vector<GameObject*>{&o});
  EXPECT_EQ(w.FindWithTag("lookupTestNeverUsed"), nullptr);
}

struct Counter {
  int value = 0;
};

TEST(Services, EachWorldFindsItsOwnAndAReplacementAtOnce) {
  World a, b;
  a.Slot<Counter>().value = 1;
  EXPECT_EQ(b.Service<Counter>(), nullptr);
  b.Slot<Counter>().value = 2;
  EXPECT_EQ(a.Service<Counter>()->value, 1);
  auto fresh = std::make_unique<Counter>();
  fresh->value = 3;
  a.SetService(std::move(fresh));
  EXPECT_EQ(a.Service<Counter>()->value, 3);
  EXPECT_EQ(b.Service<Counter>()->value, 2);
}

// Hit tests look through the world's UI elements only: those must follow objects that are
// hidden, moved, destroyed or given their rectangle after younger objects.
class UiHits : public ::testing::Test {
 protected:
  GameObject& Button(const std::string& name, int layer, Transform* parent = nullptr) {
    GameObject& o = w.CreateObject(name, parent);
    Decorate(o, layer);
    return o;
  }
  void Decorate(GameObject& o, int layer) {
    UiRect& r = o.AddComponent<UiRect>();
    r.anchor = r.pivot = {0, 0};
    r.size = {100, 100};
    r.layer = layer;
    r.raycastTarget = true;
    std::string name = o.name();
    o.AddComponent<UiButton>().AddListener([this, name] { clicks.push_back(name); });
  }
  std::string Tap() {
    clicks.clear();
    w.input().Press({50, 50});
    w.input().Release({50, 50});
    return clicks.empty() ? "" : clicks.back();
  }
  std::vector<std::string> Drawn() {
    std::vector<std::string> names;
    for (UiRect* r : w.ui().Elements()) names.push_back(r->gameObject().name());
    return names;
  }

  World w;
  std::vector<std::string> clicks;
};

TEST_F(UiHits, TopmostIsTheHighestLayerThenTheYoungestObject) {
  GameObject& old = w.CreateObject("old");  // its rectangle comes after the next object's
  Button("young", 0);
  Decorate(old, 0);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"old", "young"}));
  EXPECT_EQ(Tap(), "young");
  Button("high", 1);
  Button("low", -1);
  EXPECT_EQ(Tap(), "high");
  EXPECT_TRUE(w.ui().IsPointOverUi({50, 50}));
}

TEST_F(UiHits, HiddenMovedAndDestroyedButtonsStopTakingTaps) {
  GameObject& back = Button("back", 0);
  GameObject& front = Button("front", 0);
  GameObject& shelf = w.CreateObject("shelf");
  ASSERT_EQ(Tap(), "front");

  shelf.SetActive(false);
  front.transform().SetParent(&shelf.transform());
  EXPECT_EQ(Tap(), "back") << "moved under a hidden object";
  front.transform().SetParent(nullptr);
  w.Advance(UiButton::kFreshSeconds);  // shown again: a moment before it takes a tap
  EXPECT_EQ(Tap(), "front");

  w.Destroy(front);
  EXPECT_EQ(Tap(), "back") << "destroyed at the end of the frame, but no longer shown";
  w.Frame(kFrame);
  EXPECT_EQ(Tap(), "back");
  back.SetActive(false);
  EXPECT_EQ(Tap(), "");
  EXPECT_FALSE(w.ui().IsPointOverUi({50, 50}));
}

}  // namespace
}  // namespace stilts
