#pragma once

// Arming a preflight focus plan: what the closure driver hands in (the
// reservation it holds, the closing window and its WorkArea, the
// authorisation it just obtained, the successor it chose) and what the
// arming tells it to do next.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CorvaneCore/closure/WindowClosureFocusAuthorization.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightFocusPlan.hpp"
#include "CorvaneCore/layout/WindowClosurePreflightReservation.hpp"

namespace corvane {

struct WindowClosurePreflightArmRequest {
    WindowClosurePreflightReservation reservation{};
    std::string profileID;
    std::optional<WorkspaceProfileRevision> sourceProfileRevision{};
    std::int64_t workAreaID = 0;
    std::uint64_t operationGeneration = 0;
    WindowClosureFocusAuthorization authorization{};
    Uuid destroyedTrackingID{};
    NativeWindowIdentity destroyedNativeIdentity{};
    double destructionObservedAtUptime = 0;
    std::vector<Uuid> returnCandidateTrackingIDs{};
    // Windows of the closed window's process that may take its focus.
    std::unordered_set<NativeWindowIdentity> allowedDestroyedProcessFallbackIdentities{};
    std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState> fallbackRestorationStates{};
    std::optional<VisibleDesktopTargetEvidence> visibleTarget{};
    bool preservesLogicalEmptyFocus = false;
    Uuid successorTrackingID{};
    NativeWindowIdentity successorNativeIdentity{};
    std::int32_t successorPID = 0;
    ClosureSuccessorReadinessProof readiness = ClosureSuccessorReadinessProof::exactWindowServerPresence;
    // The successor is the window focused now.
    bool successorIsCurrent = false;
    WindowClosurePreflightTerminalHandler onTerminal{};
};

struct WindowClosurePreflightArmResult {
    enum class Kind {
        // Armed; the system's fallback focus is still to come (or the
        // reservation already had this live plan).
        waitingForFallback,
        // Armed; the system already focused `fallback`: correct it now.
        correctNow,
        // Armed; the system's fallback is the successor itself.
        alreadyOnSuccessor,
        notArmed,
        declined,
    };

    Kind kind = Kind::declined;
    std::optional<WindowClosurePreflightFocusPlanToken> token{};
    std::optional<NativeWindowIdentity> fallback{};

    static WindowClosurePreflightArmResult declined() { return {}; }
    static WindowClosurePreflightArmResult waitingForFallback(WindowClosurePreflightFocusPlanToken token) {
        return {Kind::waitingForFallback, std::move(token), std::nullopt};
    }
    static WindowClosurePreflightArmResult correctNow(WindowClosurePreflightFocusPlanToken token, NativeWindowIdentity fallback) {
        return {Kind::correctNow, std::move(token), fallback};
    }
    static WindowClosurePreflightArmResult alreadyOnSuccessor(WindowClosurePreflightFocusPlanToken token) {
        return {Kind::alreadyOnSuccessor, std::move(token), std::nullopt};
    }

    friend bool operator==(const WindowClosurePreflightArmResult&, const WindowClosurePreflightArmResult&) = default;
};

}  // namespace corvane
