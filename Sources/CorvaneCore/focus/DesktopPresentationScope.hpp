#pragma once

// What a presentation claims about the screen: the visible WorkArea that
// holds the logical focus, an accepted focus on a proven visible Desktop, a
// focus-visual intent, or the active Desktop as a whole.

#include <variant>

#include "CorvaneCore/focus/VisibleTargetPresentationAuthority.hpp"
#include "CorvaneCore/focus/VisibleWorkAreaIntentPresentationAuthority.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocus.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"

namespace corvane {

struct DesktopPresentationScope {
    struct VisibleLogicalWorkArea {
        LogicalWorkAreaFocus focus{};
        DisplayGeometry displayGeometry{};
        friend bool operator==(const VisibleLogicalWorkArea&, const VisibleLogicalWorkArea&) = default;
    };
    struct VisibleAcceptedFocus {
        VisibleTargetPresentationAuthority authority;
        friend bool operator==(const VisibleAcceptedFocus&, const VisibleAcceptedFocus&) = default;
    };
    struct VisibleWorkAreaIntent {
        VisibleWorkAreaIntentPresentationAuthority authority{};
        friend bool operator==(const VisibleWorkAreaIntent&, const VisibleWorkAreaIntent&) = default;
    };
    struct ActiveDesktop {
        friend bool operator==(const ActiveDesktop&, const ActiveDesktop&) = default;
    };

    using Value = std::variant<VisibleLogicalWorkArea, VisibleAcceptedFocus, VisibleWorkAreaIntent, ActiveDesktop>;
    Value value;

    template <class Case>
    DesktopPresentationScope(Case value) : value(std::move(value)) {}

    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    friend bool operator==(const DesktopPresentationScope&, const DesktopPresentationScope&) = default;
};

}  // namespace corvane
