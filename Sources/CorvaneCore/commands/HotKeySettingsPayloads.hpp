#pragma once

// What the two hot-key files hold: shortcuts by command id (in decimal) or
// by layout id, and the ids whose shortcut the user cleared. Both keys are
// required when read. The legacy decoders read the formats of earlier
// releases.

#include <map>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/commands/HotKeyBinding.hpp"
#include "CorvanePlatform/Bytes.hpp"

namespace corvane {

struct CommandHotKeySettings {
    std::map<std::string, HotKeyBinding> bindings;
    std::set<std::string> disabled;
    friend bool operator==(const CommandHotKeySettings&, const CommandHotKeySettings&) = default;
};

struct LayoutHotKeySettings {
    std::map<std::string, HotKeyBinding> bindings;
    std::set<std::string> disabled;
    friend bool operator==(const LayoutHotKeySettings&, const LayoutHotKeySettings&) = default;
};

void to_json(nlohmann::json& json, const CommandHotKeySettings& settings);
void from_json(const nlohmann::json& json, CommandHotKeySettings& settings);
void to_json(nlohmann::json& json, const LayoutHotKeySettings& settings);
void from_json(const nlohmann::json& json, LayoutHotKeySettings& settings);

// A bare settings object; an envelope of any version around a bare map of
// bindings; a bare map of bindings. The first that decodes wins.
std::optional<CommandHotKeySettings> decodeLegacyCommandHotKeySettings(const Bytes& bytes);
// A bare settings object; a bare map of bindings.
std::optional<LayoutHotKeySettings> decodeLegacyLayoutHotKeySettings(const Bytes& bytes);

}  // namespace corvane
