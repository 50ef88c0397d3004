#pragma once

// Everything the user configured, as one archive: custom layouts, each
// Desktop's WorkArea configuration and layers, which Desktops are managed,
// excluded apps, window rules, launchers, hot keys, appearance and the
// default layout. The JSON form is written in the newest schema version and
// read in every accepted one; the nested records keep the encodings of their
// own settings files.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/commands/HotKeySettingsArchive.hpp"
#include "CorvaneCore/enrollment/UserAppExclusion.hpp"
#include "CorvaneCore/launch/UserLauncher.hpp"
#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/model/DesktopLayerSet.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/system/WindowRule.hpp"
#include "CorvanePlatform/Bytes.hpp"

namespace corvane {

struct CorvaneSettingsArchive {
    static constexpr std::int64_t kCurrentSchemaVersion = 8;
    // Layer sets are read from this version on.
    static constexpr std::int64_t kLayerSetsSchemaVersion = 8;
    static constexpr const char* kDefaultFileName = "corvane-settings.json";

    std::int64_t schemaVersion = kCurrentSchemaVersion;
    std::vector<LayoutDefinition> customLayouts;
    // Legacy: written empty, read only to convert older archives.
    std::map<std::string, std::string> spaceLayoutMappings;
    std::map<std::string, DesktopWorkAreaConfiguration> desktopConfigurations;
    std::optional<std::map<std::string, DesktopLayerSet>> desktopLayers;
    std::map<std::string, DesktopManagementMode> desktopManagementMappings;
    std::vector<UserAppExclusion> excludedApps;
    // Both actions, in the user's order.
    std::vector<WindowRule> windowRules;
    std::vector<UserLauncher> launchers;
    HotKeySettingsArchive hotkeys;
    AppearanceSettings appearance = AppearanceSettings::defaults();
    std::string defaultLayoutID = "full";

    friend bool operator==(const CorvaneSettingsArchive&, const CorvaneSettingsArchive&) = default;

    nlohmann::json toJSON() const;
    // A missing required key or a value of the wrong kind throws the JSON
    // reader's DecodingError.
    static CorvaneSettingsArchive fromJSON(const nlohmann::json& json);
    // Pretty-printed, keys sorted; refuses more than the archive limit with
    // SettingsArchiveError::tooLarge.
    Bytes encode() const;

    // The WorkArea configuration each legacy Desktop-to-layout mapping
    // stands for; mappings to unknown layouts are dropped.
    static std::map<std::string, DesktopWorkAreaConfiguration> resolveLegacyMappings(const std::map<std::string, std::string>& mappings,
                                                                                   const std::vector<LayoutDefinition>& customLayouts);
};

}  // namespace corvane
