#pragma once

// Who drives a focus transition and under which authority its effects run:
// an explicit operation (its capability), window-closure work (its closure
// effect authority), an automatic update (its generation and known-intent
// revision), or an observation without effect authority.

#include <variant>

#include "CorvaneCore/layout/AutomaticFocusTransitionAuthority.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"

namespace corvane {

struct FocusTransitionOwnerMode {
    struct OrdinaryObservation {
        friend bool operator==(const OrdinaryObservation&, const OrdinaryObservation&) = default;
    };

    std::variant<ExplicitWorkspaceOperationCapability, WindowClosureFocusEffectAuthority, AutomaticFocusTransitionAuthority, OrdinaryObservation>
        value;

    static FocusTransitionOwnerMode explicitOperation(ExplicitWorkspaceOperationCapability capability) { return {std::move(capability)}; }
    static FocusTransitionOwnerMode closure(WindowClosureFocusEffectAuthority authority) { return {std::move(authority)}; }
    static FocusTransitionOwnerMode automatic(AutomaticFocusTransitionAuthority authority) { return {authority}; }
    static FocusTransitionOwnerMode ordinaryObservation() { return {OrdinaryObservation{}}; }

    friend bool operator==(const FocusTransitionOwnerMode&, const FocusTransitionOwnerMode&) = default;
};

}  // namespace corvane
