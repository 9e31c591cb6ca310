/*
 * Reads and writes a skin's ownership and selection through the world's stored preferences, so one
 * const record can serve several worlds.
 */
#include "skins/skin_item.h"

#include "core/saved_progress.h"
#include "skins/event_manager.h"

namespace stilts {

bool SkinItem::IsClaimed(World& world) const {
  return Prefs(world).GetInt(keys::SkinOwned(_itemProperty.id), 0) == 1;
}

void SkinItem::Claim(World& world) const {
  SettingsStore& prefs = Prefs(world);
  prefs.SetInt(keys::SkinOwned(_itemProperty.id), 1);
  prefs.Save();
}

void SkinItem::Select(World& world) const {
  if (!IsClaimed(world)) return;
  SettingsStore& prefs = Prefs(world);
  prefs.SetInt(keys::SelectedSkin, _itemProperty.id);
  prefs.Save();
  // Raised after the store is written, because listeners such as the panel's buttons read the
  // selected id back from it.
  EventManager::ChangeSkin(world, _skinData);
}

}  // namespace stilts
