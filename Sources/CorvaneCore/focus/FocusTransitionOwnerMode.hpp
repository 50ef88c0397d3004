#pragma once

// Who drives a focus transition and under which authority its effects run:
// an explicit operation, a window-closure transaction, an automatic update,
// or an observation without effect authority.

#include <variant>

namespace corvane {

struct FocusTransitionOwnerMode {
    struct ExplicitOperation {
        friend bool operator==(const ExplicitOperation&, const ExplicitOperation&) = default;
    };
    struct WindowClosureTransaction {
        friend bool operator==(const WindowClosureTransaction&, const WindowClosureTransaction&) = default;
    };
    struct AutomaticUpdate {
        friend bool operator==(const AutomaticUpdate&, const AutomaticUpdate&) = default;
    };
    struct OrdinaryObservation {
        friend bool operator==(const OrdinaryObservation&, const OrdinaryObservation&) = default;
    };

    std::variant<ExplicitOperation, WindowClosureTransaction, AutomaticUpdate, OrdinaryObservation> value;

    static FocusTransitionOwnerMode explicitOperation() { return {ExplicitOperation{}}; }
    static FocusTransitionOwnerMode windowClosureTransaction() { return {WindowClosureTransaction{}}; }
    static FocusTransitionOwnerMode automaticUpdate() { return {AutomaticUpdate{}}; }
    static FocusTransitionOwnerMode ordinaryObservation() { return {OrdinaryObservation{}}; }

    friend bool operator==(const FocusTransitionOwnerMode&, const FocusTransitionOwnerMode&) = default;
};

}  // namespace corvane
