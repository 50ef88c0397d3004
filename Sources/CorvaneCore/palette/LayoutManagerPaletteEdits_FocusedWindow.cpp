// The window the command palette and the window rules act on.

#include "CorvaneCore/palette/LayoutManagerPaletteEdits.hpp"

#include <exception>
#include <optional>

#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"

namespace corvane {

std::shared_ptr<ManagedWindow> LayoutManagerPaletteEdits::commandPaletteFocusedWindow() const {
    AccessibilityWindowController& accessibility = collaborators_.accessibility;
    const auto& frontmost = accessibility.frontmostApplicationProvider();
    const auto pid = frontmost ? frontmost() : std::nullopt;
    // Errors only mean there is no focused window to act on.
    if (pid && *pid != collaborators_.ownProcessIdentifier) {
        try {
            if (auto window = accessibility.focusedWindow(*pid)) return window;
        } catch (const std::exception&) {
        }
    }
    try {
        return accessibility.focusedWindow();
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace corvane
