// Fast enrollment after admission: the proposal is committed under the
// closure focus arbiter's authority, the one frame is written while the
// Space-ownership lease is held (so a Space change waits for the write),
// the accepted focus is published, and the transaction recorded. When the
// frame cannot be written the model and the window's binding go back to
// what they were, and a window that verifiably refuses the frame is kept as
// an unassigned, frame-constrained window.

#include "CorvaneCore/desktops/LayoutManagerFastEnrollment.hpp"

#include "CorvaneCore/automatic/AutomaticModelQueries.hpp"
#include "CorvaneCore/automatic/FastEnrollmentWithheldTrace.hpp"
#include "CorvaneCore/desktops/ConfirmedFocusedEnrollmentTransaction.hpp"
#include "CorvaneCore/enrollment/AutomaticFocusedEnrollmentPublishing.hpp"
#include "CorvaneCore/enrollment/ModelAutomaticTransactions.hpp"
#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/layout/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/layout/WorkspaceAutomaticCommitOperation.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/workspace/AutomaticEffectExecutor.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// Serves both as the source given to the focus publication and as the cause in the trace written
// when that publication is withheld.
constexpr const char* kConfirmedEnrollmentSource = "automatic-confirmed-focused-enrollment";

// Both halves must be empty: a work area without a window, or the reverse, still counts as
// accepted focus. Commit and rollback read it after normalising, so it describes the state they
// leave behind.
bool confirmedEnrollmentAcceptedFocusIsClear(const DesktopProfile& profile) {
    return !profile.focusedWorkAreaID().has_value() && !profile.focusedWindowTrackingID().has_value();
}

// The write is the candidate's: same process, and the same window number or both none.
const AutomaticMutation::WriteFrame* confirmedEnrollmentCandidateWrite(const AutomaticMutation& mutation, const AutomaticWindowKey& key) {
    // get_if gives null for the other kinds of mutation, so those fall out here too. With a key of
    // pid 501 and window 42, a write for 501 without a window number yields null.
    const auto* write = std::get_if<AutomaticMutation::WriteFrame>(&mutation.value);
    return write && write->pid == key.pid && write->windowID == key.windowID ? write : nullptr;
}

}  // namespace

