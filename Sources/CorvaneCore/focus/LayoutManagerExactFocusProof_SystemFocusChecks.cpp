#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"

#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"

// The system's view of focus as every path that commits a reported focus
// checks it: which application is in front, and whether the window lies on
// the selected Space of its Desktop alone.

namespace corvane {

std::optional<std::int32_t> LayoutManagerExactFocusProof::frontmostProcessID() const {
    const auto& frontmost = collaborators_.accessibility.frontmostApplicationProvider();
    if (!frontmost) return std::nullopt;
    const auto pid = frontmost();
    return pid ? std::optional<std::int32_t>(static_cast<std::int32_t>(*pid)) : std::nullopt;
}

bool LayoutManagerExactFocusProof::windowSpaceMembershipAllowsFocus(const DesktopProfile& profile, std::int64_t windowID) const {
    const auto membership = model_.windowSpaceMembershipProvider();
    if (!membership) return true;
    const auto selected = model_.selectedSpace();
    if (!selected || selected->key() != profile.nativeSpaceID()) return false;
    return reportsWindowOnlyOnSpace(*membership, windowID, *selected);
}

}  // namespace corvane
