#pragma once

// A claim on the window of an application activated from outside onto a
// Desktop the system switched to: until its deadline, the one suitable
// window of that application on that Desktop is raised and focused as soon
// as it is on screen, unless something else happens first. `decide` is the
// pure rule a look at the world is judged by.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

struct ExternalActivationWindowClaim {
    // One look at the world for a claim.
    struct Observation {
        double now = 0;
        std::uint64_t inputRevision = 0;
        // The selected Space's key, none when no Space is known.
        std::optional<std::string> activeNativeSpaceID{};
        bool isPaused = false;
        // None before the first transition was issued.
        std::optional<FocusTransitionID> lastTransitionID{};
        bool transitionInProgress = false;
        std::optional<std::int32_t> frontmostPID{};
        // The candidate windows' numbers, front to back.
        std::vector<std::int64_t> targetWindowIDs{};

        friend bool operator==(const Observation&, const Observation&) = default;
    };

    struct Decision {
        struct Cancel {
            std::string cause;
            friend bool operator==(const Cancel&, const Cancel&) = default;
        };
        struct Raise {
            std::int64_t windowID = 0;
            friend bool operator==(const Raise&, const Raise&) = default;
        };
        struct Wait {
            friend bool operator==(const Wait&, const Wait&) = default;
        };

        std::variant<Cancel, Raise, Wait> value;

        static Decision cancel(std::string cause) { return {Cancel{std::move(cause)}}; }
        static Decision raise(std::int64_t windowID) { return {Raise{windowID}}; }
        static Decision wait() { return {Wait{}}; }

        friend bool operator==(const Decision&, const Decision&) = default;
    };

    // The activated application's process and bundle (may be empty).
    std::int32_t pid = 0;
    std::string bundleIdentifier{};
    // The visited Desktop's Space.
    NativeSpaceInfo space{};
    // The visit's focus transition.
    FocusTransitionID visitTransactionID{};
    std::uint64_t inputRevision = 0;
    // Registration time plus 3 s.
    double deadline = 0;

    // First match wins: a pause, the user's input, another Desktop, a newer
    // focus transition, the deadline; then wait while a transition runs or
    // no window is there; two windows are ambiguous; an application already
    // in front needs no raise; else the one window is raised.
    Decision decide(const Observation& observation) const;

    friend bool operator==(const ExternalActivationWindowClaim&, const ExternalActivationWindowClaim&) = default;
};

}  // namespace corvane
