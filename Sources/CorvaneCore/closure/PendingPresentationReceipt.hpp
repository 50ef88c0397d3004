#pragma once

// The closure focus coordinator's record of one issued focus presentation
// receipt while it is pending, and what owns it: a running focus transition
// (valid only while the transition's capability authorizes it), a terminal
// reconciliation of a closure, or the accepted focus baseline.

#include <optional>
#include <variant>

#include "CorvaneCore/focus/FocusTransitionPresentationAuthority.hpp"
#include "CorvaneCore/presentation/FocusPresentationReceipt.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationAuthority.hpp"
#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct PresentationReceiptOwner {
    struct ProvisionalTransition {
        FocusTransitionPresentationAuthority authority{};
        Uuid targetTrackingID{};
        friend bool operator==(const ProvisionalTransition&, const ProvisionalTransition&) = default;
    };
    struct TerminalReconciliation {
        Uuid id{};
        friend bool operator==(const TerminalReconciliation&, const TerminalReconciliation&) = default;
    };
    struct AcceptedBaseline {
        friend bool operator==(const AcceptedBaseline&, const AcceptedBaseline&) = default;
    };
    std::variant<ProvisionalTransition, TerminalReconciliation, AcceptedBaseline> value = AcceptedBaseline{};

    const ProvisionalTransition* provisional() const { return std::get_if<ProvisionalTransition>(&value); }
    const TerminalReconciliation* terminal() const { return std::get_if<TerminalReconciliation>(&value); }
    bool isAcceptedBaseline() const { return std::holds_alternative<AcceptedBaseline>(value); }
    friend bool operator==(const PresentationReceiptOwner&, const PresentationReceiptOwner&) = default;
};

struct PendingPresentationReceipt {
    FocusPresentationReceipt receipt;
    PresentationReceiptOwner owner{};
    // A presentation took an application authorization for it.
    bool consumedForApplication = false;
    // It was applied inside the presentation application gate.
    bool claimedForApplication = false;
    // Its application attempt is over, applied or not.
    bool applicationAttemptFinished = false;
    // A consumed terminal receipt that may still be issued again.
    bool terminalReissueAuthorized = false;
    std::optional<Uuid> desktopSupersessionAuthorityID{};
    std::optional<VisibleTargetPresentationAuthority> visiblePresentationAuthority{};
    // Its transition was revoked while it was claimed.
    bool transitionWasRevoked = false;
    // An acknowledged provisional presentation that stays pending until its
    // transition's revocation withdraws it.
    std::optional<FocusPresentationOutcome> acknowledgedOutcome{};
};

}  // namespace corvane
