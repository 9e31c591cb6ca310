// A designer's live loop: plays one level file in the running game and, when watching, reloads
// it each time the file or its theme is saved. A saved file that does not load leaves the level as
// it was and shows the loader's error line on screen until the file loads again; the game goes on.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class GameManager;
struct LevelData;

class LevelFileWatch {
 public:
  /// `file` is read now; throws DataError (naming the file and value) when it does not load.
  LevelFileWatch(std::string file, bool watch);

  /// Call after every frame with the clock the frames follow: installs the level into a race
  /// scene just built and, watching, looks at the file ten times a second.
  void AfterFrame(World& world, double now);

  /// The error line shown, empty while the file loads.
  const std::string& error() const { return error_; }
  /// Saves of the file seen so far, whether they loaded or not.
  int saves() const { return saves_; }
  /// Times the file loaded (the first read counts), and the level it last loaded as: a tool
  /// that follows the file (the live verdict) races this record when the count moves.
  int loads() const { return loads_; }
  const std::string& file() const { return file_; }
  const std::shared_ptr<const LevelData>& record() const { return record_; }

 private:
  void Take(std::shared_ptr<const LevelData> record);
  void Install(World& world, GameManager& gm);
  void ShowError(World& world);

  std::string file_;
  bool watch_;
  Template level_;
  std::string name_;
  struct Stamp {
    std::filesystem::file_time_type time{};
    std::uintmax_t bytes = 0;
    /// Whether the file at `path` differs from the stamp, which then takes its new values.
    bool Changed(const std::string& path);
  };
  std::string themeFile_;
  Stamp stamp_, themeStamp_;
  double checkedAt_ = 0;
  GameManager* installedIn_ = nullptr;
  std::string error_;
  int saves_ = 0;
  int loads_ = 0;
  std::shared_ptr<const LevelData> record_;
  Ref<UiText> errorText_;
};

}  // namespace stilts
