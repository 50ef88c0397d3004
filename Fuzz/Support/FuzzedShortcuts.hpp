#pragma once

// A shortcut record of the shape the hot-key stores keep (bindings by
// command and a disabled set, both required) and a decoder of the older
// bare map of command to binding: what the hot-key file target reads and
// its seeds are written with.

#include "CorvaneCore/shell/Bytes.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace corvane::fuzzing {

struct FuzzedShortcuts {
    std::map<std::string, int> bindings;
    std::set<std::string> disabled;
    bool operator==(const FuzzedShortcuts&) const = default;
};

inline void to_json(nlohmann::json& json, const FuzzedShortcuts& shortcuts) {
    json = {{"bindings", shortcuts.bindings}, {"disabled", shortcuts.disabled}};
}

inline void from_json(const nlohmann::json& json, FuzzedShortcuts& shortcuts) {
    json.at("bindings").get_to(shortcuts.bindings);
    json.at("disabled").get_to(shortcuts.disabled);
}

inline std::optional<FuzzedShortcuts> decodeFuzzedBareMap(const Bytes& bytes) {
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (!json.is_object() || json.contains("schemaVersion")) return std::nullopt;
    return FuzzedShortcuts{json.get<std::map<std::string, int>>(), {}};
}

}  // namespace corvane::fuzzing
