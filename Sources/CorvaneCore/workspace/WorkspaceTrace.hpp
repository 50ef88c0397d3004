#pragma once

// The recorded automatic updates: three lists of equal length whose entries
// at one index belong to the same update.

#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/workspace/AutomaticProposalAssemblyContext.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"

namespace corvane {

struct WorkspaceTrace {
    std::vector<WorkspaceObservation> observations{};
    std::vector<AutomaticUpdateProposal> proposals{};
    // Absent for updates that had no planner inputs.
    std::vector<std::optional<AutomaticProposalAssemblyContext>> assemblyContexts{};

    // An absent context is written as null.
    nlohmann::json toJSON() const;
    // A document without "assemblyContexts" reads as one absent context per
    // observation.
    static WorkspaceTrace fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane
