// Reading the skin catalogue: one JSON file per skin under <assetDir>/Skins/, in file name order.
//
// A skin file:
//   {"id": 0, "price": 0, "name": "Classic", "icon": "Skins/icons/classic.png",
//    "center": "box", "footTop": "sphere", ... "legHorizontal": "models/bar.obj",
//    "centerMaterials": [{"name": "body", "color": [1, 0.4, 0.1], "texture": "tex/a.png"}],
//    "footMaterials": [...], "legMaterials": [...]}
// Only "id" and "name" are required. A mesh is a built-in primitive ("box", "sphere",
// "cylinder", "capsule", "ramp") or an OBJ file inside assets/; a part left out (or null) keeps
// its mesh. Colours are [r, g, b] or [r, g, b, a] in 0..1. Unknown members are refused, so a
// misspelt part is reported rather than silently ignored.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/data_node.h"
#include "skins/skin_item.h"

namespace stilts {

/// The catalogue in file name order. Throws DataError naming the file and the JSON path of the
/// bad value for a broken file, a duplicate id, a path outside assets/ or a missing OBJ, texture
/// or icon file, and for a catalogue that is empty or has no skin with id 0 (the default skin).
/// It is made once for the process while the folder, the skin files and the files they name stay
/// unchanged (data/data_cache.h).
std::vector<SkinItem> LoadSkinCatalog(const std::string& assetDir);
/// The same catalogue, shared rather than copied.
std::shared_ptr<const std::vector<SkinItem>> SharedSkinCatalog(const std::string& assetDir);

/// One skin record from a parsed file; `file` names it in errors, `assetDir` resolves the files
/// it refers to.
SkinItem ParseSkin(const nlohmann::json& json, const std::string& file,
                   const std::string& assetDir);

}  // namespace stilts
