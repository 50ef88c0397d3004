/*
 * Composes the user-facing text of a window error from its case, once, at construction; later
 * reads return the stored string.
 */
#include "CorvaneCore/model/WindowError.hpp"

#include <utility>

#include "CorvaneCore/shell/Overloaded.hpp"

namespace corvane {
namespace {

std::string describe(const WindowError::Case& error) {
    // The visitor needs a handler for each alternative, so a case added to the variant without one
    // here does not compile.
    return std::visit(
        Overloaded{
            [](const WindowError::CannotMoveWindow& e) { return e.diagnostics.description(); },
            [](const WindowError::AmbiguousFocusedWindow& e) {
                return "Could not safely resolve the focused window in the tracked stack: " + e.detail + ".";
            },
            [](const WindowError::FocusNotConfirmed& e) {
                return "Could not confirm focused-window and front-order convergence for " + e.detail + ".";
            },
            [](const WindowError::UnknownWorkArea& e) { return "Unknown work area: " + std::to_string(e.workAreaID) + "."; },
            [](const WindowError::AccessibilityNotTrusted& e) { return e.description; },
            [](const WindowError::NoFocusedApplication&) { return std::string("No focused application was found."); },
            [](const WindowError::NoFocusedWindow&) { return std::string("No focused window was found."); },
        },
        error);
}

}  // namespace

// `describe` reads the member, not the parameter, which has been moved from by then. This relies
// on `error_` being declared before `description_`.
WindowError::WindowError(Case error) : error_(std::move(error)), description_(describe(error_)) {}

}  // namespace corvane
