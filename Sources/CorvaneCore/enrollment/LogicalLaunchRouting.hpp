#pragma once

// How a window of a launch that is still waiting to be routed is handled: the
// non-activating source's destination when there is one; a short wait while
// the launch session is younger than the binding window, so the window can
// bind to its launch first; else enrollment by the intent.

#include <optional>
#include <variant>

#include "CorvaneCore/layout/WorkAreaLaunchDestination.hpp"

namespace corvane {

struct LogicalLaunchRouting {
    struct Destination {
        WorkAreaLaunchDestination destination;
    };
    struct AwaitBinding {};
    struct EnrollByIntent {};
    using Decision = std::variant<Destination, AwaitBinding, EnrollByIntent>;

    static Decision decide(const std::optional<WorkAreaLaunchDestination>& nonactivatingSource, const std::optional<double>& sessionAge,
                           double bindingWindow) {
        if (nonactivatingSource) return Destination{*nonactivatingSource};
        if (sessionAge && *sessionAge >= 0 && *sessionAge < bindingWindow) return AwaitBinding{};
        return EnrollByIntent{};
    }
};

}  // namespace corvane
