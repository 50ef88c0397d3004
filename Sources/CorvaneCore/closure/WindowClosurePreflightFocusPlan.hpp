#pragma once

// An armed preflight focus plan as the coordinator stores it: why focus may
// be moved for the closing window, what became of the system's fallback
// focus, the chosen successor and its readiness, the progress of the
// correction, and the handler its one terminal goes to. And the terminal of
// a removed plan, delivered after the state lock is released.

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <variant>

#include "CorvaneCore/focus/WindowClosureFailureCode.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"
#include "CorvaneCore/layout/WindowClosureTerminalReconciliationToken.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

// How the successor was proven ready to take focus.
enum class ClosureSuccessorReadinessProof { exactWindowServerPresence, singularActiveSpaceMembership };

// A recorded displacement away from the closing window.
struct WindowClosureDisplacementToken {
    Uuid id{};
    Uuid previousTrackingID{};
    double destructionObservedAtUptime = 0;
    friend bool operator==(const WindowClosureDisplacementToken&, const WindowClosureDisplacementToken&) = default;
};

// Why focus may be moved for a closure: a correlated displacement, or the
// closing window itself had focus.
struct WindowClosureFocusAuthorizationBasis {
    struct CurrentlyFocused {
        friend bool operator==(const CurrentlyFocused&, const CurrentlyFocused&) = default;
    };
    std::variant<WindowClosureDisplacementToken, CurrentlyFocused> value{CurrentlyFocused{}};
    friend bool operator==(const WindowClosureFocusAuthorizationBasis&, const WindowClosureFocusAuthorizationBasis&) = default;
};

// What became of the system's fallback focus move.
struct WindowClosureFallbackAccounting {
    struct ReconciledOrdinarily {
        Uuid displacementID{};
        friend bool operator==(const ReconciledOrdinarily&, const ReconciledOrdinarily&) = default;
    };
    struct WithheldByReservation {
        Uuid displacementID{};
        Uuid reservationID{};
        NativeWindowIdentity fallbackNativeIdentity{};
        double observedAtUptime = 0;
        friend bool operator==(const WithheldByReservation&, const WithheldByReservation&) = default;
    };
    struct WithheldByPreflightPlan {
        Uuid planID{};
        NativeWindowIdentity fallbackNativeIdentity{};
        double observedAtUptime = 0;
        friend bool operator==(const WithheldByPreflightPlan&, const WithheldByPreflightPlan&) = default;
    };
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    std::variant<ReconciledOrdinarily, WithheldByReservation, WithheldByPreflightPlan, None> value{None{}};
    friend bool operator==(const WindowClosureFallbackAccounting&, const WindowClosureFallbackAccounting&) = default;
};

struct WindowClosureFocusProgress {
    enum class Phase { armed, claimed, executing, verified };
    Phase phase = Phase::armed;
    // The uptime of the verified commit, in phase `verified`.
    std::optional<double> verifiedAtUptime{};
    int correctiveAttempts = 0;

    // The one late correction of a verified plan whose fallback came back:
    // observed after the verification, within the drain after it, and with
    // enough time left before the deadline for one corrective focus (a
    // negative budget asks only that the deadline has not passed). Moves
    // the plan back to `claimed`; false changes nothing.
    bool claimLateCorrection(double observedAtUptime, double now, double deadlineUptime, double drainLifetime, double minimumCorrectionBudget);

    friend bool operator==(const WindowClosureFocusProgress&, const WindowClosureFocusProgress&) = default;
};

struct WindowClosurePreflightTerminalOutcome {
    std::optional<FocusTransitionID> transitionID{};
    // The plan's reservation ended with it and this terminal's release runs
    // its generic work.
    bool releaseGenericWork = false;
    bool requiresBroadReconciliation = false;
    std::optional<WindowClosureTerminalReconciliationToken> terminalReconciliation{};
    friend bool operator==(const WindowClosurePreflightTerminalOutcome&, const WindowClosurePreflightTerminalOutcome&) = default;
};

using WindowClosurePreflightTerminalHandler =
    std::function<void(const WindowClosurePreflightFocusPlanToken&, const WindowClosurePreflightTerminalOutcome&, WindowClosureFailureCode)>;

struct WindowClosurePreflightFocusPlan {
    WindowClosurePreflightFocusPlanToken token{};
    WorkspaceProfileRevision currentProfileRevision{};
    WindowClosureFocusAuthorizationBasis authorizationBasis{};
    std::unordered_set<NativeWindowIdentity> allowedDestroyedProcessFallbackIdentities{};
    WindowClosureFallbackAccounting fallbackAccounting{};
    std::optional<Uuid> successorTrackingID{};
    std::optional<NativeWindowIdentity> successorNativeIdentity{};
    std::optional<std::int32_t> successorPID{};
    std::optional<ClosureSuccessorReadinessProof> readiness{};
    std::optional<FocusTransitionID> transitionID{};
    WindowClosureFocusProgress focusProgress{};
    bool initialFocusEstablished = false;
    bool requiresBroadReconciliation = true;
    bool terminalSignaled = false;
    WindowClosurePreflightTerminalHandler onTerminal{};
    // Order of arming: of plans destroyed at the same time, the one armed
    // first is the active one.
    std::uint64_t armingSerial = 0;
};

// Delivered as: `release` when present, then `handler` with the token, the
// outcome and the reason.
struct WindowClosurePendingPreflightTerminal {
    WindowClosurePreflightFocusPlanToken token{};
    WindowClosurePreflightTerminalOutcome outcome{};
    WindowClosureFailureCode reason = WindowClosureFailureCode::superseded;
    std::function<void()> release{};
    WindowClosurePreflightTerminalHandler handler{};

    void deliver() const {
        if (release) release();
        if (handler) handler(token, outcome, reason);
    }
};

}  // namespace corvane
