// After the commit: the guards every frame write passes, the write itself,
// what a failed write ends in once the model was rolled back, the success
// steps with the user's message, and the completion of retired windows.

#include <algorithm>
#include <utility>

#include "CorvaneCore/model/DriftRepairMessage.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/automatic/AutomaticModelQueries.hpp"
#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/enrollment/ModelAutomaticTransactions.hpp"
#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/automatic/LayerHiddenWindowOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/retirement/LayoutManagerWindowRetirement.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Given as the reason on the empty proposal that recoverFromEffectFailure records when a lease was
// lost.
constexpr const char* kEffectsSupersededReason = "explicit workspace operation superseded observation";

// Counts just these two placements for the user's message. PlaceInLayer is not among them,
// although frameRefusalAbsorbed does treat it as an enrollment.
bool effectsIsEnrollment(const AutomaticMutation& mutation) {
    return std::holds_alternative<AutomaticMutation::Place>(mutation.value) || std::holds_alternative<AutomaticMutation::PlaceTracked>(mutation.value);
}

}  // namespace

// Throws the stored exception again so it can be sorted by type. A result means the executor
// itself gave up, for instance over a changed lease; an empty one means some other exception, such
// as a refused frame write.
std::optional<AutomaticEffectExecutor::ExecutionError> PlannedAutomaticUpdate::executionError(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AutomaticEffectExecutor::Failure& error) {
        return error.error();
    } catch (...) {
        return std::nullopt;
    }
}

// Enrollments are counted in the proposal, repairs as the rest of what was committed. Five
// committed mutations with two enrollments read as 2 enrollments and 3 repairs. Without
// enrollments the wording comes from driftRepairMessage, and with nothing committed there is no
// message.
std::optional<std::string> PlannedAutomaticUpdate::committedMessage(const AutomaticUpdateProposal& proposal, const std::vector<AutomaticMutation>& committed,
                                                                    std::uint64_t eventID, std::int64_t desktopNumber) {
    if (committed.empty()) return std::nullopt;
    const auto enrollments = static_cast<std::int64_t>(std::ranges::count_if(proposal.mutations, effectsIsEnrollment));
    // The two numbers come from different lists, so the difference can fall below zero: one
    // committed against two proposed enrollments gives -1, shown as 0.
    const std::int64_t repairs = std::max<std::int64_t>(0, static_cast<std::int64_t>(committed.size()) - enrollments);
    if (enrollments == 0) return driftRepairMessage(repairs, desktopNumber);
    return "Committed automatic event " + std::to_string(eventID) + ": " + std::to_string(enrollments) + " enrollment(s), " + std::to_string(repairs) +
           " drift repair(s).";
}

// Handed to the effect executor as its lease check. It reads the active Space anew and needs the
// Space, geometry and effect leases to be set, since it dereferences all three. One lapsed lease
// is enough for a false result.
bool PlannedAutomaticUpdate::effectLeasesAreCurrent() const {
    auto& collaborators = model_.collaborators();
    auto& components = collaborators.runtime->components();
    const auto selected = components.profileStore->spaceProvider().activeSpaceInfo();
    // Without an active Space the key is empty, and the ownership check receives that instead of a
    // made-up key.
    const std::optional<std::string> key = selected ? std::optional(selected->key()) : std::nullopt;
    if (!collaborators.spaceOwnership->isCurrent(*spaceLease_, key)) return false;
    if (!collaborators.geometryGate.isCurrent(*geometryLease_)) return false;
    if (!collaborators.operations.isCurrent(request_.operationLease)) return false;
    if (!collaborators.commitArbitration.isCurrent(*effectLease_, request_.operationLease.generation)) return false;
    const AutomaticModelQueries queries(components.profileStore->spaceProvider(), *collaborators.managementStore, *components.profileStore);
    return queries.automaticDesktopManagementLeaseIsCurrent(request_.desktopManagementLease, request_.permitsPendingReconciliation);
}

bool PlannedAutomaticUpdate::managementIsUnavailable() const {
    // The management lease is offered as a resume lease only for a request that permits pending
    // reconciliation. Other requests are judged on availability alone, apart from the safety pause
    // source they ignore.
    const auto resumeLease = request_.permitsPendingReconciliation ? std::optional(request_.desktopManagementLease) : std::nullopt;
    const auto availability = model_.effectiveManagementAvailability(request_.ignoringSafetyPauseSource, resumeLease);
    return !availability.as<EffectiveManagementAvailability::Available>();
}

