/*
 * Tests how a skin is put on a seven-part model, how an icon shows skins one after another, and
 * how a skin change reaches its listeners. The dressing cases record the model's scene look, apply
 * the expected change to that copy, dress the real model and compare all seven parts, so an
 * unwanted change fails as surely as a missing one. SetSkin layers a skin over what is already
 * worn, whereas the icon returns to a stored scene look before each skin. The event tests cover
 * changes to the listener list during a raise, destroyed owners, separate worlds and concurrent
 * adds.
 */
#include "skins/skin_controller.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <thread>

#include "skins/event_manager.h"
#include "skins/skin_icon.h"

namespace stilts {
namespace {

// The values index the parts in Look and in the Racer arrays, so their order must match the order
// in which Racer wires its references.
enum Part { kCenter, kFootTop, kFootBottom, kFootFront, kFootBack, kLegVertical, kLegHorizontal };
constexpr Part kFeet[] = {kFootTop, kFootBottom, kFootFront, kFootBack};

// What one part shows. The defaulted comparison covers the mesh and the whole material list, order
// included.
struct PartLook {
  Mesh mesh;
  std::vector<Material> materials;
  bool operator==(const PartLook&) const = default;
};
using Look = std::array<PartLook, 7>;

const Material kRed{"red", {1, 0, 0, 1}, ""};
const Material kBlue{"blue", {0, 0, 1, 1}, ""};

// A racer model the way the scene wires it: seven parts, each a mesh holder and a renderer.
class Racer {
 public:
  explicit Racer(World& w) {
    GameObject& root = w.CreateObject("Racer");
    for (int i = 0; i < 7; ++i) {
      GameObject& o = w.CreateObject("part" + std::to_string(i), &root.transform());
      filters_[i] = &o.AddComponent<MeshFilter>();
      renderers_[i] = &o.AddComponent<MeshRenderer>();
      // Each part gets a material name of its own, "scene0" to "scene6", so a list left on or
      // copied to the wrong part is visible in a comparison.
      renderers_[i]->materials = {Material{"scene" + std::to_string(i), Color::White(), ""}};
    }
    skin = &root.AddComponentWith<SkinController>([this](SkinController& s) {
      // Both lists follow the order of Part. Swapping two entries here would make the tests look
      // at one part while the controller dresses another.
      Ref<MeshFilter>* f[] = {&s.center,   &s.footTop,     &s.footBottom,   &s.footFront,
                              &s.footBack, &s.legVertical, &s.legHorizontal};
      Ref<MeshRenderer>* r[] = {&s.centerRenderer,       &s.footTopRenderer,
                                &s.footBottomRenderer,   &s.footFrontRenderer,
                                &s.footBackRenderer,     &s.legVerticalRenderer,
                                &s.legHorizontalRenderer};
      for (int i = 0; i < 7; ++i) {
        *f[i] = filters_[i];
        *r[i] = renderers_[i];
      }
    });
  }
  // Returns a copy, so a look taken earlier stays as it was when the model is dressed again.
  Look look() const {
    Look l;
    for (int i = 0; i < 7; ++i) l[i] = {filters_[i]->mesh, renderers_[i]->materials};
    return l;
  }
  // Points into the world given to the constructor, which owns the component, so that world must
  // outlive the use of this racer.
  SkinController* skin;

