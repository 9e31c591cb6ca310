// Scene bindings check their operation names when the button is wired.
#include <gtest/gtest.h>

#include "content/ui_builder.h"

namespace stilts {
namespace {

// Wires a button to an operation exposed by name and checks both outcomes: a click reaches the
// counter on the component, and a misspelt name throws from Bind itself, before there is anything
// to click.
class Springboard : public Behaviour {
 public:
  Springboard() { Expose("Launch", &Springboard::Launch); }
  void Launch() { ++launches; }
  int launches = 0;
};

TEST(Bind, WiresAnExposedOperationAndRefusesAnUnknownOneAtOnce) {
  World w(WorldConfig{1, false});
  UiBuilder ui(w);
  GameObject& button = ui.Button("Go", nullptr, {0.5f, 0.5f}, {}, {100, 40}, "GO", UiStyle::kGreen);
  Springboard& board = w.CreateObject("Board").AddComponent<Springboard>();

  OnClick(button, Bind(board, "Launch"));
  button.GetComponent<UiButton>()->Click();
  EXPECT_EQ(board.launches, 1);

  try {
    Bind(board, "Lanuch");
    ADD_FAILURE() << "a misspelt operation was wired";
  } catch (const std::logic_error& e) {
    std::string what = e.what();
    // The message has to quote the misspelt operation, the component's class and the object it
    // sits on, so that a bad binding can be traced to its place in the scene.
    EXPECT_NE(what.find("\"Lanuch\""), std::string::npos) << what;
    EXPECT_NE(what.find("Springboard"), std::string::npos) << what;
    EXPECT_NE(what.find("'Board'"), std::string::npos) << what;
  }
  EXPECT_EQ(board.launches, 1);
}

// A tap that lands just after a screen (or a button) came up was meant for what stood there
// before: it is the UI's, yet clicks nothing.
TEST(Bind, AButtonJustShownTakesNoTap) {
  World w(WorldConfig{1, false});
  UiBuilder ui(w);
  GameObject& menu = ui.Panel("Menu", nullptr, {0.5f, 0.5f}, {}, {300, 300}, UiStyle::kPanel);
  GameObject& button =
      ui.Button("Go", &menu.transform(), {0.5f, 0.5f}, {}, {100, 60}, "GO", UiStyle::kGreen);
  int clicks = 0;
  OnClick(button, [&] { ++clicks; });
  menu.SetActive(false);
  auto tap = [&] {
    w.ui().PointerDown({270, 480});
    w.ui().PointerUp({270, 480});
  };
  struct Step {
    double after;  // seconds since the menu came up
    int clicks;
  };
  menu.SetActive(true);
  const double shown = w.time().unscaledTime;
  for (Step s : {Step{0.0, 0}, Step{0.2, 0}, Step{0.31, 1}}) {
    while (w.time().unscaledTime - shown < s.after) w.Frame(1.0f / 60);
    tap();
    EXPECT_EQ(clicks, s.clicks) << s.after << " s after the menu came up";
    EXPECT_TRUE(w.ui().IsPointOverUi({270, 480}));
  }
  // Hidden and shown again (the next screen in the same place): fresh once more.
  button.SetActive(false);
  button.SetActive(true);
  tap();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace stilts
