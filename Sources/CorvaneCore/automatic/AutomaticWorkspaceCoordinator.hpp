#pragma once

// Serialises and supervises every automatic change to the workspace model.
// One transaction at a time holds the automatic transaction lock: it is
// admitted (management available, no focus transition, no explicit
// operation), captures the active Desktop, re-checks that no explicit
// operation intervened, hands the capture to the model's planned update and
// records one decision: "committed", "withheld" with a reason, or "failed"
// with the error's description. A refusal is not an error.
//
// Explicit operations never wait for the transaction lock; they win by
// moving the operation coordinator's generation, which the transaction
// re-checks after its capture and when it explains a withheld plan. The lock
// is held across the capture and the synchronous model-queue work, so an
// automatic transaction must never be started on the model queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/autotile/AutoTileAttemptTransactions.hpp"
#include "CorvaneCore/autotile/AutomaticWorkspaceModelAdapter.hpp"
#include "CorvaneCore/autotile/SpaceTransferDiscoveryCaptureResult.hpp"
#include "CorvaneCore/enrollment/AutomaticWorkspaceCapture.hpp"
#include "CorvaneCore/enrollment/ModelAutomaticTransactions.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateExecutionResult.hpp"
#include "CorvaneCore/enrollment/WindowCandidateHint.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/workspace/AutomaticDecisionJournal.hpp"
#include "CorvaneCore/workspace/AutomaticEffectExecutor.hpp"
#include "CorvaneCore/workspace/AutomaticTransactionDetails.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceTraceStore.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AutomaticWorkspaceCoordinator : public ModelAutomaticTransactions, public AutoTileAttemptTransactions {
public:
    static constexpr const char* kTransactionLockName = "corvane.automatic-transaction";
    static constexpr std::size_t kCandidateSignatureLimit = 16;

    struct Collaborators {
        Runtime& runtime;
        const AppLog& log;
        std::shared_ptr<WorkspaceOperationCoordinator> operations;
        std::shared_ptr<AutomaticObservationCapturing> observationFactory;
        // On only when both candidate-scoped capture and canonical identity
        // are switched on.
        bool candidateScopedCaptureEnabled = false;
    };

    explicit AutomaticWorkspaceCoordinator(Collaborators collaborators);
    // Virtual so that tests of its callers can script the outcome.
    ~AutomaticWorkspaceCoordinator() override = default;

    // One full automatic transaction for `event`: the committed update's
    // message, none when it withheld, or the planned update's or the
    // capture's error thrown.
    std::optional<std::string> performAutomaticUpdate(const WorkspaceEvent& event, AutomaticWorkspaceModelAdapter& model,
                                                      const std::optional<std::string>& ignoringSafetyPauseSource = std::nullopt,
                                                      const std::optional<DesktopManagementLease>& desktopResumeLease = std::nullopt) override;

    // One event-driven enrollment attempt of the hinted candidate window,
    // under the transaction lock; throws only a model or capture error.
    RestrictedCandidateExecutionResult performRestrictedWindowCandidate(const WorkspaceEvent& event, const WindowCandidateHint& hint,
                                                                        AutomaticWorkspaceModelAdapter& model,
                                                                        const ClaimExactWindow& claimExactWindow) override;

    // Space-transfer discovery: one broad capture compared with the models
    // of the shown Desktops, for an attempt armed at the given generations;
    // throws only a capture error.
    SpaceTransferDiscoveryCaptureResult performSpaceTransferDiscovery(const WorkspaceEvent& event, std::uint64_t expectedSpaceGeneration,
                                                                      std::uint64_t expectedOperationGeneration,
                                                                      AutomaticWorkspaceModelAdapter& model) override;

    // Fast enrollment: the focused window of a just-activated application,
    // once its candidate is confirmed stable. The message of the commit,
    // none when withheld, or the model's error thrown.
    std::optional<std::string> performConfirmedFocusedEnrollment(const AutomaticActivationToken& activation, std::int32_t targetPID,
                                                                 const WorkspaceEvent& event, AutomaticWorkspaceModelAdapter& model) override;

    bool isCurrent(const AutomaticWorkspaceOperationLease& lease) const { return operations_->isCurrent(lease); }
    bool isCurrent(const ExplicitWorkspaceOperationAuthority& authority) const { return operations_->isCurrent(authority); }

    void record(AutomaticTransactionDetails details) override;
    // The newest recorded details, shared: they never change once recorded.
    std::shared_ptr<const AutomaticTransactionDetails> details() const override { return details_.snapshot(); }
    std::optional<AutomaticCaptureDiagnostics> latestCaptureDiagnostics() const { return latestCaptureDiagnostics_.snapshot(); }
    TransactionContext context() const override { return context_.snapshot(); }
    // Parts of the running transaction's context, each read without copying
    // its captured rows: the event, and the window observation for model
    // code inside it.
    std::optional<std::uint64_t> contextEventID() const override;
    std::optional<AutomaticWindowObservation> currentWindowObservation() const override;
    // The running transaction's captured rows as the windows of a trace
    // observation (no identities); none without rows.
    std::vector<WorkspaceObservation::Window> contextObservationWindows() const override;
    static std::vector<WorkspaceObservation::Window> observationWindows(const std::optional<std::vector<DebugWindowSnapshot>>& snapshots);
    // "pid:P/window:W" of at most the first 16 rows the running transaction
    // captured, joined with ","; none without rows.
    std::optional<std::string> candidateSignature() const override;

    AutomaticDecisionJournal& decisionJournal() override { return decisionJournal_; }
    WorkspaceTraceStore& traceStore() override { return traceStore_; }
    const AutomaticEffectExecutor& effectExecutor() const override { return effectExecutor_; }
    bool candidateScopedCaptureEnabled() const { return candidateScopedCaptureEnabled_; }
    WorkspaceOperationCoordinator& operations() const override { return *operations_; }
    // Held by every automatic transaction; an exclusive explicit operation takes it too.
    Mutex& transactionLock() const { return *transactionLock_; }
    // What the transactions capture with; the event-driven enrollment's
    // confirmation captures with it too.
    const std::shared_ptr<AutomaticObservationCapturing>& observationFactory() const override { return observationFactory_; }

    // Published by every kind of automatic transaction right after its capture.
    void recordCaptureDiagnostics(const AutomaticCaptureDiagnostics& diagnostics);

