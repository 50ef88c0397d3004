#pragma once

// The records of the Accessibility window controller's focus machinery:
// which focus transition is current, the focus request of that transition
// still being carried out, the latest plan (kept to repair focus after a
// late activation), the activation requests awaiting their notice, and the
// one-shot completion of each transition. The controller keeps one
// FocusState behind a state lock; every change of it happens on the focus
// queue, and waiters on other threads only read the completions.

#include "CorvaneCore/model/Date.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/FocusCompletion.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/system/WindowFocusPreservationPlan.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"
#include "CorvanePlatform/AXError.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

enum class PendingFocusPhase { waitingForNaturalActivation, waitingForRequestedActivation, correcting };

constexpr std::string_view rawValue(PendingFocusPhase phase) {
    switch (phase) {
        case PendingFocusPhase::waitingForNaturalActivation: return "waitingForNaturalActivation";
        case PendingFocusPhase::waitingForRequestedActivation: return "waitingForRequestedActivation";
        case PendingFocusPhase::correcting: return "correcting";
    }
    return "correcting";
}

constexpr std::optional<PendingFocusPhase> pendingFocusPhase(std::string_view raw) {
    for (const auto phase : {PendingFocusPhase::waitingForNaturalActivation, PendingFocusPhase::waitingForRequestedActivation,
                             PendingFocusPhase::correcting}) {
        if (rawValue(phase) == raw) return phase;
    }
    return std::nullopt;
}

// The focus request of the current transition that is still being carried out.
struct PendingApplicationFocus {
    FocusTransitionID transactionID{};
    // Tells the pending focus apart from an earlier one of the same
    // transition, so a timer left behind by a replaced request finds
    // nothing to do.
    std::uint64_t serial = 0;
    std::shared_ptr<ManagedWindow> window{};
    // Raised before the target, in this order, when focus is corrected.
    std::vector<std::shared_ptr<ManagedWindow>> preservingFrontWindows{};
    WindowFocusRestoration restoration = WindowFocusRestoration::onApplicationActivation;
    // The target was made its application's focused or main window before
    // the application was asked to activate.
    bool windowPreselected = false;
    PendingFocusPhase phase = PendingFocusPhase::waitingForNaturalActivation;
    int correctionAttempts = 0;
};

struct FocusPlan {
    FocusTransitionID transactionID{};
    std::shared_ptr<ManagedWindow> window{};
    WindowFocusPreservationPlan preservation{};
    WindowFocusRestoration restoration = WindowFocusRestoration::onApplicationActivation;
};

// An activation request not yet matched to the system's activation notice.
struct IssuedApplicationActivation {
    Uuid requestID{};
    FocusTransitionID transactionID{};
    std::int32_t pid = 0;
    std::optional<Date> processLaunchDate{};
    double issuedAtUptime = 0;
};

struct FocusState {
    std::optional<FocusTransitionID> activeTransactionID{};
    std::optional<PendingApplicationFocus> pendingApplicationFocus{};
    // Outlives its transition: a late activation applies it again.
    std::optional<FocusPlan> latestFocusPlan{};
    // Oldest first.
    std::vector<IssuedApplicationActivation> issuedApplicationActivations{};
    std::map<FocusTransitionID, std::shared_ptr<FocusCompletion>> completions{};
    std::uint64_t lastPendingSerial = 0;
    // The Desktop visit whose wait ended because it gave way to the user's choice.
    std::optional<FocusTransitionID> yieldedVisit{};
};

// How the target was made the window its application brings forward.
enum class ActivationPreselectionMethod { alreadyFocused, focusedWindow, mainWindow, unavailable };

constexpr std::string_view traceName(ActivationPreselectionMethod method) {
    switch (method) {
        case ActivationPreselectionMethod::alreadyFocused: return "alreadyFocused";
        case ActivationPreselectionMethod::focusedWindow: return "focusedWindow";
        case ActivationPreselectionMethod::mainWindow: return "mainWindow";
        case ActivationPreselectionMethod::unavailable: return "unavailable";
    }
    return "unavailable";
}

struct ActivationPreselectionResult {
    bool succeeded = false;
    ActivationPreselectionMethod method = ActivationPreselectionMethod::unavailable;
    // Absent when no attribute could be written ("not-settable" in traces).
    std::optional<AXError> error{};
};

struct ApplicationActivationResult {
    bool accepted = false;
    // Absent when the window had been preselected already, or no request was made.
    std::optional<ActivationPreselectionResult> preselection{};
};

// What a correction did: the focus write's outcome (absent when none was
// made) and the combined raise result.
struct FocusCorrectionResult {
    std::optional<AXError> focusedWindowError{};
    AXError raiseError = AXError::success;
};

// The raises of a restack: every result combined, and the target's own.
struct FrontWindowRaiseResult {
    AXError combined = AXError::success;
    AXError target = AXError::success;
};

}  // namespace corvane
