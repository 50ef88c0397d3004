#pragma once

// The right of an automatic writer to change windows on one Space: a
// regular update of a settled Desktop, the focused window of one
// activation, or one newly appearing window.

#include <cstdint>
#include <string>
#include <variant>

#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct AutomaticSpaceOwnershipScope {
    struct General {
        friend bool operator==(const General&, const General&) = default;
    };
    struct FocusedEnrollment {
        Uuid activationID{};
        AutomaticWindowKey window{};
        friend bool operator==(const FocusedEnrollment&, const FocusedEnrollment&) = default;
    };
    struct RestrictedEnrollment {
        AutomaticWindowKey window{};
        friend bool operator==(const RestrictedEnrollment&, const RestrictedEnrollment&) = default;
    };

    std::variant<General, FocusedEnrollment, RestrictedEnrollment> value{General{}};

    static AutomaticSpaceOwnershipScope general() { return {General{}}; }
    static AutomaticSpaceOwnershipScope focusedEnrollment(Uuid activationID, AutomaticWindowKey window) {
        return {FocusedEnrollment{activationID, window}};
    }
    static AutomaticSpaceOwnershipScope restrictedEnrollment(AutomaticWindowKey window) { return {RestrictedEnrollment{window}}; }

    friend bool operator==(const AutomaticSpaceOwnershipScope&, const AutomaticSpaceOwnershipScope&) = default;
};

struct AutomaticSpaceOwnershipLease {
    std::uint64_t generation = 0;
    std::string spaceDescriptor{};
    AutomaticSpaceOwnershipScope scope{};

    friend bool operator==(const AutomaticSpaceOwnershipLease&, const AutomaticSpaceOwnershipLease&) = default;
};

}  // namespace corvane