 private:
  MeshFilter* filters_[7];
  MeshRenderer* renderers_[7];
};

struct DressCase {
  const char* name;
  std::vector<SkinData> worn;           // applied in order
  std::function<void(Look&)> expected;  // the change from the scene look
};
void PrintTo(const DressCase& c, std::ostream* os) {
  *os << c.name;
}

class SkinControllerDress : public ::testing::TestWithParam<DressCase> {};

// The starting look is copied before any skin goes on; each case then edits that copy to say what
// should differ.
TEST_P(SkinControllerDress, ChangesExactlyWhatTheSkinsSet) {
  World w;
  Racer racer(w);
  Look expected = racer.look();
  GetParam().expected(expected);
  for (const SkinData& d : GetParam().worn) racer.skin->SetSkin(d);
  EXPECT_EQ(racer.look(), expected);
}

// Members not named in a SkinData initialiser stay unset, which is different from an empty list
// given explicitly, though both leave the part as it is. C++ requires the named ones to follow the
// declaration order.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinControllerDress,
    ::testing::Values(DressCase{"OnlyTheBodyMesh",
                                {SkinData{.center = Mesh{"sphere"}}},
                                [](Look& l) { l[kCenter].mesh = {"sphere"}; }},
                      DressCase{"EmptyFootListKeepsTheFeet",
                                {SkinData{.footMaterials = std::vector<Material>{}}},
                                [](Look&) {}},
                      DressCase{"FootListGoesOnAllFourFeet",
                                {SkinData{.footMaterials = std::vector<Material>{kRed}}},
                                [](Look& l) {
                                  for (Part p : kFeet) l[p].materials = {kRed};
                                }},
                      DressCase{
                          "LegListGoesOnBothLegs",
                          {SkinData{.legMaterials = std::vector<Material>{kBlue, kRed}}},
                          [](Look& l) {
                            // Both legs receive the complete list of two in the order given, not
                            // one material each.
                            l[kLegVertical].materials = l[kLegHorizontal].materials = {kBlue, kRed};
                          }},
                      DressCase{"EveryMeshGoesOnItsOwnPart",
                                {SkinData{.center = Mesh{"capsule"},
                                          .footTop = Mesh{"sphere"},
                                          .footBottom = Mesh{"cylinder"},
                                          .footFront = Mesh{"ramp"},
                                          .footBack = Mesh{"models/a.obj"},
                                          .legVertical = Mesh{"models/b.obj"},
                                          .legHorizontal = Mesh{"models/c.obj"}}},
                                [](Look& l) {
                                  // Listed in the order of Part, so index i is the mesh for part
                                  // i; seven different names expose any two parts that were
                                  // swapped.
                                  const char* m[] = {"capsule",     "sphere",       "cylinder",
                                                     "ramp",        "models/a.obj", "models/b.obj",
                                                     "models/c.obj"};
                                  for (int i = 0; i < 7; ++i) l[i].mesh = {m[i]};
                                }},
                      DressCase{"AnEarlierSkinShowsWhereTheNextSetsNothing",
                                {SkinData{.center = Mesh{"sphere"},
                                          .footTop = Mesh{"capsule"},
                                          .centerMaterials = std::vector<Material>{kRed}},
                                 SkinData{.centerMaterials = std::vector<Material>{},
                                          .footMaterials = std::vector<Material>{kBlue}}},
                                [](Look& l) {
                                  // The sphere, the red material and the capsule come from the
                                  // first skin. The second has an empty body list, which keeps the
                                  // red, and adds only blue to the feet.
                                  l[kCenter] = {{"sphere"}, {kRed}};
                                  l[kFootTop].mesh = {"capsule"};
                                  for (Part p : kFeet) l[p].materials = {kBlue};
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkinController, SkipsPartsTheSceneLeftUnset) {
  World w;
  // None of the mesh or renderer references is set, so each member of the skin below leads to a
  // part that isn't there.
  SkinController& bare = w.CreateObject("Bare").AddComponent<SkinController>();
  std::vector<Material> one{kRed};
  EXPECT_NO_THROW(bare.SetSkin(SkinData{.center = Mesh{"sphere"},
                                        .footTop = Mesh{"sphere"},
                                        .centerMaterials = one,
                                        .footMaterials = one,
                                        .legMaterials = one}));
}

// An icon stands for one skin alone: what a skin leaves out shows the scene look, never the look
// of the skin the icon showed before (the panel repaints its icons as buttons change skins).
TEST(SkinIcon, StartsEverySkinFromTheSceneLook) {
  World w;
  Racer racer(w);
  SkinIcon& icon = w.CreateObject("Icon").AddComponent<SkinIcon>();
  icon.model = *racer.skin;
  // Has to be taken before any Paint call; later it would record a worn skin as the look to return
  // to.
  icon.sceneLook = racer.skin->CurrentLook();
  icon.Paint(nullptr);
  // Recorded after painting no skin, so this is the baseline that the icon itself produces.
  const Look scene = racer.look();

  const SkinItem full({1, 0, "Full"}, "",
                      SkinData{.center = Mesh{"sphere"},
                               .legVertical = Mesh{"models/leg_v.obj"},
                               .centerMaterials = std::vector<Material>{kRed},
                               .legMaterials = std::vector<Material>{kRed}});
  const SkinItem feetOnly({2, 0, "Feet"}, "",
                          SkinData{.footMaterials = std::vector<Material>{kBlue}});
  icon.Paint(&full);
  EXPECT_EQ(racer.look()[kCenter], (PartLook{{"sphere"}, {kRed}}));
  icon.Paint(&feetOnly);
  // The first skin changed the body, one leg mesh and the leg materials. Nothing of that may
  // remain, so the expectation starts from the scene look and adds only the blue feet.
  Look expected = scene;
  for (Part p : kFeet) expected[p].materials = {kBlue};
  EXPECT_EQ(racer.look(), expected);
  icon.Paint(nullptr);
  EXPECT_EQ(racer.look(), scene);
}

// ---------------------------------------------------------------------------------------------
// The skin change event

TEST(SkinChangeEvent, RaisesInOrderOnTheListAsItWasWhenTheRaiseBegan) {
  World w;
  std::vector<std::string> calls;
  EventManager::ChangeSkin(w, SkinData{});  // nobody listening: nothing to do

  SkinChangeEvent& event = EventManager::OnSkinChange(w);
  // Declared ahead of the first listener, which captures it by reference; the real id is filled in
  // when b is added below.
  SkinChangeEvent::ListenerId b = 0;
  bool addedC = false;
  event.Add([&](const SkinData&) {
    calls.push_back("a");
    // Without this guard every raise would add another "c", and the second raise would also try to
    // remove b again.
    if (!addedC) {
      addedC = true;
      event.Add([&](const SkinData&) { calls.push_back("c"); });
      event.Remove(b);
    }
  });
  b = event.Add(
      [&](const SkinData& d) { calls.push_back("b:" + d.center.value_or(Mesh{"-"}).name); });

  EventManager::ChangeSkin(w, SkinData{.center = Mesh{"sphere"}});
  // During this raise "a" adds c and removes b. The round keeps to the list it began with, so b is
  // still called and c is not.
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b:sphere"}));
  calls.clear();
  EventManager::ChangeSkin(w, SkinData{});
  // The changes made during the first raise show now: b is gone and c has its turn. Removing b
  // once more, below, reports false.
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
  EXPECT_FALSE(event.Remove(b));
}

TEST(SkinChangeEvent, DropsListenersOfDestroyedOwnersAndBelongsToItsWorld) {
  World w;
  int calls = 0;
  GameObject& racer = w.CreateObject("Racer");
  SkinController& owner = racer.AddComponent<SkinController>();
  // The owner passed here ties the listener to the component: once that is destroyed, the listener
  // must no longer be called, and nobody removes it by hand.
  EventManager::OnSkinChange(w).Add([&](const SkinData&) { ++calls; }, &owner);
  w.Destroy(racer);
  // The frame gives the world the chance to carry out the destruction before the event is raised.
  w.Frame(1 / 60.0f);
  EventManager::ChangeSkin(w, SkinData{});
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(EventManager::OnSkinChange(w).size(), 0u);

  // Added without an owner, so it stays. The raise in the other world must leave the count at 0,
  // and only the raise in w brings it to 1.
  EventManager::OnSkinChange(w).Add([&](const SkinData&) { ++calls; });
  World other;
  EventManager::ChangeSkin(other, SkinData{});
  EXPECT_EQ(calls, 0);
  EventManager::ChangeSkin(w, SkinData{});
  EXPECT_EQ(calls, 1);
}

TEST(SkinChangeEvent, AddsFromManyThreadsLoseNoListener) {
  World w;
  SkinChangeEvent& event = EventManager::OnSkinChange(w);
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Four threads add 250 listeners each without any locking of their own, so the event has to
      // guard its list.
      for (int i = 0; i < 250; ++i) event.Add([&](const SkinData&) { ++calls; });
    });
  // All adds are finished before the raise, so one raise must count exactly 4 * 250 = 1000; a lost
  // listener would make it less.
  for (auto& t : threads) t.join();
  EventManager::ChangeSkin(w, SkinData{});
  EXPECT_EQ(calls.load(), 1000);
}

}  // namespace
}  // namespace stilts
