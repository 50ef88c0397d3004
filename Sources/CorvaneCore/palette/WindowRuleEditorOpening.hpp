#pragma once

// What the command palette asks of the window rule editor: to open it, on a
// new rule seeded from the window the palette acts on. The settings pane's
// controller answers it.

#include <optional>

#include "CorvaneCore/enrollment/WindowRuleSeed.hpp"
#include "CorvaneCore/system/WindowRule.hpp"

namespace corvane {

class WindowRuleEditorOpening {
public:
    virtual ~WindowRuleEditorOpening() = default;

    // No rule: a new one, seeded from the window, with the action preset when given.
    virtual void showEditor(const std::optional<WindowRule>& rule, const std::optional<WindowRuleSeed>& seed,
                            const std::optional<WindowRule::Action>& action) = 0;
};

}  // namespace corvane