// Performs the one visible part of a mutation, its frame write. Other kinds leave both window and
// frame empty and fall through, their work having been done by the model commit.
void PlannedAutomaticUpdate::applyEffect(const AutomaticMutation& mutation) const {
    std::shared_ptr<ManagedWindow> window;
    std::optional<Rect> frame;
    if (const auto* write = std::get_if<AutomaticMutation::WriteFrame>(&mutation.value)) {
        // Writes by process and window ID look in the planned windows, while writes by tracking ID
        // look in the touched ones below. A new write kind needs its own lookup, and the same
        // split is repeated in frameRefusalAbsorbed.
        const auto found = plannedWindowsByKey_.find({write->pid, write->windowID});
        if (found != plannedWindowsByKey_.end()) window = found->second;
        frame = write->frame;
    } else if (const auto* tracked = std::get_if<AutomaticMutation::WriteTrackedFrame>(&mutation.value)) {
        const auto found = touchedWindowsByTrackingID_.find(tracked->trackingID);
        if (found != touchedWindowsByTrackingID_.end()) window = found->second;
        frame = tracked->frame;
    }
    // A write whose window is not in its map is skipped without an error.
    if (!window || !frame) return;
    model_.collaborators().frameEffects.execute(window, *frame, WindowFrameEffectContext::automatic(request_.event.id));
}

// The success path, reached after the effects ran or when the commit produced an empty list. It
// settles bookkeeping outside the profile, which is why it waits until a rollback is no longer
// possible.
std::optional<std::string> PlannedAutomaticUpdate::finishAfterEffects(const std::vector<AutomaticMutation>& committed) {
    const auto& profileID = profile_->nativeSpaceID();
    if (const auto& retirement = model_.collaborators().runtime->components().windowRetirementCoordinator) {
        for (const auto& [id, tombstone] : tombstonesToRestore_) {
            const auto placement = profile_->placementByTrackingID().find(id);
            // A tombstone is reported as restored only if the window now sits in the very work
            // area the tombstone names, in this profile. A window that ended up elsewhere leaves
            // its tombstone unreported.
            if (placement != profile_->placementByTrackingID().end() && placement->second == WindowPlacement::assigned(profileID, tombstone.workAreaID)) {
                retirement->tombstoneRestored(tombstone);
            }
        }
    }
    for (const auto& [key, workAreaID] : enrollmentDestinations_) {
        if (const auto window = plannedWindowsByKey_.find(key); window != plannedWindowsByKey_.end()) {
            model_.enrollment().removeAutomaticPlacementRecords(*window->second, profileID);
        }
        // The intent is cleared for each planned enrollment, even when its window is not in the
        // planned map and there are no placement records to remove.
        model_.enrollmentController().clearIntent(key);
    }
    showReleasedLayerHiddenWindows(committed);
    recordDetails(committed);
    if (!sourceProfileIDs_.empty()) traceRehome("ownership.rehome.committed", {{"destinationProfile", profileID}});
    return committedMessage(proposal_, committed, request_.event.id, profile_->id());
}

// Only the windows whose removal was committed have left management; a
// removal the retirement-only rule held back leaves its window to the layer.
void PlannedAutomaticUpdate::showReleasedLayerHiddenWindows(const std::vector<AutomaticMutation>& committed) const {
    Windows released;
    for (const auto& window : layerHiddenDetachments_) {
        // Matches by tracking ID against RemoveTracked alone. Removal from another profile during
        // a rehome is a different mutation and does not release a window from the layer.
        const bool removed = std::ranges::any_of(committed, [&](const AutomaticMutation& mutation) {
            const auto* removal = std::get_if<AutomaticMutation::RemoveTracked>(&mutation.value);
            return removal && removal->trackingID == window->trackingID();
        });
        if (removed) released.push_back(window);
    }
    model_.layerHiddenWindows().showReleasedLayerHiddenWindows(released, "released-by-window-rule");
}

// Called after an accepted rollback. If the operation or management lease is gone, the failure is
// put down to that and recorded as superseded; if both still hold, it is a real failure and is
// thrown on unless it was a frame refusal that can be absorbed.
std::optional<std::string> PlannedAutomaticUpdate::recoverFromEffectFailure(const std::vector<AutomaticMutation>& committed,
                                                                            const std::exception_ptr& failure) {
    auto& collaborators = model_.collaborators();
    auto& components = collaborators.runtime->components();
    const AutomaticModelQueries queries(components.profileStore->spaceProvider(), *collaborators.managementStore, *components.profileStore);
    // Both leases are read before branching, so the decision and the trace below rest on the same
    // answers.
    const bool operationCurrent = collaborators.operations.isCurrent(request_.operationLease);
    const bool managementCurrent = queries.automaticDesktopManagementLeaseIsCurrent(request_.desktopManagementLease, request_.permitsPendingReconciliation);
    if (operationCurrent && managementCurrent) {
        recordDetails(committed);
        // The order matters: frameRefusalAbsorbed changes the model, and short-circuiting keeps it
        // from running for a reconciliation request or an executor failure. Those two are thrown
        // on directly.
        if (request_.permitsPendingReconciliation || executionError(failure) || !frameRefusalAbsorbed(failure)) std::rethrow_exception(failure);
        return std::nullopt;
    }
    if (!managementCurrent) {
        collaborators.log.trace("desktop-management.automatic-effect-aborted", {}, {{"eventID", std::to_string(request_.event.id)}});
    }
    // Records an empty proposal with no committed mutations, as the rollback has taken them back,
    // while effects_ still tells what was attempted. context_ is moved from here, so it must not
    // be read afterwards.
    model_.collaborators().operationControllers.automatic->record(
        {request_.event.id, observation_.supersededByExplicitOperation(), std::move(context_),
         AutomaticUpdateProposal{request_.event.id, proposal_.spaceDescriptor, {}, kEffectsSupersededReason}, {}, effects_});
    return std::nullopt;
}

