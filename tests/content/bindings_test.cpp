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

}  // namespace
}  // namespace stilts
