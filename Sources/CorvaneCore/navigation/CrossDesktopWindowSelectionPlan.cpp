/*
 * Picks the route to a window on another Desktop through a cascade of checks in which the first
 * match decides. The choice depends on the arguments alone, with activating the application as the
 * fallback whenever a shortcut cannot be used.
 */
#include "CorvaneCore/navigation/CrossDesktopWindowSelectionPlan.hpp"

namespace corvane {
namespace {

constexpr std::int64_t kFirstShortcutDesktop = 1;
constexpr std::int64_t kLastShortcutDesktop = 16;

// Modifiers a chord of the user's may carry; anything else is a chord the
// system would not read as theirs.
bool hasUsableModifiers(const DesktopShortcutBinding& binding) {
    // Zero needs its own test because it would pass the mask check. One bit outside the mask
    // rejects the chord even when the others are allowed.
    return binding.modifiers != 0 && (binding.modifiers & ~kDesktopShortcutModifierMask) == 0;
}

}  // namespace

CrossDesktopWindowSelectionPlan CrossDesktopWindowSelectionPlan::choose(const CrossDesktopWindowTarget& target,
                                                                        const std::map<int, DesktopShortcutBinding>& bindings,
                                                                        bool secureInputEnabled) {
    // Comes first, so secure input or a lacking shortcut does not matter for a Desktop already on
    // show.
    if (target.isVisibleOnAnotherDisplay) return focusVisibleDesktop();
    if (secureInputEnabled || target.desktopNumber < kFirstShortcutDesktop || target.desktopNumber > kLastShortcutDesktop) return activateApplication();
    // The range check above has limited the number to 1 through 16, so narrowing it to int cannot
    // change it.
    const auto binding = bindings.find(static_cast<int>(target.desktopNumber));
    if (binding == bindings.end() || !hasUsableModifiers(binding->second)) return activateApplication();
    return switchByShortcut(binding->second);
}

std::string_view caseName(CrossDesktopWindowSelectionPlan::Kind kind) {
    switch (kind) {
        case CrossDesktopWindowSelectionPlan::Kind::switchByShortcut:
            return "switchByShortcut";
        case CrossDesktopWindowSelectionPlan::Kind::focusVisibleDesktop:
            return "focusVisibleDesktop";
        case CrossDesktopWindowSelectionPlan::Kind::activateApplication:
            break;
    }
    return "activateApplication";
}

}  // namespace corvane
