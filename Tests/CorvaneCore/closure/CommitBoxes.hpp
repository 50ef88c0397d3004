/*
 * Builds commit operations and a matching request for handing to the coordinator without a real
 * layout change. The closures add to a CommitCounts owned by the test, which shows whether a
 * commit was validated, run or rolled back.
 */
#pragma once

// Commit boxes for the coordinator's tests: each reports a fixed result and
// counts how often its closures ran.

#include <optional>
#include <set>
#include <string>
#include <variant>

#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WorkspaceAutomaticCommitOperation.hpp"
#include "CorvaneCore/layout/WorkspaceClosureSensitiveCommitOperation.hpp"

namespace corvane::testing {

// The closures hold a reference to this, so it has to outlive each operation built with it.
struct CommitCounts {
    int lockedValidations = 0;
    int operations = 0;
    int rollbacks = 0;
};

// A commit that leaves that baseline (none: the Desktop's focus cleared) at
// that revision.
inline WorkspaceAutomaticCommitOperation<std::monostate> automaticCommit(CommitCounts& counts, const WorkspaceProfileRevision& postRevision,
                                                                         std::optional<WindowClosureFocusBaselineSnapshot> baseline) {
    // Derived from the baseline so that the two cannot disagree: without a baseline the result
    // asks for the focus to be cleared, with one it does not.
    const bool clear = !baseline.has_value();
    // The first closure agrees without being counted; lockedValidations counts the second one
    // alone.
    return WorkspaceAutomaticCommitOperation<std::monostate>(
        [] { return true; },
        [&counts] {
            ++counts.lockedValidations;
            return true;
        },
        [&counts, postRevision, baseline, clear] {
            ++counts.operations;
            return WorkspaceAutomaticCommitResult<std::monostate>{{}, postRevision, baseline, clear};
        },
        [&counts] { ++counts.rollbacks; });
}

inline ModelCommitRequest automaticRequest(const std::string& profileID, std::set<std::string> affected, const WorkspaceProfileRevision& source,
                                           std::uint64_t knownIntentRevision = 0, std::vector<NativeWindowIdentity> retiring = {}) {
    // The source revision and the known intent revision are what the caller expects to be current.
    // The operation generation is fixed at 4, so a test that needs another has to set it on the
    // returned request.
    return {.profileID = profileID,
            .affectedProfileIDs = std::move(affected),
            .sourceProfileRevision = source,
            .operationGeneration = 4,
            .expectedKnownIntentRevision = knownIntentRevision,
            .explicitIntentAuthority = std::nullopt,
            .retirementNativeIdentities = std::move(retiring)};
}

// Takes three closures, with no uncounted check ahead of them, and has no separate flag for
// clearing: an empty baseline is passed on as it is.
inline WorkspaceClosureSensitiveCommitOperation focusCommit(CommitCounts& counts, const WorkspaceProfileRevision& postRevision,
                                                            std::optional<WindowClosureFocusBaselineSnapshot> baseline) {
    return WorkspaceClosureSensitiveCommitOperation{
        [&counts] {
            ++counts.lockedValidations;
            return true;
        },
        [&counts, postRevision, baseline] {
            ++counts.operations;
            return WorkspaceClosureSensitiveCommitResult{true, baseline, postRevision};
        },
        [&counts] { ++counts.rollbacks; }};
}

}  // namespace corvane::testing
