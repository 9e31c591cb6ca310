// The saved-progress keys and the rules derived from them. No other module spells a key.
#pragma once

#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace stilts {

class World;

namespace keys {
inline constexpr std::string_view ReachedLevel = "ReachedLevel";
inline constexpr std::string_view DisplayedLevel = "DisplayedLevel";
inline constexpr std::string_view CoinCount = "coinCount";
inline constexpr std::string_view KeyCount = "keyCount";
inline constexpr std::string_view MaxSpeed = "maxSpeed";
/// The upgrades menu's own record of the bought speed value (spelled as the game has it).
inline constexpr std::string_view MaxSpedd = "maxSpedd";
inline constexpr std::string_view ScaleUpSpeed = "scaleUpSpeed";
inline constexpr std::string_view PlayerName = "PlayerName";
inline constexpr std::string_view SelectedSkin = "Selected_Skin";
inline constexpr std::string_view SkinProgression = "Skin_Progression";
/// Settings toggles, 1 (on, the default) or 0.
inline constexpr std::string_view Sound = "Sound";
inline constexpr std::string_view Music = "Music";
inline constexpr std::string_view Vibration = "Vibration";
/// 1 turns off the view's shake and the boost's wider view; 0 (the default) keeps them.
inline constexpr std::string_view ReduceMotion = "ReduceMotion";
/// 1 once the first-race hint has been learnt; it never shows again.
inline constexpr std::string_view HintSeen = "HintSeen";
/// 1 once the first race has been run: its slowed "LET GO!" at the first wall is not repeated.
inline constexpr std::string_view FirstWallTaught = "FirstWallTaught";
/// 1 once the start gauge's note has been shown through a start.
inline constexpr std::string_view GaugeExplained = "GaugeExplained";
/// "Skin_" + id: 1 when that skin is owned.
std::string SkinOwned(int skinId);
}  // namespace keys

namespace defaults {
inline constexpr int MaxSpeed = 140;
inline constexpr std::string_view PlayerName = "Player";
/// The name field takes this many bytes; a longer stored name (an edited store) is cut to it.
inline constexpr size_t PlayerNameLimit = 16;
}  // namespace defaults

/// The valid range of each saved whole number; a value read back outside it (an edited or
/// damaged store) is clamped into it.
struct SavedRange {
  std::string_view key;
  int32_t min, max;
};
inline constexpr int32_t kMaxLevelReached = 1000000;
inline constexpr SavedRange kSavedRanges[] = {
    {keys::ReachedLevel, 0, kMaxLevelReached},
    {keys::DisplayedLevel, 0, kMaxLevelReached},
    {keys::CoinCount, 0, INT32_MAX},
    {keys::KeyCount, 0, 3},                     // the third key opens the chest
    {keys::MaxSpeed, defaults::MaxSpeed, 205},  // 14 upgrade levels of 5
    {keys::MaxSpedd, defaults::MaxSpeed, 205},
    {keys::ScaleUpSpeed, 0, 6},  // 7 scaling levels
};

/// The store of the given world; behaviours pass their own `world()`.
SettingsStore& Prefs(World& world);

namespace progress {
/// Clamps every stored value of kSavedRanges into its range, writing back those that were out
/// of it; returns how many were.
int ClampStoredValues(SettingsStore& s);
/// The stored "PlayerName" cut to defaults::PlayerNameLimit bytes, never inside a UTF-8
/// character; the default name when none is stored.
std::string PlayerName(const SettingsStore& s);
/// "ReachedLevel", default 0.
int ReachedLevel(const SettingsStore& s);
/// The stored "DisplayedLevel", falling back to "ReachedLevel".
int DisplayedLevel(const SettingsStore& s);
/// The level number on screen: DisplayedLevel + 1.
int ShownLevelNumber(const SettingsStore& s);
/// "Level(" + (ReachedLevel + 1) + ")", the name every level progression report uses.
std::string LevelName(const SettingsStore& s);
/// Stores DisplayedLevel := DisplayedLevel (with its fallback) + 1.
void AdvanceDisplayedLevel(SettingsStore& s);
/// Raises "ReachedLevel" by one while it is below `levelCount`: at the count the level after
/// the last is drawn at random, and one past it would pin the player to a single level.
void RaiseReachedLevel(SettingsStore& s, int levelCount);
/// Brings a "ReachedLevel" stored past `levelCount` back to the count, in one transaction that
/// also keeps the level on screen where it was; true when it did.
bool BoundReachedLevel(SettingsStore& s, int levelCount);
/// The upgrades menu's speed level: ("maxSpedd" - 140) / 5 + 1.
int SpeedLevel(const SettingsStore& s);
/// The scaling-speed level: "scaleUpSpeed" + 1.
int ScalingLevel(const SettingsStore& s);
/// Growth step per frame for a scaling level count (0..6): 0.05 + 0.01 × level.
float GrowthStep(int scaleUpSpeed);
}  // namespace progress

}  // namespace stilts