// Runs in a fixed order: commit, frame write, focus publication, record. Up to the commit, a
// failed check only withholds the attempt; after it, a failure has to go through the rollback,
// because the model has already changed.
std::optional<std::string> LayoutManagerFastEnrollment::commitConfirmedFocusedEnrollment(ConfirmedFocusedEnrollmentTransaction& t) {
    const auto withheld = [&](const std::string& reason) -> std::optional<std::string> {
        traceFastTransactionWithheld(collaborators_.log, t.activation, t.targetPID, reason);
        return std::nullopt;
    };
    auto& components = collaborators_.runtime->components();
    const WorkspaceStateStore& store = *components.workspaceStateStore;
    const AutomaticModelQueries queries(components.profileStore->spaceProvider(), *collaborators_.managementStore, *components.profileStore);
    const auto profile = t.profile;
    // Takes a fresh snapshot on each call, so the same lambda can be asked again at every stage.
    // One active explicit operation, or a generation other than the leased one, is enough to make
    // it false.
    const auto arbiterCurrent = [this, &t] {
        const auto state = collaborators_.operations.stateSnapshot();
        return !state.isShuttingDown && state.activeExplicitOperations.empty() && state.generation == t.operationLease.generation;
    };
    const auto identityBoundary = [this, &t] {
        return confirmedEnrollmentIdentityBoundaryIsCurrentUnlocked(t.activation, t.candidate, t.targetPID);
    };
    // Holds only before the commit, which may itself move the revision. That is why the checks
    // around the frame write and the publication leave it out.
    const auto revisionUnchanged = [profile, source = t.sourceRevision] { return profile->revision() == source; };

    // The commit.
    if (!revisionUnchanged() || !arbiterCurrent() || !identityBoundary()) return withheld("closureCommitArbitration");
    // The four callables are two checks, the change and its undo. The second check omits the
    // identity boundary and asks only about the revision and the arbiter.
    const WorkspaceAutomaticCommitOperation<std::vector<AutomaticMutation>> commit(
        [&] { return revisionUnchanged() && arbiterCurrent() && identityBoundary(); },
        [&] { return revisionUnchanged() && arbiterCurrent(); },
        [&] {
            auto committed = store.commit(t.proposal, profile, {{t.candidate.key, t.target}}, {}, {}, true, false);
            const auto baseline = collaborators_.focusModel.normalizeAutomaticFocusForAtomicPublication(*profile);
            // Braced initialisers are evaluated left to right and the baseline is computed
            // beforehand, so the revision reported here includes whatever normalising the focus
            // did to the profile.
            return WorkspaceAutomaticCommitResult<std::vector<AutomaticMutation>>{std::move(committed), profile->revision(), baseline,
                                                                                  confirmedEnrollmentAcceptedFocusIsClear(*profile)};
        },
        [&] {
            // The contents go back first and the revision last, so a revision change made by the
            // restore does not remain.
            store.restore(t.snapshot, *profile);
            profile->restoreUnpublishedRevision(t.sourceRevision);
        });
    const ModelCommitRequest request{
        .profileID = profile->nativeSpaceID(),
        .affectedProfileIDs = {profile->nativeSpaceID()},
        .sourceProfileRevision = t.sourceRevision,
        .operationGeneration = t.operationLease.generation,
        .expectedKnownIntentRevision = t.expectedKnownIntentRevision,
        .explicitIntentAuthority = std::nullopt,
        .retirementNativeIdentities = {},
    };
    // An empty result means no effect lease was granted, so the attempt ends as withheld without
    // entering the rollback, which needs that lease.
    auto committed = collaborators_.commitArbitration.commitMutationIfAuthorized(request, commit);
    if (!committed) return withheld("closureCommitArbitration");
    // Kept on the transaction because the rollback reads both: it dereferences the lease and
    // records the mutations if the commit has to stand.
    t.committedMutations = committed->value;
    t.effectLease = committed->effectLease;

    // The frame effect, under the Space-ownership lock from the lease check to the last write.
    const auto effectLease = *t.effectLease;
    const auto managementPaused = [&] {
        return collaborators_.runtime->isShuttingDown() || collaborators_.managementState->isUserPaused() ||
               collaborators_.managementState->hasSafetyPause() || !queries.automaticDesktopManagementLeaseIsCurrent(t.managementLease, false);
    };
    // Handed to the executor as a callable, not a value, so the leases and the window's identity
    // can be checked again while effects run.
    const auto leasesCurrent = [&] {
        return collaborators_.geometryGate.isCurrent(t.geometryLease) && arbiterCurrent() &&
               collaborators_.commitArbitration.isCurrent(effectLease, t.operationLease.generation) && identityBoundary();
    };
    // Mutations that are not the candidate's frame write are passed over without an error, so this
    // writer touches one window only.
    const auto writeCandidateFrame = [&](const AutomaticMutation& mutation) {
        const auto* write = confirmedEnrollmentCandidateWrite(mutation, t.candidate.key);
        if (!write) return;
        // A candidate may carry no window object. The window focused now then stands in, and has
        // to pass the same process, binding and boundary checks below.
        std::shared_ptr<ManagedWindow> window = t.candidate.window ? t.candidate.window : collaborators_.accessibility.focusedWindow();
        const auto binding = window ? window->cgBinding() : std::nullopt;
        // A write for window 42 needs a binding to 42. A write without a number needs a window
        // without a binding, so a window bound to 42 is refused there.
        const bool bindingAgrees = write->windowID ? binding && binding->windowID == *write->windowID : !binding.has_value();
        // Checked directly before the write, since focus or Space may have moved since the commit.
        // The null test comes first because the later operands dereference the window.
        if (!window || window->pid() != t.targetPID || !bindingAgrees ||
            !confirmedEnrollmentPreWriteBoundaryIsCurrentUnlocked(t.activation, t.candidate, t.targetPID)) {
            // Throwing, instead of returning as for a foreign mutation, marks the effect as
            // failed, so that the catch below can undo the commit.
            throw DesktopProfileError::activeSpaceChangedDuringObservation();
        }
        collaborators_.frameEffects.execute(window, write->frame, WindowFrameEffectContext::automatic(t.event.id));
    };
    const auto& executor = collaborators_.operationControllers.automatic->effectExecutor();
    try {
        const bool ran = collaborators_.spaceOwnership->withCurrentLease(t.spaceLease, t.descriptor, [&] {
            executor.executeEffects(t.committedMutations, t.event.id, t.descriptor, t.spaceLease, t.geometryLease, leasesCurrent, managementPaused,
                                    t.observation.visibleDisplayFrame, 0, t.effects, writeCandidateFrame);
        });
        // A lease that could not be held throws nothing by itself. Turning the false result into a
        // failure sends it through the same rollback as a failed write.
        if (!ran) throw AutomaticEffectExecutor::Failure(AutomaticEffectExecutor::ExecutionError::leaseChanged);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The rollback comes before the interruption test, so the model is put back even when the
        // runtime is being interrupted. An interruption the rollback would have absorbed is still
        // rethrown afterwards.
        auto rolledBack = rollBackConfirmedFocusedEnrollment(t, failure);
        rethrowIfRuntimeInterruption(failure);
        return rolledBack;
    }

    // Success: the accepted focus, after the Space-ownership lock is released.
    if (identityBoundary()) {
        const auto publisher = model_.restrictedCandidateFocusedEnrollment();
        // Now that the lock is released, the Space lease has to be checked explicitly here, beside
        // the other leases and the pause states.
        const auto authority = [&] {
            return arbiterCurrent() && collaborators_.commitArbitration.isCurrent(effectLease, t.operationLease.generation) &&
                   collaborators_.geometryGate.isCurrent(t.geometryLease) && collaborators_.spaceOwnership->isCurrent(t.spaceLease, t.descriptor) &&
                   queries.automaticDesktopManagementLeaseIsCurrent(t.managementLease, false) && !collaborators_.runtime->isShuttingDown() &&
                   !collaborators_.managementState->isUserPaused() && !collaborators_.managementState->hasSafetyPause();
        };
        if (publisher) {
            publisher->publishAutomaticFocusedEnrollmentBaselineIfCurrent(t.candidate.trackingID, t.candidate.destinationWorkAreaID, profile, t.event.id,
                                                                          kConfirmedEnrollmentSource, model_.currentSnapshots(), t.operationLease.generation,
                                                                          authority);
        }
    } else {
        collaborators_.log.trace("model.focus.baseline-withheld", TraceTransactionID(t.event.id),
                                 {{"cause", kConfirmedEnrollmentSource},
                                  {"reason", "post-effect-native-boundary-changed"},
                                  {"trackingID", t.candidate.trackingID.uuidString()},
                                  {"workArea", std::to_string(t.candidate.destinationWorkAreaID)}},
                                 collaborators_.log.desktop());
    }
    collaborators_.operationControllers.automatic->record({t.event.id, t.observation, std::nullopt, t.proposal, t.committedMutations, t.effects});
    // Reached only when the enrollment stands; the rollback path returns or throws earlier and
    // does not clear the intent here.
    model_.enrollmentController().clearIntent(t.candidate.key);
    return "Fast-enrolled one focused window on Desktop " + std::to_string(profile->id()) + ".";
}

