#pragma once

// A small stand-in for a hot-key record: bindings by command and a disabled
// set, both required, and a decoder of the older bare map of command to
// binding. A binding must be a JSON integer that an int holds: the JSON
// library's own integer reading would take a fraction or an out-of-range
// number silently (undefined for a number no int can hold), which would let
// a damaged file pass for a valid one.

#include "CorvanePlatform/Bytes.hpp"

#include <nlohmann/json.hpp>

#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace corvane::testing {

struct Shortcuts {
    std::map<std::string, int> bindings;
    std::set<std::string> disabled;
    bool operator==(const Shortcuts&) const = default;
};

// Throws the JSON library's type_error for anything but an object of
// integers in range.
inline std::map<std::string, int> shortcutBindings(const nlohmann::json& json) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "bindings must be an object", &json);
    std::map<std::string, int> bindings;
    for (const auto& [command, binding] : json.items()) {
        const bool fits = (binding.is_number_unsigned() && binding.get<std::uint64_t>() <= std::numeric_limits<int>::max()) ||
                          (binding.is_number_integer() && !binding.is_number_unsigned() &&
                           binding.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                           binding.get<std::int64_t>() <= std::numeric_limits<int>::max());
        if (!fits) throw nlohmann::json::type_error::create(302, "a binding must be an integer an int holds", &binding);
        bindings.emplace(command, static_cast<int>(binding.get<std::int64_t>()));
    }
    return bindings;
}

inline void to_json(nlohmann::json& json, const Shortcuts& shortcuts) {
    json = {{"bindings", shortcuts.bindings}, {"disabled", shortcuts.disabled}};
}

inline void from_json(const nlohmann::json& json, Shortcuts& shortcuts) {
    shortcuts.bindings = shortcutBindings(json.at("bindings"));
    json.at("disabled").get_to(shortcuts.disabled);
}

// The format before the envelope: a bare map of command to binding.
inline std::optional<Shortcuts> decodeBareShortcutMap(const Bytes& bytes) {
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (!json.is_object() || json.contains("schemaVersion")) return std::nullopt;
    return Shortcuts{shortcutBindings(json), {}};
}

}  // namespace corvane::testing