// A window that refused its frame is remembered instead of failing the
// update; an enrollment is then held aside with its constraint.
bool PlannedAutomaticUpdate::frameRefusalAbsorbed(const std::exception_ptr& failure) {
    // Searches from the end, so with several failed records the most recent one is taken as the
    // cause. With no failed record there is no window to blame, and the failure stays unabsorbed.
    const auto last = std::ranges::find_if(effects_.rbegin(), effects_.rend(),
                                           [](const AutomaticEffectRecord& record) { return record.outcome == AutomaticEffectRecord::Outcome::failed; });
    if (last == effects_.rend()) return false;
    std::shared_ptr<ManagedWindow> window;
    Rect frame;
    bool enrollment = false;
    if (const auto* write = std::get_if<AutomaticMutation::WriteFrame>(&last->mutation.value)) {
        const AutomaticWindowKey key{write->pid, write->windowID};
        if (const auto found = plannedWindowsByKey_.find(key); found != plannedWindowsByKey_.end()) window = found->second;
        frame = write->frame;
        // The failed write does not say whether the window was new, so the proposal is searched
        // for a placement of the same window. Both an ordinary placement and one into the layer
        // count.
        enrollment = std::ranges::any_of(proposal_.mutations, [&](const AutomaticMutation& mutation) {
            if (const auto* place = std::get_if<AutomaticMutation::Place>(&mutation.value)) return AutomaticWindowKey{place->pid, place->windowID} == key;
            if (const auto* place = std::get_if<AutomaticMutation::PlaceInLayer>(&mutation.value)) return AutomaticWindowKey{place->pid, place->windowID} == key;
            return false;
        });
    } else if (const auto* tracked = std::get_if<AutomaticMutation::WriteTrackedFrame>(&last->mutation.value)) {
        if (const auto found = touchedWindowsByTrackingID_.find(tracked->trackingID); found != touchedWindowsByTrackingID_.end()) window = found->second;
        frame = tracked->frame;
        // Tracked windows are matched by tracking ID, and for them PlaceTracked is the one
        // placement that counts as an enrollment.
        enrollment = std::ranges::any_of(proposal_.mutations, [&](const AutomaticMutation& mutation) {
            const auto* place = std::get_if<AutomaticMutation::PlaceTracked>(&mutation.value);
            return place && place->trackingID == tracked->trackingID;
        });
    }
    // Without the window object nothing can be remembered, so the caller throws the failure on.
    if (!window) return false;
    // The result only decides whether a constraint is handled as well. Once the window is known
    // the failure counts as absorbed, even if this returns false.
    if (model_.recordAutomaticFrameRejection(window, failure, enrollment)) {
        if (enrollment) {
            // The profile was rolled back before this point, so the constraint is applied to the
            // restored profile under the request's own lease and intent revision.
            model_.finalizeAutomaticEnrollmentFrameConstraint(window, frame, profile_, request_.operationLease, request_.expectedKnownIntentRevision);
        } else if (model_.hasConfirmedAutomaticFrameConstraint(*window, frame)) {
            // For a window that was already managed, and only once its constraint is confirmed for
            // this frame. Source profiles are included because a rehome touched them too.
            std::set<std::string> affected{profile_->nativeSpaceID()};
            affected.insert(sourceProfileIDs_.begin(), sourceProfileIDs_.end());
            model_.preserveConfirmedConstrainedFrame(window, failure, std::nullopt, WindowFrameEffectContext::automatic(request_.event.id), {},
                                                       std::nullopt, affected);
        }
    }
    return true;
}

// Walks the authorizations collected in commitBoundary, which runs this through its completion
// guard once the commit has succeeded. A retirement whose window was not touched by this update is
// skipped.
void PlannedAutomaticUpdate::completeRetiredWindows() const {
    for (const auto& authorization : retirementAuthorizations_) {
        const auto window = touchedWindowsByTrackingID_.find(authorization.trackingID);
        if (window != touchedWindowsByTrackingID_.end()) model_.windowRetirement().completeWindowRetirement(*window->second, profile_->nativeSpaceID());
    }
}

// Extra details are written last, so one with the same name as a count replaces it. The source
// count covers the profiles named by removals, whether or not they were loaded.
void PlannedAutomaticUpdate::traceRehome(const std::string& event, const TraceDetails& extra) const {
    TraceDetails details{{"sourceProfileCount", std::to_string(sourceProfileIDs_.size())},
                         {"trackingIDCount", std::to_string(scheduledForeignConflictIDs_.size())}};
    for (const auto& [name, value] : extra) details[name] = value;
    trace(event, details);
}

}  // namespace corvane
