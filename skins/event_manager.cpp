#include "skins/event_manager.h"

#include <algorithm>

namespace stilts {

SkinChangeEvent::ListenerId SkinChangeEvent::Add(SkinChangeAction listener, Behaviour* owner) {
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<List>(*list_);
  ListenerId id = nextId_++;
  next->push_back({id, std::move(listener), Ref<Behaviour>(owner), owner != nullptr});
  list_ = std::move(next);
  return id;
}

bool SkinChangeEvent::Remove(ListenerId id) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(list_->begin(), list_->end(), [id](const Entry& e) { return e.id == id; });
  if (it == list_->end()) return false;
  auto next = std::make_shared<List>(*list_);
  next->erase(next->begin() + (it - list_->begin()));
  list_ = std::move(next);
  return true;
}

void SkinChangeEvent::Raise(const SkinData& skinData) {
  std::shared_ptr<const List> snapshot;
  {
    std::lock_guard lock(mutex_);
    snapshot = list_;
  }
  bool sawDead = false;
  for (const Entry& e : *snapshot) {
    if (e.owned && !e.owner) {
      sawDead = true;
      continue;
    }
    e.fn(skinData);
  }
  if (!sawDead) return;
  // Drop listeners whose owner is gone, so a destroyed racer costs nothing on later raises.
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<List>(*list_);
  std::erase_if(*next, [](const Entry& e) { return e.owned && !e.owner; });
  list_ = std::move(next);
}

size_t SkinChangeEvent::size() const {
  std::lock_guard lock(mutex_);
  return list_->size();
}

SkinChangeEvent& EventManager::OnSkinChange(World& world) {
  return world.Slot<SkinChangeEvent>();
}

void EventManager::ChangeSkin(World& world, const SkinData& skinData) {
  OnSkinChange(world).Raise(skinData);
}

}  // namespace stilts
