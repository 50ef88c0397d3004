#pragma once

// The "hotkeys" section of the settings archive: every command and layout
// shortcut, what the user cleared, and whether hot keys are wanted.

#include <map>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/commands/HotKeyBinding.hpp"

namespace corvane {

struct HotKeySettingsArchive {
    // By command id in decimal.
    std::map<std::string, HotKeyBinding> commandBindings;
    std::set<std::string> disabledCommandIDs;
    std::map<std::string, HotKeyBinding> layoutBindings;
    std::set<std::string> disabledLayoutBindingIDs;
    bool desiredEnabled = true;

    friend bool operator==(const HotKeySettingsArchive&, const HotKeySettingsArchive&) = default;
};

// All five keys are written; "disabledCommandIDs" and "desiredEnabled" may
// be missing when read.
void to_json(nlohmann::json& json, const HotKeySettingsArchive& archive);
void from_json(const nlohmann::json& json, HotKeySettingsArchive& archive);

}  // namespace corvane