// Returns no message on any path: it either absorbs the failure or rethrows it. It must run only
// after a granted commit, since it dereferences the effect lease.
std::optional<std::string> LayoutManagerFastEnrollment::rollBackConfirmedFocusedEnrollment(ConfirmedFocusedEnrollmentTransaction& t,
                                                                                         const std::exception_ptr& failure) {
    const WorkspaceStateStore& store = *collaborators_.runtime->components().workspaceStateStore;
    const auto profile = t.profile;
    // Read on entry, not taken from the source revision, which the commit may have left behind. If
    // the profile moves on from this value, the check below fails.
    const WorkspaceProfileRevision postCommit = profile->revision();
    // The first check always passes: the commit demanded the identity boundary, but a window that
    // has just failed may no longer meet it and must still be rolled back.
    const WorkspaceAutomaticCommitOperation<std::monostate> rollback(
        [] { return true; }, [profile, postCommit] { return profile->revision() == postCommit; },
        [&] {
            // Unlike the commit's own undo, this does not reset the revision to the source; the
            // result reports the revision reached after restoring and normalising.
            store.restore(t.snapshot, *profile);
            const auto baseline = collaborators_.focusModel.normalizeAutomaticFocusForAtomicPublication(*profile);
            return WorkspaceAutomaticCommitResult<std::monostate>{{}, profile->revision(), baseline, confirmedEnrollmentAcceptedFocusIsClear(*profile)};
        },
        [] {});
    const bool rolledBack = collaborators_.commitArbitration.rollbackCoordinatedMutationIfAuthorized(*t.effectLease, t.operationLease.generation, rollback);
    if (!rolledBack) {
        // A newer owner authorises nothing of ours: the committed model stays.
        collaborators_.operationControllers.automatic->record({t.event.id, t.observation, std::nullopt, t.proposal, t.committedMutations, t.effects});
        // The original failure is not rethrown here; of such failures, the caller passes on only a
        // runtime interruption.
        return std::nullopt;
    }
    // Done only once the model is rolled back. Where the commit stands, the binding made for it
    // stays as well.
    t.target->restoreIdentityEvidence(t.savedBinding, t.savedIdentityMismatch);
    // The mutation list is empty because no committed change remains, while the proposal and the
    // effects attempted are still recorded.
    collaborators_.operationControllers.automatic->record({t.event.id, t.observation, std::nullopt, t.proposal, {}, t.effects});
    // The constraint is finalised only if the failure was first recorded as a frame rejection.
    // When either step answers false, the failure goes on to the caller.
    if (model_.recordAutomaticFrameRejection(t.target, failure, true) &&
        model_.finalizeAutomaticEnrollmentFrameConstraint(t.target, t.candidate.targetFrame, profile, t.operationLease, t.expectedKnownIntentRevision)) {
        return std::nullopt;
    }
    std::rethrow_exception(failure);
}

}  // namespace corvane
