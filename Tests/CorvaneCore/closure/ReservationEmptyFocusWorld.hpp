#pragma once

// Window 8, alone in WorkArea 1 of Desktop A, closes while it has focus;
// the system focuses window 10 of WorkArea 2 instead, and the closure
// withholds that for the destruction reservation: the ground of the
// reservation's empty focus and of its collateral repair.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "PresentationReceiptWorld.hpp"

namespace corvane::testing {

// How WorkArea 2 of Desktop A stood before the system's fallback window 10
// was pulled to its front: window 11 in front.
inline WindowClosureFallbackRestorationState frontOfWorkArea2(const std::string& profileID = kDesktopA, std::int64_t workAreaID = 2) {
    return {.workAreaID = workAreaID,
            .frontTrackingID = tracking(11),
            .activationHistory = {tracking(11), tracking(kFallback)},
            .profileID = profileID,
            .profileRevision = revision(1),
            .frontNativeIdentity = window(11),
            .visibleTarget = visibleTargetA()};
}

// Window 8, alone in WorkArea 1 of Desktop A, closes; the system focused
// window 10 of WorkArea 2 and the closure withheld that for the
// reservation.
struct ReservationEmptyFocusWorld : PresentationReceiptWorld {
    explicit ReservationEmptyFocusWorld(WindowClosureFallbackRestorationState restoration = frontOfWorkArea2(), std::int64_t closedWorkArea = 1,
                                        std::uint64_t seed = testSeed())
        : PresentationReceiptWorld(seed) {
        auto alone = focusBaseline(kDesktopA, revision(1), kClosed, {window(kSuccessor), window(kFallback)}, closedWorkArea);
        alone.focusedWorkAreaTrackingIDs = std::unordered_set<Uuid>{tracking(kClosed)};
        alone.visibleTarget = visibleTargetA();
        acceptFocus(alone);
        reservation = reserveWindow();
        auto withheld = displacement(kDesktopA, kClosed, kFallback, FocusDisplacementOwner::reservation(reservation.id),
                                     FocusDisplacementProvenance::withheldCallback);
        withheld.previousWorkAreaID = closedWorkArea;
        withheld.fallbackRestorationState = restoration;
        seedDisplacement(withheld);
        displacementID = withheld.id;
        EXPECT_TRUE(coordinator.registerPreflightReevaluation(reservation, tracking(kClosed), {{window(kFallback), restoration}}, [] {}, [] {}));
        EXPECT_TRUE(coordinator.bindVisibleTarget(visibleTargetA(), tracking(kClosed), true, reservation));
    }
    std::optional<WindowClosureReservationCollateralRepair> plan() const { return coordinator.reservationCollateralRepair(reservation.id, displacementID); }
    std::optional<int> perform(const WindowClosureReservationCollateralRepair& repair) {
        return coordinator.performReservationCollateralEffectIfAuthorizedInline<int>(repair, FocusTransitionID{33}, 4, [this] { return ++runs; });
    }
    // The empty-focus leases the handler was given.
    void installHandler() {
        coordinator.setEmptyFocusRequestHandler([this](const WindowClosureEmptyFocusLease& lease) { leases.push_back(lease); });
    }
    std::optional<WindowClosureEmptyFocusLease> requestLease() {
        installHandler();
        const auto before = leases.size();
        coordinator.requestReservationEmptyFocus(reservation.id, displacementID);
        if (leases.size() == before) return std::nullopt;
        return leases.back();
    }
    // Evidence of the fallback window's application, captured now.
    WorkAreaLaunchSourceEvidence evidence(std::int64_t windowID = kFallback, std::string bundle = "org.example.Editor") const {
        return {window(windowID), std::move(bundle), now()};
    }

    WindowClosurePreflightReservation reservation;
    Uuid displacementID;
    int runs = 0;
    std::vector<WindowClosureEmptyFocusLease> leases;
};

}  // namespace corvane::testing
