/*
 * Lists the Settings pages, fixes their order and gives each its title, all usable at compile
 * time. A new page needs an enumerator, a place in the array and a case in the title switch.
 */
#pragma once

// The pages of the Settings window, in sidebar order.

#include <array>
#include <string_view>

namespace corvane {

enum class SettingsPage { general, appearance, layouts, layers, hotkeys, rules, excludedApps, launchers, backup, about };

// The size is written out by hand: raised to 11 with only ten entries listed, the last element
// would be value-initialised and repeat general.
inline constexpr std::array<SettingsPage, 10> kSettingsPages{
    SettingsPage::general, SettingsPage::appearance, SettingsPage::layouts,   SettingsPage::layers, SettingsPage::hotkeys,
    SettingsPage::rules,   SettingsPage::excludedApps, SettingsPage::launchers, SettingsPage::backup, SettingsPage::about,
};

// The title the sidebar shows.
constexpr std::string_view settingsPageTitle(SettingsPage page) {
    switch (page) {
        case SettingsPage::general: return "General";
        case SettingsPage::appearance: return "Appearance";
        case SettingsPage::layouts: return "Layouts";
        case SettingsPage::layers: return "Layers";
        case SettingsPage::hotkeys: return "Hotkeys";
        case SettingsPage::rules: return "Rules";
        case SettingsPage::excludedApps: return "Excluded Apps";
        case SettingsPage::launchers: return "Launchers";
        case SettingsPage::backup: return "Backup & Diagnostics";
        case SettingsPage::about: return "About";
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer.
    return "General";
}

}  // namespace corvane
