// The JSON reader that fills a plain record by field names: each field takes the member of the
// same name, members without a field are ignored and fields without a member keep their value.
//
//   struct Impression { std::string adunit, currency; };
//   STILTS_JSON_RECORD(Impression, adunit, currency)
//   std::optional<Impression> i = ReadJsonRecord<Impression>(text);
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

/// Declares how a record is read from JSON; list every field that has a member of its name.
#define STILTS_JSON_RECORD(Type, ...) \
  NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Type, __VA_ARGS__)

namespace stilts {

/// The record read from JSON text, or nothing when the text is not a JSON object or a member
/// has the wrong type for its field.
template <class T>
std::optional<T> ReadJsonRecord(std::string_view text) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  try {
    return j.get<T>();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace stilts
