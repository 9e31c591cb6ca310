#include "skins/skin_item.h"

#include "core/saved_progress.h"
#include "skins/event_manager.h"

namespace stilts {

bool SkinItem::IsClaimed() const {
  return Prefs().GetInt(keys::SkinOwned(_itemProperty.id), 0) == 1;
}

void SkinItem::Claim() const {
  SettingsStore& prefs = Prefs();
  prefs.SetInt(keys::SkinOwned(_itemProperty.id), 1);
  prefs.Save();
}

void SkinItem::Select() const {
  if (!IsClaimed()) return;
  SettingsStore& prefs = Prefs();
  prefs.SetInt(keys::SelectedSkin, _itemProperty.id);
  prefs.Save();
  EventManager::ChangeSkin(_skinData);
}

}  // namespace stilts
