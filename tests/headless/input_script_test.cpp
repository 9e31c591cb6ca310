// Finger scripts come from the command line: a bad one is one short, escaped error line.
#include "headless/input_script.h"

#include <gtest/gtest.h>

#include <string>

namespace stilts {
namespace {

// Feeds broken finger scripts to the parser and the loader and checks the error text. Refusal
// turns a parse into a string: the exception's message, or "(accepted)", which equals none of the
// expected messages, so a bad script that gets through fails its case.
std::string Refusal(const std::string& text) {
  try {
    ParseInputScript(text, "f.txt");
  } catch (const InputScriptError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(InputScript, BadTokensAreQuotedShortAndEscaped) {
  // The megabyte token must come back as 60 characters and three dots, and an escape byte as the
  // four characters \x1b.
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"1 down\n" + std::string(1 << 20, 'x') + " up\n",
       "f.txt:2: expected '<seconds> down' or '<seconds> up', got '" + std::string(60, 'x') +
           "...'"},
      {"0.5\x1b[2J down\n", "f.txt:1: '0.5\\x1b[2J' is not a time in seconds"},
      {"1 up \x07\x7f", "f.txt:1: unexpected '\\x07\\x7f' after 'up'"},
      {"2 down\n1 up\n", "f.txt:2: events must not go back in time"},
      {"-1 down\n", "f.txt:1: '-1' is not a time in seconds"},
      {"1e999 down\n", "f.txt:1: expected '<seconds> down' or '<seconds> up', got '1e999'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Refusal(c.text), c.expected);
  }
}

TEST(InputScript, DirectoriesAndMissingFilesNameThePath) {
  for (const char* path : {"/tmp", "/nonexistent/script.txt"}) {
    try {
      LoadInputScript(path);
      ADD_FAILURE() << path << " was read";
    } catch (const InputScriptError& e) {
      // rfind from position 0 is a prefix test, so a reason may follow the fixed words.
      EXPECT_EQ(
          std::string(e.what()).rfind(std::string(path) + ": cannot read the input script", 0), 0u)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace stilts
