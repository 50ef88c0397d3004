#pragma once

// Ends every automatic transaction: one decision in the decision journal
// and one entry in the workspace trace store, carrying what the transaction
// saw, planned, committed and wrote, so that the diagnostics can show it and
// the trace replay can plan it again. Must not run on the model queue: it
// takes the model signature there synchronously.

#include <functional>
#include <optional>
#include <string>

#include "CorvaneCore/enrollment/ModelAutomaticTransactions.hpp"
#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvanePlatform/Bytes.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class WorkspaceTraceStore;

class AutomaticDecisionRecorder {
public:
    struct Collaborators {
        ModelAutomaticTransactions& coordinator;
        const AutomaticGeometryAuthority& geometryGate;
        const ModelSpaceOwnership& ownership;
        const Clock& clock;
        // The key of the selected Space of a fresh Space snapshot.
        std::function<std::optional<std::string>()> selectedSpaceDescriptor;
        // The model signature of the active Desktop, taken on the model queue.
        std::function<std::string()> modelSignature;
    };

    explicit AutomaticDecisionRecorder(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

    void record(const WorkspaceEvent& event, const std::string& outcome, const std::optional<std::string>& reason,
                const std::optional<std::string>& proposedMutation, const std::optional<std::string>& modelBefore) const;

    // Every recorded transaction planned again and compared with what was
    // recorded, as a pretty-printed JSON array with sorted keys.
    static Bytes traceReplayData(const WorkspaceTraceStore& traceStore);

private:
    Collaborators collaborators_;
};

}  // namespace corvane
