#pragma once

// What the window model asks of the automatic transactions it runs under:
// one serialized update, the running transaction's context (its event, its
// captured rows and window observation), the capture it takes with, and the
// records every transaction leaves (its details, decision journal and
// trace). The engine's facets hold this; the automatic coordinator answers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/AutomaticWindowObservation.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/workspace/AutomaticTransactionDetails.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"

namespace corvane {

class AutomaticDecisionJournal;
class AutomaticObservationCapturing;
class AutomaticWorkspaceModelAdapter;
class WorkspaceOperationCoordinator;
class WorkspaceTraceStore;
struct AutomaticEffectExecutor;

class ModelAutomaticTransactions {
public:
    // What the running transaction observed; all absent between transactions.
    struct TransactionContext {
        std::optional<std::uint64_t> eventID{};
        std::optional<std::vector<DebugWindowSnapshot>> snapshots{};
        std::optional<AutomaticWindowObservation> windowObservation{};
    };

    virtual ~ModelAutomaticTransactions() = default;

    // One full automatic transaction for `event`: the committed update's
    // message, none when it withheld, or the planned update's or the
    // capture's error thrown.
    virtual std::optional<std::string> performAutomaticUpdate(const WorkspaceEvent& event, AutomaticWorkspaceModelAdapter& model,
                                                              const std::optional<std::string>& ignoringSafetyPauseSource = std::nullopt,
                                                              const std::optional<DesktopManagementLease>& desktopResumeLease = std::nullopt) = 0;

    virtual void record(AutomaticTransactionDetails details) = 0;
    // The newest recorded details, shared: they never change once recorded.
    virtual std::shared_ptr<const AutomaticTransactionDetails> details() const = 0;
    virtual TransactionContext context() const = 0;
    // The running transaction's event and window observation.
    virtual std::optional<std::uint64_t> contextEventID() const = 0;
    virtual std::optional<AutomaticWindowObservation> currentWindowObservation() const = 0;
    // The running transaction's captured rows as trace observation windows.
    virtual std::vector<WorkspaceObservation::Window> contextObservationWindows() const = 0;
    // The running transaction's first captured rows, joined; none without rows.
    virtual std::optional<std::string> candidateSignature() const = 0;

    virtual AutomaticDecisionJournal& decisionJournal() = 0;
    virtual WorkspaceTraceStore& traceStore() = 0;
    virtual const AutomaticEffectExecutor& effectExecutor() const = 0;
    virtual WorkspaceOperationCoordinator& operations() const = 0;
    // What the transactions capture with.
    virtual const std::shared_ptr<AutomaticObservationCapturing>& observationFactory() const = 0;
};

}  // namespace corvane
