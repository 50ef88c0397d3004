#pragma once

// The closure world with what the presentation side brings to receipts:
// transitions' presentation capabilities, Desktop authorizations bound to a
// supersession authority, the visible target of Desktop A, terminal
// reconciliations of the closed window, and the revocations the
// coordinator hands out.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ClosureFlowWorld.hpp"
#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/focus/FocusTransitionPresentationCapability.hpp"
#include "CorvaneCore/presentation/FocusProvisionalPresentationRevocationAuthorization.hpp"

namespace corvane::testing {

using Outcome = FocusPresentationOutcome;
using ConsumeResult = TerminalFocusPresentationConsumeResult;

// The visible Desktop A: its Space's key is Desktop A's profile id.
inline VisibleDesktopTargetEvidence visibleTargetA() {
    VisibleDesktopTargetEvidence target;
    target.space.uuid = "AAAA";
    target.space.displayIdentifier = "main";
    return target;
}

struct PresentationReceiptWorld : ClosureFlowWorld {
    explicit PresentationReceiptWorld(std::uint64_t seed = testSeed()) : ClosureFlowWorld(seed) {
        coordinator.setProvisionalPresentationRevocationHandler(
            [this](const FocusProvisionalPresentationRevocationAuthorization& authorization) { revocations.push_back(authorization.receipt); });
    }

    // A running transition aiming at that window.
    static std::shared_ptr<FocusTransitionPresentationCapability> capability(std::uint64_t transition, std::int64_t windowID) {
        return std::make_shared<FocusTransitionPresentationCapability>(
            FocusTransitionPresentationAuthority{FocusTransitionID{transition}, tracking(static_cast<std::int64_t>(200 + transition))}, tracking(windowID));
    }
    // A Desktop authorization with a fresh supersession authority.
    DesktopPresentationAuthorization desktop(const std::string& profileID = kDesktopA,
                                             DesktopPresentationScope scope = DesktopPresentationScope::ActiveDesktop{}) {
        DesktopPresentationAuthorization authorization{profileID, {}, std::move(scope), nullptr};
        authorization.supersessionAuthority = std::make_shared<DesktopPresentationSupersessionAuthority>(tracking(150 + ++authorities), [] { return true; });
        return authorization;
    }

    std::optional<FocusPresentationReceipt> accepted(std::int64_t windowID = kClosed, const WorkspaceProfileRevision& at = revision(1)) {
        return coordinator.acceptedFocusPresentationReceipt(kDesktopA, at, window(windowID), 4);
    }
    std::optional<FocusPresentationReceipt> clear(const std::string& profileID = kDesktopB) {
        return coordinator.clearFocusPresentationReceipt(profileID, revision(1), std::nullopt, 4);
    }
    ConsumeResult consume(const FocusPresentationReceipt& receipt, const std::shared_ptr<FocusTransitionPresentationCapability>& capability = nullptr,
                          const std::optional<WindowClosureTerminalReconciliationToken>& terminal = std::nullopt) {
        return coordinator.consumeFocusPresentationReceipt(receipt, receipt.operationGeneration, capability, desktop(receipt.profileID), terminal);
    }
    // Consumed and applied: the outcome the overlay reported.
    Outcome present(const FocusPresentationReceipt& receipt, const std::shared_ptr<FocusTransitionPresentationCapability>& capability = nullptr,
                    const std::optional<WindowClosureTerminalReconciliationToken>& terminal = std::nullopt) {
        const auto consumed = consume(receipt, capability, terminal);
        EXPECT_TRUE(consumed.authorized());
        if (!consumed.authorized()) return Outcome::abandonedWithoutPresentationTarget;
        return consumed.authorized()->applyIfCurrent([] { return Outcome::applied; });
    }
    bool acknowledge(const FocusPresentationReceipt& receipt, Outcome outcome,
                     const std::shared_ptr<DesktopPresentationSupersessionAuthority>& authority = nullptr) {
        return coordinator.acknowledgeFocusPresentationReceipt(receipt, outcome, authority);
    }
    bool isPending(const FocusPresentationReceipt& receipt) const { return snapshot().pendingPresentationReceiptsByID.contains(receipt.id); }

    // Window 8 closes, its fallback 10 is withheld for the reservation, and
    // the reservation is given up: a terminal reconciliation of Desktop A
    // at revision 1. The accepted focus is cleared, as the reconciliation's
    // model step would leave it without a successor.
    WindowClosureTerminalReconciliationToken terminalReconciliation() {
        const auto reservation = reserveWindow(kClosed);
        seedDisplacement(displacement(kDesktopA, kClosed, kFallback, FocusDisplacementOwner::reservation(reservation.id),
                                      FocusDisplacementProvenance::withheldCallback));
        EXPECT_TRUE(coordinator.resolveReservation(reservation, WindowClosureReservationResolution::declined));
        EXPECT_EQ(terminalStarts.size(), 1u);
        change([](CoordinatorState& state) { state.focusBaseline.reset(); });
        return terminalStarts.back();
    }

    std::vector<FocusPresentationReceipt> revocations;
    std::uint64_t authorities = 0;
};

}  // namespace corvane::testing
