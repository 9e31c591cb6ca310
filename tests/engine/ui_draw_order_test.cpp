// The UI model's drawing order: layers, creation order, and screens that cover the layers beneath.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/ui.h"

namespace stilts {
namespace {

// Builds elements with a chosen layer and rectangle, then asks the UI model for its element list
// and sends presses through the world's input. Drawn returns names from the bottom element to the
// top one, and Tap leaves its result in clicks, which grows over a whole test because nothing
// clears it. No test runs a frame, so changes must show in the very next query.
class UiDrawOrder : public ::testing::Test {
 protected:
  GameObject& Element(const std::string& name, int layer, Rect r, GameObject* parent = nullptr) {
    GameObject& o = w.CreateObject(name, parent ? &parent->transform() : nullptr);
    UiRect& rect = o.AddComponent<UiRect>();
    // With anchor and pivot both at zero, the local position and size below give the rectangle
    // directly in screen units.
    rect.anchor = {0, 0};
    rect.pivot = {0, 0};
    rect.size = {r.w, r.h};
    rect.layer = layer;
    o.transform().SetLocalPosition({r.x, r.y, 0});
    return o;
  }
  GameObject& Button(const std::string& name, int layer, Rect r) {
    GameObject& o = Element(name, layer, r);
    o.AddComponent<UiButton>().AddListener([this, name] { clicks.push_back(name); });
    return o;
  }
  std::vector<std::string> Drawn() {
    std::vector<std::string> names;
    for (UiRect* r : w.ui().Elements()) names.push_back(r->gameObject().name());
    return names;
  }
  void Tap(Vec2 p) {
    w.input().Press(p);
    w.input().Release(p);
  }

  World w;
  std::vector<std::string> clicks;
};

using Names = std::vector<std::string>;

TEST_F(UiDrawOrder, LayerFirstThenCreationOrder) {
  Element("menu", 0, {0, 0, 100, 100});
  Element("label", -1, {0, 0, 10, 10});
  Element("popup", 2, {0, 0, 50, 50});
  Element("menuText", 0, {0, 0, 10, 10});
  // "menuText" was created after "popup" but is drawn before it, since creation order only decides
  // within a layer.
  EXPECT_EQ(Drawn(), (Names{"label", "menu", "menuText", "popup"}));
}

// A full-screen panel that draws nothing in its middle, as the skin panel leaves the game view
// open for its preview: what lies on lower layers neither shows nor takes clicks there.
TEST_F(UiDrawOrder, ACoveringScreenHidesAndShieldsTheLayersBeneathUntilItCloses) {
  Element("worldLabel", -1, {200, 400, 60, 20});
  Button("startButton", 0, {200, 400, 100, 50});
  GameObject& panel = Element("panel", 2, {0, 0, 540, 960});
  panel.GetComponent<UiRect>()->coversLowerLayers = true;
  Element("panelGrid", 2, {0, 0, 540, 300}, &panel);
  Element("toast", 3, {0, 900, 100, 40});

  // Layers -1 and 0 lie below the panel's layer 2 and drop out. The grid shares the panel's layer
  // and the toast is above it, so both stay.
  EXPECT_EQ(Drawn(), (Names{"panel", "panelGrid", "toast"}));
  Tap({250, 420});
  EXPECT_TRUE(clicks.empty()) << "the start button took a click through the open panel";
  // The panel keeps the click from the button without itself counting as UI under the point.
  EXPECT_FALSE(w.ui().IsPointOverUi({250, 420}));

  // Hiding the panel takes its child grid along and uncovers the lower layers.
  panel.SetActive(false);
  EXPECT_EQ(Drawn(), (Names{"worldLabel", "startButton", "toast"}));
  Tap({250, 420});
  EXPECT_EQ(clicks, (Names{"startButton"}));
}

TEST_F(UiDrawOrder, TheHighestCoveringScreenDecides) {
  Element("hud", 0, {0, 0, 10, 10});
  Element("panel", 2, {0, 0, 540, 960}).GetComponent<UiRect>()->coversLowerLayers = true;
  Element("dialog", 4, {0, 0, 300, 300}).GetComponent<UiRect>()->coversLowerLayers = true;
  Element("dialogText", 4, {0, 0, 10, 10});
  // The dialog on layer 4 hides everything lower, including the panel, which is a covering screen
  // itself.
  EXPECT_EQ(Drawn(), (Names{"dialog", "dialogText"}));
}

}  // namespace
}  // namespace stilts
