// The bots' display names: sixteen handles in the style of player nicknames.
#pragma once

#include <string>
#include <vector>

namespace stilts {

inline std::vector<std::string> BotNamePool() {
  return {"Mira_07", "-Tomas-", "Leoo",    "22Nadia", "Ivan.Ivan", "Kasia__", "Rudyy",  "-Oskar-",
          "Elif99",  ".Yuki.",  "Bruno_x", "Annaa",   "Milo.04",   "31Sanne", "Dario-", "Zofia_13"};
}

}  // namespace stilts
