// A skin as authored: its identity, its icon, and the meshes and materials it puts on a racer.
// Ownership and selection are not part of the record; they live in the saved progress.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/render.h"

namespace stilts {

/// Identity of a skin. Ownership and selection are stored under `id`.
struct ItemProperty {
  int32_t id = 0;
  int32_t price = 0;  // authored for the shop; nothing reads it yet
  std::string name;

  int32_t Id() const { return id; }
  int32_t Price() const { return price; }
  const std::string& Name() const { return name; }
};

/// What a skin puts on the racer's seven parts. An absent mesh leaves that part's mesh as it is;
/// an absent or empty material list leaves the parts' materials as they are.
struct SkinData {
  std::optional<Mesh> center = std::nullopt;
  std::optional<Mesh> footTop = std::nullopt;
  std::optional<Mesh> footBottom = std::nullopt;
  std::optional<Mesh> footFront = std::nullopt;
  std::optional<Mesh> footBack = std::nullopt;
  std::optional<Mesh> legVertical = std::nullopt;
  std::optional<Mesh> legHorizontal = std::nullopt;
  std::optional<std::vector<Material>> centerMaterials = std::nullopt;
  std::optional<std::vector<Material>> footMaterials = std::nullopt;  // shared by all four feet
  std::optional<std::vector<Material>> legMaterials = std::nullopt;   // shared by both leg pieces

  const std::optional<Mesh>& Center() const { return center; }
  const std::optional<Mesh>& FootTop() const { return footTop; }
  const std::optional<Mesh>& FootBottom() const { return footBottom; }
  const std::optional<Mesh>& FootFront() const { return footFront; }
  const std::optional<Mesh>& FootBack() const { return footBack; }
  const std::optional<Mesh>& LegVertical() const { return legVertical; }
  const std::optional<Mesh>& LegHorizontal() const { return legHorizontal; }
  const std::optional<std::vector<Material>>& CenterMaterials() const { return centerMaterials; }
  const std::optional<std::vector<Material>>& FootMaterials() const { return footMaterials; }
  const std::optional<std::vector<Material>>& LegMaterials() const { return legMaterials; }

  bool operator==(const SkinData&) const = default;
};

/// One catalogue entry. Claim and Select act on the saved progress of the current world, so the
/// record itself never changes after loading.
class SkinItem {
 public:
  SkinItem(ItemProperty itemProperty, std::string skinSprite, SkinData skinData)
      : _itemProperty(std::move(itemProperty)),
        _skinSprite(std::move(skinSprite)),
        _skinData(std::move(skinData)) {}

  /// Icon path inside assets/, empty when the skin has none.
  const std::string& GetSkinSprite() const { return _skinSprite; }
  const SkinData& GetSkinData() const { return _skinData; }
  const ItemProperty& GetItemProperty() const { return _itemProperty; }

  /// True exactly when "Skin_<id>" holds 1; any other value counts as locked.
  bool IsClaimed(World& world) const;
  /// Stores 1 under "Skin_<id>" in the world's store and flushes.
  void Claim(World& world) const;
  /// For a claimed skin: stores it as worn, flushes, then raises the skin change event. A locked
  /// skin is ignored without a word.
  void Select(World& world) const;

 private:
  ItemProperty _itemProperty;
  std::string _skinSprite;
  SkinData _skinData;
};

}  // namespace stilts
