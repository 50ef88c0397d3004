/*
 * Pairs a fixed kind with an optional free text, so named causes and ad hoc ones travel as one
 * comparable value. The private constructor leaves callers the shared constants for the named
 * kinds and the other() factory for the rest. FocusTransitionSnapshot stores a copy of the cause
 * and starts from one of these constants.
 */
#pragma once

// Why a focus transition runs. The layer commands use `other` with a text
// of their own ("layer-creation", "layer-deletion", ...).

#include <string>
#include <utility>

namespace corvane {

class FocusTransitionCause {
public:
    enum class Kind {
        workAreaSelection,
        directionalWorkAreaNavigation,
        directionalWindowMove,
        desktopNavigation,
        externalActivation,
        configuredDesktopShortcut,
        logicalLaunchHandoff,
        windowClosure,
        systemReconciliation,
        other,
    };

    // Only declared here, because the class is still incomplete inside its own body; the
    // definitions follow below it. A new named kind needs an enumerator, a declaration and a
    // definition.
    static const FocusTransitionCause workAreaSelection;
    static const FocusTransitionCause directionalWorkAreaNavigation;
    static const FocusTransitionCause directionalWindowMove;
    static const FocusTransitionCause desktopNavigation;
    static const FocusTransitionCause externalActivation;
    static const FocusTransitionCause configuredDesktopShortcut;
    static const FocusTransitionCause logicalLaunchHandoff;
    static const FocusTransitionCause windowClosure;
    static const FocusTransitionCause systemReconciliation;
    // An empty text is accepted, so test kind() rather than an empty otherText() to recognise this
    // case.
    static FocusTransitionCause other(std::string text) { return FocusTransitionCause(Kind::other, std::move(text)); }

    Kind kind() const { return kind_; }
    // The text `other` carries; empty for every other case.
    const std::string& otherText() const { return otherText_; }

    // The case name; `other` is written other("<text>").
    std::string text() const;

    // Compares kind and text: other("layer-creation") differs from other("layer-deletion"), while
    // two copies of windowClosure are equal.
    friend bool operator==(const FocusTransitionCause&, const FocusTransitionCause&) = default;

private:
    // Explicit, so a bare Kind never turns into a cause unnoticed.
    explicit FocusTransitionCause(Kind kind, std::string otherText = {}) : kind_(kind), otherText_(std::move(otherText)) {}

    Kind kind_;
    std::string otherText_;
};

// Being inline, these definitions can sit in a header that many sources include and still yield
// one object each.
inline const FocusTransitionCause FocusTransitionCause::workAreaSelection{Kind::workAreaSelection};
inline const FocusTransitionCause FocusTransitionCause::directionalWorkAreaNavigation{Kind::directionalWorkAreaNavigation};
inline const FocusTransitionCause FocusTransitionCause::directionalWindowMove{Kind::directionalWindowMove};
inline const FocusTransitionCause FocusTransitionCause::desktopNavigation{Kind::desktopNavigation};
inline const FocusTransitionCause FocusTransitionCause::externalActivation{Kind::externalActivation};
inline const FocusTransitionCause FocusTransitionCause::configuredDesktopShortcut{Kind::configuredDesktopShortcut};
inline const FocusTransitionCause FocusTransitionCause::logicalLaunchHandoff{Kind::logicalLaunchHandoff};
inline const FocusTransitionCause FocusTransitionCause::windowClosure{Kind::windowClosure};
inline const FocusTransitionCause FocusTransitionCause::systemReconciliation{Kind::systemReconciliation};

}  // namespace corvane
