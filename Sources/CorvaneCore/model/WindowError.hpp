/*
 * Defines one exception type whose variant says which window operation failed and carries that
 * failure's details. Throwers build it through the static factories; handlers either inspect the
 * case or show the description, which is composed once in the constructor. No member function
 * changes the case afterwards, so the case and its text stay in step.
 */
#pragma once

// The error of window operations (moving, focusing, resolving the focused
// window), shown to the user through its description.

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <variant>

#include "CorvaneCore/model/WindowMoveDiagnostics.hpp"

namespace corvane {

// The words of a missing permission where the platform gives none of its own.
inline constexpr const char* kAccessibilityNotTrustedDescription = "Accessibility permission is not enabled for this process.";

class WindowError : public std::exception {
public:
    // The only case with structured data: its text comes from the diagnostics themselves, and a
    // handler can also ask them whether the application refused the frame.
    struct CannotMoveWindow {
        WindowMoveDiagnostics diagnostics{};
        friend bool operator==(const CannotMoveWindow&, const CannotMoveWindow&) = default;
    };
    // `detail` is set into the middle of a sentence that adds its own full stop, so it should be a
    // phrase without one. The same holds for `FocusNotConfirmed`.
    struct AmbiguousFocusedWindow {
        std::string detail{};
        friend bool operator==(const AmbiguousFocusedWindow&, const AmbiguousFocusedWindow&) = default;
    };
    struct FocusNotConfirmed {
        std::string detail{};
        friend bool operator==(const FocusNotConfirmed&, const FocusNotConfirmed&) = default;
    };
    struct UnknownWorkArea {
        std::int64_t workAreaID = 0;
        friend bool operator==(const UnknownWorkArea&, const UnknownWorkArea&) = default;
    };
    // Without the permission to read and move other programs' windows; the
    // thrower names it in its platform's words.
    struct AccessibilityNotTrusted {
        // Shown to the user as it stands, with nothing added, so it must be a whole sentence.
        std::string description = kAccessibilityNotTrustedDescription;
        friend bool operator==(const AccessibilityNotTrusted&, const AccessibilityNotTrusted&) = default;
    };
    struct NoFocusedApplication {
        friend bool operator==(const NoFocusedApplication&, const NoFocusedApplication&) = default;
    };
    // Kept apart from `NoFocusedApplication` so that the user is told which of the two lookups
    // came up empty.
    struct NoFocusedWindow {
        friend bool operator==(const NoFocusedWindow&, const NoFocusedWindow&) = default;
    };
    using Case = std::variant<CannotMoveWindow, AmbiguousFocusedWindow, FocusNotConfirmed, UnknownWorkArea, AccessibilityNotTrusted,
                              NoFocusedApplication, NoFocusedWindow>;

    // Explicit, so that a bare case does not silently turn into an error.
    explicit WindowError(Case error);

    static WindowError cannotMoveWindow(WindowMoveDiagnostics diagnostics) { return WindowError(CannotMoveWindow{std::move(diagnostics)}); }
    static WindowError ambiguousFocusedWindow(std::string detail) { return WindowError(AmbiguousFocusedWindow{std::move(detail)}); }
    static WindowError focusNotConfirmed(std::string detail) { return WindowError(FocusNotConfirmed{std::move(detail)}); }
    static WindowError unknownWorkArea(std::int64_t workAreaID) { return WindowError(UnknownWorkArea{workAreaID}); }
    static WindowError accessibilityNotTrusted(std::string description = kAccessibilityNotTrustedDescription) {
        return WindowError(AccessibilityNotTrusted{std::move(description)});
    }
    static WindowError noFocusedApplication() { return WindowError(NoFocusedApplication{}); }
    static WindowError noFocusedWindow() { return WindowError(NoFocusedWindow{}); }

    const Case& error() const { return error_; }
    const std::string& description() const { return description_; }
    // The pointer refers to this object's own string and lives no longer than the error does.
    const char* what() const noexcept override { return description_.c_str(); }

    // The description is left out because it is derived from the case: equal cases give equal
    // texts.
    friend bool operator==(const WindowError& a, const WindowError& b) { return a.error_ == b.error_; }

private:
    // Must stay declared before `description_`: members are initialized in declaration order, and
    // the text is built from this one.
    Case error_;
    std::string description_;
};

}  // namespace corvane
