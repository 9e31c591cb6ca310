// The game's scenes: the boot scene and "SampleScene", and the check of every data file they
// read. Worlds get their store and SDKs from the composition root (app/composition.h).
#pragma once

#include <string>

#include "data/asset_dir.h"
#include "platform/engine.h"

namespace stilts {

/// Loads every data file once (tuning, levels, skins); throws DataError naming the bad value.
void ValidateGameData(const std::string& assetDir);

/// The services a race uses, made as the boot scene makes them, for a world that loads
/// "SampleScene" without booting (the simulator, tests): the ad service, the cloud services and
/// the game analytics, none of them initialised, so they answer their defaults.
void CreateRaceServices(World& world);

/// Registers "Boot" and "SampleScene" (the composition root calls it; tests may call it alone).
void RegisterScenes(World& world, const std::string& assetDir);

/// Opens the chest room for a picture once the first race is ready, and, once its chests are
/// out, opens the first one with a saved key as a tap would. False until it is done.
bool OpenChestRoom(World& world);

/// Opens the screen named "skins", "skin-popup", "chests" or "pause" the way its opener does
/// (pictures and page tests); false until it is open. Throws std::invalid_argument for another.
bool OpenScreen(World& world, const std::string& screen);

}  // namespace stilts
