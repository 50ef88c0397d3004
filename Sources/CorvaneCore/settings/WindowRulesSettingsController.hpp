#pragma once

// The window-rules pane's controller, as the command palette uses it: the
// rule editor for a new rule started from a window.

#include <optional>

#include "CorvaneCore/enrollment/WindowRule.hpp"
#include "CorvaneCore/enrollment/WindowRuleSeed.hpp"

namespace corvane {

class WindowRulesSettingsController {
public:
    virtual ~WindowRulesSettingsController() = default;
    // No rule: a new one, seeded from the window, with the action preset when given.
    virtual void showEditor(const std::optional<WindowRule>& rule, const std::optional<WindowRuleSeed>& seed,
                            const std::optional<WindowRule::Action>& action) = 0;
};

}  // namespace corvane
