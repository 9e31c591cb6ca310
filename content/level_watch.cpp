#include "content/level_watch.h"

#include "content/level.h"
#include "content/ui_builder.h"
#include "data/data_node.h"
#include "data/level_data.h"
#include "data/theme_data.h"
#include "race/game_manager.h"

namespace stilts {

namespace {

// Two stats a look: cheap enough ten times a second, and a save is seen at once.
constexpr double kLookEverySeconds = 0.1;
// The level slot the file plays in: every race of the session loads it.
constexpr int kSlot = 0;

// Small enough that a two-word name fits between the keys and the coins, on two lines at most.
constexpr float kTitleSize = 20;

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Read fresh every time: the data cache trusts a file only once it has settled, and a designer
// saves again within seconds.
std::shared_ptr<const LevelData> Read(const std::string& file) {
  return std::make_shared<const LevelData>(ParseLevelData(DataNode::LoadFile(file), file));
}

}  // namespace

bool LevelFileWatch::Stamp::Changed(const std::string& path) {
  std::error_code ec;
  auto t = std::filesystem::last_write_time(path, ec);
  auto n = std::filesystem::file_size(path, ec);
  if (t == time && n == bytes) return false;
  time = t;
  bytes = n;
  return true;
}

LevelFileWatch::LevelFileWatch(std::string file, bool watch)
    : file_(std::move(file)), watch_(watch) {
  Take(Read(file_));
  stamp_.Changed(file_);
  themeStamp_.Changed(themeFile_);
}

void LevelFileWatch::Take(std::shared_ptr<const LevelData> record) {
  // An unnamed level goes by its file's name.
  name_ = record->name.empty() ? std::filesystem::path(file_).stem().string() : record->name;
  themeFile_ = ThemeFile(record->theme);
  record_ = record;
  ++loads_;
  level_ = MakeLevelTemplate(std::move(record));
}

void LevelFileWatch::Install(World& world, GameManager& gm) {
  (void)world;
  if (gm.levels.empty()) return;
  gm.levels[kSlot] = level_;
  if (gm.levelFiles.size() > kSlot) gm.levelFiles[kSlot] = LevelFileId(file_);
  gm.LoadLevelOverride = kSlot;
  // The HUD names the level on screen: its number in the list means nothing for a file.
  gm.levelTitle = Upper(name_);
  if (gm.levelNumberText) gm.levelNumberText->fontSize = kTitleSize;
  // Already laid out from the list: lay the file's level instead, where the racers stand.
  if (gm.loadedLevelIndex >= 0) gm.LoadLevel(kSlot);
  installedIn_ = &gm;
}

void LevelFileWatch::ShowError(World& world) {
  if (!errorText_) {
    UiBuilder ui(world);
    UiText& t =
        ui.Text("LevelFileError", nullptr, {0.5f, 1}, {0, -150}, {520, 90}, "", 15, UiStyle::kRed);
    if (auto* rect = t.gameObject().GetComponent<UiRect>()) rect->layer = 100;  // over the HUD
    errorText_ = Ref<UiText>(&t);
  }
  errorText_->SetText(error_);
  errorText_->gameObject().SetActive(!error_.empty());
}

void LevelFileWatch::AfterFrame(World& world, double now) {
  GameManager* gm = GameManager::Instance(world);
  if (!gm) return;
  if (gm != installedIn_) {
    Install(world, *gm);
    errorText_ = Ref<UiText>();  // the scene that held it is gone
    if (!error_.empty()) ShowError(world);
  }
  if (!watch_ || now - checkedAt_ < kLookEverySeconds) return;
  checkedAt_ = now;
  // The level's theme is watched as the level is: a designer tunes the two side by side.
  const bool level = stamp_.Changed(file_), theme = themeStamp_.Changed(themeFile_);
  if (!level && !theme) return;
  ++saves_;
  try {
    if (level) {
      Take(Read(file_));
      themeStamp_.Changed(themeFile_);
    }
    SharedThemeData(themeFile_);  // a broken theme is reported, not shown as the default look
    error_.clear();
    Install(world, *gm);
    world.log().Info("reloaded " + file_);
  } catch (const DataError& e) {
    // The level on screen stays; the line says what to fix.
    error_ = e.what();
    world.log().Warning(error_);
  }
  ShowError(world);
}

}  // namespace stilts
