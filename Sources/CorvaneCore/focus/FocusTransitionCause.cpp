/*
 * Turns the cause of a focus transition into text: a named kind gives its own name, while the
 * free-form kind wraps its stored text, so a stored abc becomes other("abc").
 */
#include "CorvaneCore/layout/FocusTransitionCause.hpp"

namespace corvane {

std::string FocusTransitionCause::text() const {
    switch (kind_) {
        case Kind::workAreaSelection: return "workAreaSelection";
        case Kind::directionalWorkAreaNavigation: return "directionalWorkAreaNavigation";
        case Kind::directionalWindowMove: return "directionalWindowMove";
        case Kind::desktopNavigation: return "desktopNavigation";
        case Kind::externalActivation: return "externalActivation";
        case Kind::configuredDesktopShortcut: return "configuredDesktopShortcut";
        case Kind::logicalLaunchHandoff: return "logicalLaunchHandoff";
        case Kind::windowClosure: return "windowClosure";
        case Kind::systemReconciliation: return "systemReconciliation";
        case Kind::other: return "other(\"" + otherText_ + "\")";
    }
    // Reached only if kind_ matches none of the cases; it keeps every path returning a string.
    return "other(\"" + otherText_ + "\")";
}

}  // namespace corvane
