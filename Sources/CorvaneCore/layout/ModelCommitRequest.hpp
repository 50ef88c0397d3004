#pragma once

// What a model commit is checked against, besides its own closures.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/layout/WindowClosureExplicitIntentAuthority.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"

namespace corvane {

struct ModelCommitRequest {
    // The native Space id of the Desktop whose model is committed.
    std::string profileID;
    // Every Desktop the commit touches.
    std::set<std::string> affectedProfileIDs;
    // The Desktop's revision captured before the mutation.
    WorkspaceProfileRevision sourceProfileRevision{};
    // The explicit capability's generation, or the automatic lease's.
    std::uint64_t operationGeneration = 0;
    std::uint64_t expectedKnownIntentRevision = 0;
    // Present for explicit operations.
    std::optional<WindowClosureExplicitIntentAuthority> explicitIntentAuthority{};
    // Windows the commit retires.
    std::vector<NativeWindowIdentity> retirementNativeIdentities{};

    // The commit of an explicit operation under its closure intent; it
    // retires no window.
    static ModelCommitRequest explicitOperation(std::string profileID, std::set<std::string> affectedProfileIDs,
                                                const WorkspaceProfileRevision& sourceProfileRevision, std::uint64_t operationGeneration,
                                                const WindowClosureExplicitIntentAuthority& intent) {
        return {.profileID = std::move(profileID),
                .affectedProfileIDs = std::move(affectedProfileIDs),
                .sourceProfileRevision = sourceProfileRevision,
                .operationGeneration = operationGeneration,
                .expectedKnownIntentRevision = intent.knownIntentRevision,
                .explicitIntentAuthority = intent,
                .retirementNativeIdentities = {}};
    }
};

}  // namespace corvane
