#pragma once

// What an arbitrated model commit was checked for, kept for the trace of a
// refusal or of a rejected publication. Every group is evaluated, so the
// trace of a refusal tells all that failed.

#include <cstddef>

#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"

namespace corvane {

// The checks before the commit runs, under the arbiter's lock.
struct ModelCommitArbitrationChecks {
    bool hasNoActiveOwners = false;
    bool retirementIsAvailable = false;
    bool modelAuthorityIsCurrent = false;
    bool knownIntentIsCurrent = false;
    bool explicitIntentIsCurrent = false;
    bool isShuttingDown = false;
    std::size_t affectedProfileCount = 0;

    bool authorizes() const {
        return !isShuttingDown && retirementIsAvailable && hasNoActiveOwners && affectedProfileCount > 0 && modelAuthorityIsCurrent &&
               knownIntentIsCurrent && explicitIntentIsCurrent;
    }
};

// The checks of the accepted focus the commit publishes.
struct ModelCommitPublicationChecks {
    bool acceptedFocusIsClear = false;
    bool baselinePresent = false;
    bool baselineIsValid = false;
    bool revisionIsValid = false;
    WorkspaceProfileRevision postCommitRevision{};
    WorkspaceProfileRevision sourceRevision{};

    bool accepts() const { return baselineIsValid && revisionIsValid; }
};

}  // namespace corvane
