#pragma once

// How the navigator reaches another Desktop's window: by the user's own
// Desktop shortcut, by focusing a Desktop already shown on another display,
// or by letting the system bring the application forward.

#include <map>
#include <optional>
#include <string_view>

#include "CorvaneCore/desktops/DesktopShortcutBinding.hpp"
#include "CorvaneCore/navigation/CrossDesktopWindowTarget.hpp"

namespace corvane {

struct CrossDesktopWindowSelectionPlan {
    enum class Kind { switchByShortcut, focusVisibleDesktop, activateApplication };

    Kind kind = Kind::activateApplication;
    // The chord to post; only for switchByShortcut.
    std::optional<DesktopShortcutBinding> binding{};

    static CrossDesktopWindowSelectionPlan switchByShortcut(DesktopShortcutBinding binding) { return {Kind::switchByShortcut, std::move(binding)}; }
    static CrossDesktopWindowSelectionPlan focusVisibleDesktop() { return {Kind::focusVisibleDesktop, std::nullopt}; }
    static CrossDesktopWindowSelectionPlan activateApplication() { return {Kind::activateApplication, std::nullopt}; }

    // The plan for the target: a Desktop on screen is focused; a chord is
    // posted only with a usable binding for Desktops 1 to 16 and secure
    // keyboard input off (it would swallow the chord); otherwise the
    // application is activated.
    static CrossDesktopWindowSelectionPlan choose(const CrossDesktopWindowTarget& target, const std::map<int, DesktopShortcutBinding>& bindings,
                                                  bool secureInputEnabled);

    friend bool operator==(const CrossDesktopWindowSelectionPlan&, const CrossDesktopWindowSelectionPlan&) = default;
};

// "switchByShortcut", "focusVisibleDesktop" or "activateApplication".
std::string_view caseName(CrossDesktopWindowSelectionPlan::Kind kind);

}  // namespace corvane
