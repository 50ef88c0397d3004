#pragma once

// The status item's menu and icon as values: the controller rebuilds them
// from the current state every time, and the view turns them into the
// platform's menu. Titles are the system's own texts (a view shows them
// plainly, "&" included).

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/menubar/MenuDesktopLayoutSnapshot.hpp"

namespace corvane {

enum class StatusMenuAction {
    none,
    recoverSettings,
    toggleActiveDesktopManagement,
    toggleManagement,
    openCommandPalette,
    showSettings,
    // The item's represented id is a layout id.
    setLayout,
    showUnexpectedTerminationNotice,
    checkForUpdates,
    showGettingStarted,
    openChangelog,
    openSupport,
    quit,
    // The item's represented id is a layer's UUID.
    activateLayer,
    createLayer,
    // The two layout recoveries, each asked for confirmation first.
    resetCustomLayouts,
    resetDesktopLayouts,
};

// The drawing at the top of the menu.
struct DesktopMenuSummary {
    std::string desktop{};
    std::string status{};
    bool managed = false;
    std::string layoutTitle{};
    std::vector<DesktopMenuSummaryArea> areas{};
    std::string accessibilityLabel{};
    std::string toolTip{};
    static constexpr int kWidth = 284;
    int height() const { return areas.empty() ? 64 : 150; }
    friend bool operator==(const DesktopMenuSummary&, const DesktopMenuSummary&) = default;
};

struct StatusMenuItem {
    enum class Kind { action, separator, sectionHeader, summary, submenu };
    Kind kind = Kind::action;
    std::string title;
    StatusMenuAction action = StatusMenuAction::none;
    bool isEnabled = true;
    // On or off for items that show a state; absent for the others.
    std::optional<bool> isOn;
    std::string toolTip;
    std::string representedID;
    std::vector<StatusMenuItem> submenu;
    std::optional<DesktopMenuSummary> summary;
    friend bool operator==(const StatusMenuItem&, const StatusMenuItem&) = default;
};

// The status item's image: the project's image by resource name, the
// icon table's symbol when that image is missing, and what a screen reader says.
struct StatusItemIcon {
    std::string resource;
    std::string symbol;
    std::string accessibilityDescription;
    friend bool operator==(const StatusItemIcon&, const StatusItemIcon&) = default;
};

}  // namespace corvane
