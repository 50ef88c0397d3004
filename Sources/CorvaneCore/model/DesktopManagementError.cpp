/*
 * Builds the sentence for each refusal once, in the constructor, so that what() can return a
 * pointer into the stored string without allocating.
 */
#include "CorvaneCore/model/DesktopManagementError.hpp"

namespace corvane {
namespace {

std::string describe(DesktopManagementError::Code code, int desktopIndex) {
    using Code = DesktopManagementError::Code;
    const std::string number = std::to_string(desktopIndex);
    switch (code) {
        case Code::activeDesktopUnmanaged:
            return "Corvane is not managing Desktop " + number + ".";
        case Code::stableIdentityUnavailable:
            // Below 1 there is no number to show. The management store throws with 0 for a
            // malformed key, which selects this sentence, while 3 gives the one ending in "for
            // Desktop 3."
            if (desktopIndex < 1) return "A stable native Space identity is unavailable for the active Desktop.";
            return "A stable native Space identity is unavailable for Desktop " + number + ".";
        case Code::activeDesktopResumePending:
            return "Desktop " + number + " is waiting for management reconciliation.";
        case Code::resumeFailed:
            return "Corvane could not rebuild Desktop " + number + " from its current windows.";
        case Code::activeDesktopChanged:
            return "The active Desktop changed while the operation was in progress.";
        case Code::recoveryRequired:
            return "Desktop management mappings must be reset before they can be changed.";
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return {};
}

}  // namespace

DesktopManagementError::DesktopManagementError(Code code, int desktopIndex)
    : code_(code), desktopIndex_(desktopIndex), description_(describe(code, desktopIndex)) {}

}  // namespace corvane
