#pragma once

// What a visible accepted-focus presentation claims: that a window in a
// WorkArea is the accepted focus and gets the highlight, or that the
// Desktop's accepted focus is cleared and the highlight leaves a WorkArea.

#include <cstdint>
#include <variant>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct VisibleTargetPresentationClaim {
    struct FocusedWindow {
        Uuid trackingID{};
        NativeWindowIdentity nativeIdentity{};
        std::int64_t workAreaID = 0;
        friend bool operator==(const FocusedWindow&, const FocusedWindow&) = default;
    };
    struct AcceptedFocusClear {
        std::int64_t workAreaID = 0;
        friend bool operator==(const AcceptedFocusClear&, const AcceptedFocusClear&) = default;
    };

    using Value = std::variant<FocusedWindow, AcceptedFocusClear>;
    Value value;

    template <class Case>
    VisibleTargetPresentationClaim(Case value) : value(std::move(value)) {}

    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    friend bool operator==(const VisibleTargetPresentationClaim&, const VisibleTargetPresentationClaim&) = default;
};

}  // namespace corvane
