#pragma once

// Proves the destination a test sets for any context and answers the
// destination's currency a test sets; records the process identities asked
// about.

#include <vector>

#include "CorvaneCore/launch/LaunchArbiter.hpp"

namespace corvane::testing {

class FakeLaunchArbiter final : public LaunchArbiter {
public:
    std::optional<WorkAreaLaunchDestination> provenDestination(const WorkAreaLaunchEventContext&,
                                                               const std::optional<ProcessInstanceIdentity>& processIdentity, double now,
                                                               double maximumSessionAge) override {
        questions.push_back({processIdentity, now, maximumSessionAge});
        return destination;
    }
    bool workAreaLaunchDestinationIsCurrent(const WorkAreaLaunchDestination&, const DesktopProfile&, const NativeSpaceInfo&) const override {
        return destinationIsCurrent;
    }

    struct Question {
        std::optional<ProcessInstanceIdentity> processIdentity;
        double now = 0;
        double maximumSessionAge = 0;
    };
    std::optional<WorkAreaLaunchDestination> destination;
    bool destinationIsCurrent = true;
    std::vector<Question> questions;
};

}  // namespace corvane::testing
