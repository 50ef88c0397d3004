#pragma once

// The plain values of one focus transition: how far it got, the window it
// aims at, and the read-only copy of the current transition that readers
// get from the coordinator.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

// Ordered by raw value; a transition's phase only moves forward.
enum class FocusTransitionPhase : int {
    requested = 0,
    awaitingDestinationSpace = 1,
    awaitingApplicationActivation = 2,
    applyingWindowFocus = 3,
    restoringFrontWindows = 4,
    verifying = 5,
};

// None for a raw value outside 0 to 5.
inline std::optional<FocusTransitionPhase> focusTransitionPhase(int rawValue) {
    if (rawValue < 0 || rawValue > 5) return std::nullopt;
    return static_cast<FocusTransitionPhase>(rawValue);
}

struct FocusTransitionTarget {
    std::optional<std::int32_t> pid{};
    std::optional<Uuid> trackingID{};
    // "unresolved", "pid:<decimal>", a bundle identifier or a caller's tag.
    std::string descriptor = "unresolved";

    // No process, no tracking id, "unresolved".
    static FocusTransitionTarget unresolved() { return {}; }
    // The process alone: "pid:<decimal>", or unresolved without one.
    static FocusTransitionTarget process(std::optional<std::int32_t> pid) {
        if (!pid) return unresolved();
        return {pid, std::nullopt, "pid:" + std::to_string(*pid)};
    }

    friend bool operator==(const FocusTransitionTarget&, const FocusTransitionTarget&) = default;
};

struct FocusTransitionSnapshot {
    FocusTransitionID id{};
    FocusTransitionCause cause = FocusTransitionCause::workAreaSelection;
    // Native Space keys; absent when no Space was known.
    std::optional<std::string> sourceDescriptor{};
    std::optional<std::string> destinationDescriptor{};
    FocusTransitionTarget target{};
    FocusTransitionPhase phase = FocusTransitionPhase::requested;

    friend bool operator==(const FocusTransitionSnapshot&, const FocusTransitionSnapshot&) = default;
};

}  // namespace corvane
