#pragma once

// A destroyed window reserved for window-closure focus: while the
// reservation is live (before its deadline, under the known intent it was
// made in) the window belongs to closure work, and nothing else may retire
// it.

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/layout/WindowClosureFallbackRestorationState.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/layout/WindowClosureTerminalReconciliationToken.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchSourceEvidence.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

struct WindowClosurePreflightReservation {
    Uuid id{};
    NativeWindowIdentity nativeIdentity{};
    double destructionObservedAtUptime = 0;
    std::uint64_t knownIntentRevision = 0;
    std::optional<std::uint64_t> operationGeneration{};
    double deadlineUptime = 0;
    // The accepted focus when the destroyed window was its focused window.
    std::optional<WindowClosureFocusBaselineSnapshot> baseline{};
    // The window went with its quitting application.
    bool processTermination = false;
    // The count of the user's key and button presses when the destruction
    // was observed; none when the program does not count them.
    std::optional<std::uint64_t> userInputRevision{};
    // The count of activations other programs had asked for by then.
    std::optional<std::uint64_t> requestedActivations{};

    // The system may hand the closed window's focus to that window: one of
    // the same process instance, or, when the whole application quit, a
    // canonical window the accepted focus knew.
    bool permitsFallback(const NativeWindowIdentity& fallback) const {
        if (fallback.process == nativeIdentity.process) return true;
        return processTermination && baseline && baseline->knownCanonicalNativeIdentities.contains(fallback);
    }

    friend bool operator==(const WindowClosurePreflightReservation&, const WindowClosurePreflightReservation&) = default;
};

// The arbiter's record of one reserved window.
struct WindowClosureReservationEntry {
    bool emptyFocusIssued = false;
    std::optional<WorkAreaLaunchSourceEvidence> emptyFocusSourceEvidence{};
    WindowClosurePreflightReservation token{};
    // The destroyed window's generic automatic work, held back until the
    // reservation ends unclaimed.
    std::function<void()> releaseGenericWork{};
    std::function<void(const WindowClosureTerminalReconciliationToken&)> beginTerminalReconciliation{};
    std::optional<Uuid> destroyedTrackingID{};
    std::function<void()> armReevaluation{};
    std::function<void()> claimReevaluation{};
    bool armReevaluationScheduled = false;
    // The claim's next corroboration retry, run by whichever comes first:
    // its delay, or the end of the closed window's process. The ticket tells
    // a delay that fires after a wake from the retry it was armed for.
    std::function<void()> pendingRetry{};
    std::uint64_t pendingRetryTicket = 0;
    std::optional<VisibleDesktopTargetEvidence> visibleTarget{};
    // The closing window was the only window of its focused WorkArea.
    bool preservesLogicalEmptyFocus = false;
    std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState> fallbackRestorationStates{};
    std::optional<NativeWindowIdentity> collateralFocusNativeIdentity{};
    std::optional<ProcessInstanceIdentity> collateralFocusProcessIdentity{};
    std::optional<FocusTransitionID> collateralFocusTransitionID{};
    std::optional<double> collateralFocusIssuedAtUptime{};
    std::optional<double> collateralFocusCallbackDeadlineUptime{};
    // The window the window manager focused on its own after the close,
    // withheld as no choice of the user's: when a user's command ends the
    // reservation before the closure claimed, that window stays no choice
    // of the user's, so the command starts from the closed window's place.
    std::optional<NativeWindowIdentity> withheldWindowManagersFallback{};

    friend bool operator==(const WindowClosureReservationEntry& a, const WindowClosureReservationEntry& b) { return a.token == b.token; }
};

}  // namespace corvane