private:
    std::optional<std::string> performSerializedUpdate(const WorkspaceEvent& event, AutomaticWorkspaceModelAdapter& model,
                                                       std::uint64_t expectedKnownIntentRevision,
                                                       const std::optional<std::string>& ignoringSafetyPauseSource,
                                                       const std::optional<DesktopManagementLease>& desktopResumeLease);
    std::optional<std::string> recordSupersededObservation(const WorkspaceEvent& event, AutomaticWorkspaceModelAdapter& model,
                                                           const AutomaticWorkspaceCapture& capture);
    std::string withheldAfterPlanningReason(const WorkspaceEvent& event, AutomaticWorkspaceModelAdapter& model,
                                            const AutomaticWorkspaceOperationLease& lease) const;
    void recordWithheld(const WorkspaceEvent& event, AutomaticWorkspaceModelAdapter& model, const std::string& reason) const;
    void clearContext();
    // The error of the first effect that failed or never ran, when there is one.
    static std::optional<std::string> failedEffectText(const AutomaticTransactionDetails& details);

    const AppLog& log_;
    std::shared_ptr<WorkspaceOperationCoordinator> operations_;
    std::shared_ptr<Mutex> transactionLock_;
    StateLocked<std::shared_ptr<const AutomaticTransactionDetails>> details_{nullptr, "automatic-transaction-details"};
    StateLocked<std::optional<AutomaticCaptureDiagnostics>> latestCaptureDiagnostics_{std::nullopt, "automatic-capture-diagnostics"};
    StateLocked<TransactionContext> context_{TransactionContext{}, "automatic-transaction-context"};
    AutomaticDecisionJournal decisionJournal_{AutomaticDecisionJournal::kDefaultCapacity};
    WorkspaceTraceStore traceStore_{WorkspaceTraceStore::kDefaultCapacity};
    std::shared_ptr<AutomaticObservationCapturing> observationFactory_;
    const bool candidateScopedCaptureEnabled_;
    const AutomaticEffectExecutor effectExecutor_{8};
};

}  // namespace corvane
