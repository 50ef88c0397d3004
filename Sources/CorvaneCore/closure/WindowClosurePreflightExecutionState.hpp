#pragma once

// What a provisional focus attempt of a live preflight plan works from, and
// what the observed focus must be before a promotion may adopt the plan's
// progress.

#include <cstdint>
#include <optional>
#include <variant>

#include "CorvaneCore/closure/WindowClosurePreflightFocusPlan.hpp"

namespace corvane {

struct WindowClosurePromotionFocusRequirement {
    struct ExactWindow {
        NativeWindowIdentity nativeIdentity{};
        friend bool operator==(const ExactWindow&, const ExactWindow&) = default;
    };
    // A correction is under way and not verified yet.
    struct AwaitingVerification {
        friend bool operator==(const AwaitingVerification&, const AwaitingVerification&) = default;
    };
    struct Unavailable {
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };
    std::variant<ExactWindow, AwaitingVerification, Unavailable> value{Unavailable{}};

    // That window focused and its process frontmost.
    bool accepts(const std::optional<NativeWindowIdentity>& focusedIdentity, std::optional<std::int32_t> frontmostPID) const {
        const auto* exact = std::get_if<ExactWindow>(&value);
        return exact && focusedIdentity == exact->nativeIdentity && frontmostPID == exact->nativeIdentity.process.pid;
    }

    friend bool operator==(const WindowClosurePromotionFocusRequirement&, const WindowClosurePromotionFocusRequirement&) = default;
};

struct WindowClosurePreflightExecutionState {
    WindowClosurePreflightFocusPlanToken token{};
    WorkspaceProfileRevision currentProfileRevision{};
    WindowClosureFocusAuthorizationBasis authorizationBasis{};
    WindowClosureFallbackAccounting fallbackAccounting{};
    std::optional<NativeWindowIdentity> fallbackNativeIdentity{};
    std::optional<double> fallbackObservedAtUptime{};
    Uuid successorTrackingID{};
    NativeWindowIdentity successorNativeIdentity{};
    std::int32_t successorPID = 0;
    ClosureSuccessorReadinessProof readiness = ClosureSuccessorReadinessProof::exactWindowServerPresence;
    std::optional<FocusTransitionID> transitionID{};
    bool correctionClaimed = false;
    int correctiveFocusAttempts = 0;
    bool provisionalFocusVerified = false;

    // A verified plan's successor, when its process is the one recorded; an
    // unverified one that accounted for no fallback keeps focus on the
    // closed window; otherwise its correction is still to be verified.
    WindowClosurePromotionFocusRequirement promotionFocusRequirement() const {
        using Requirement = WindowClosurePromotionFocusRequirement;
        if (provisionalFocusVerified) {
            if (successorNativeIdentity.process.pid == successorPID) return {Requirement::ExactWindow{successorNativeIdentity}};
            return {Requirement::Unavailable{}};
        }
        // A correction claimed at the close, with no fallback told, is under
        // way: the claim waits for it as for any correction.
        if (std::holds_alternative<WindowClosureFallbackAccounting::None>(fallbackAccounting.value) && !correctionClaimed) {
            return {Requirement::ExactWindow{token.destroyedNativeIdentity}};
        }
        return {Requirement::AwaitingVerification{}};
    }

    friend bool operator==(const WindowClosurePreflightExecutionState&, const WindowClosurePreflightExecutionState&) = default;
};

}  // namespace corvane
