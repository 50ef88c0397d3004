// Rollback of a layout undo that failed once it began writing frames: the
// undo's model commit goes back through the closure arbiter first; then,
// only when that went through and the undo still holds the right to
// compensate its writes, every window of the affected Desktops goes back to
// its frame from before the undo, and windows that crossed Desktops must be
// confirmed back. A frame rollback without authority or evidence is
// withheld: traced with its reason, and an automatic update is asked for.
// The undo's own error is raised in every case.

#include <algorithm>

#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel_UndoRollback.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

namespace {

constexpr const char* kUndoRollbackWithheldEvent = "workspace.undo.rollback-withheld";
// Used until a fresh transaction exists, so no frame has been written when this reason is traced.
constexpr const char* kRollbackAuthorityUnavailable = "rollback-authority-unavailable";
// Used from the first re-check of the fresh lease onwards. It covers a changed world, a refused
// compensation and a failed frame write alike, because the write step folds them into one empty
// result.
constexpr const char* kRollbackAuthorityLost = "rollback-authority-lost-or-effect-failed";
constexpr const char* kRollbackMembershipEvidenceUnavailable = "rollback-membership-evidence-unavailable";
constexpr const char* kRollbackMembershipNotConfirmed = "rollback-membership-not-confirmed";

// A withheld frame rollback, with the reason it stopped at.
struct UndoRollbackWithheld {
    // Only the pointer is kept, so it must name text that outlives the throw, as the constants
    // above do. The type does not derive from std::exception, so handlers for that type let it
    // pass up to the one that traces it.
    const char* reason;
};

}  // namespace

std::vector<Uuid> undoTrackingIDsInTextOrder(const std::vector<Uuid>& trackingIDs) {
    // Sorting a copy leaves the caller's list alone and gives frame writes and membership checks
    // one repeatable order.
    std::vector<Uuid> ordered = trackingIDs;
    std::sort(ordered.begin(), ordered.end(), [](const Uuid& a, const Uuid& b) { return a.uuidString() < b.uuidString(); });
    return ordered;
}

// The operation supplies only which windows cross; its own Spaces are ignored and the lease's are
// used. A window registered on Desktop A alone maps to A's Space, while one found on both A and B,
// or on neither, makes the whole result nullopt. With no crossing windows the result is an empty
// map, not nullopt.
std::optional<std::map<Uuid, NativeSpaceInfo>> LayoutManagerExplicitModel::explicitUndoRollbackMembershipExpectations(
    const ExplicitUndoOperation& operation, const std::map<std::string, std::shared_ptr<DesktopProfile>>& profiles,
    const ExplicitUndoTransactionLease& lease) const {
    std::map<Uuid, NativeSpaceInfo> expectations;
    for (const auto& [trackingID, ignored] : operation.membershipExpectations) {
        std::vector<NativeSpaceInfo> holders;
        for (const auto& [key, profile] : profiles) {
            const auto entry = lease.profiles.find(key);
            // Only the active layer is searched, so a window registered in another layer counts as
            // not held.
            if (entry != lease.profiles.end() && profile->activeLayer()->runtimeWindowRegistry()->runtimeWindow(trackingID)) {
                holders.push_back(entry->second.space);
            }
        }
        // The Desktop that holds the window now, before the undo moves it.
        if (holders.size() != 1) return std::nullopt;
        expectations.emplace(trackingID, holders.front());
    }
    return expectations;
}

WorkspaceAutomaticCommitResult<std::monostate> LayoutManagerExplicitModel::commitUndoLayouts(const std::map<std::string, DesktopProfile::LayoutState>& states,
                                                                                            const UndoRollbackMaterial& material) const {
    LayoutModelAccess& layout = model();
    layout.collaborators().runtime->components().workspaceStateStore->commitLayoutTransitions(states, material.allProfiles);
    // Baseline and revision are read after the commit, so they describe the layouts just written.
    // Without a baseline, the last field of the result is true.
    auto baseline = layout.committedFocusBaseline(*material.primary);
    const bool clear = !baseline.has_value();
    return {std::monostate{}, material.primary->revision(), std::move(baseline), clear};
}

void LayoutManagerExplicitModel::rollBackFailedUndo(const UndoRollbackMaterial& material, const Capability& capability) {
    LayoutModelAccess& layout = model();
    const WorkspaceStateStore& stateStore = *layout.collaborators().runtime->components().workspaceStateStore;
    // Stays true when the undo never published a model commit: there is then nothing to take back,
    // and the frames may still be restored.
    bool modelRolledBack = true;
    if (material.committedLease) {
        std::map<std::string, WorkspaceStateStore::Snapshot> fresh;
        // These snapshots hold the model as the undo left it, not as it was before. The last
        // closure below puts them back, which reverses the commit of the pre-undo states.
        for (const auto& [key, profile] : material.transaction.profiles) fresh.emplace(key, stateStore.snapshot(*profile));
        modelRolledBack = layout.collaborators().commitArbitration.rollbackCoordinatedMutationIfAuthorized(
            *material.committedLease, material.operationGeneration,
            WorkspaceAutomaticCommitOperation<std::monostate>(
                [&] {
                    // The arbiter's closure answers with a bool, so a world that no longer fits
                    // the lease becomes false instead of an exception.
                    try {
                        validateExplicitUndoTransaction(material.transaction.lease);
                        return true;
                    } catch (const std::exception&) {
                        return false;
                    }
                },
                [&] { return layout.explicitOperationIsCurrent(capability); },
                [&] { return commitUndoLayouts(material.preUndoStates, material); },
                [&] {
                    for (const auto& [key, snapshot] : fresh) stateStore.restore(snapshot, *material.transaction.profiles.at(key));
                }));
    }
    // If the model commit could not be taken back, the frames stay too, since old frames under the
    // new layout would set windows and model apart.
    if (material.framesTouched && modelRolledBack && material.compensation) rollbackExplicitUndoFramesIfAuthorized(material, capability);
}

void LayoutManagerExplicitModel::rollbackExplicitUndoFramesIfAuthorized(const UndoRollbackMaterial& material, const Capability& capability) {
    LayoutModelAccess& layout = model();
    try {
        if (!capabilityIsCurrent(capability)) throw UndoRollbackWithheld{kRollbackAuthorityUnavailable};
        // Compares the live world with the undo record once more. Later checks use this lease, not
        // the one the failed undo ran under.
        const auto fresh = explicitUndoTransaction(material.operation);
        if (!fresh) throw UndoRollbackWithheld{kRollbackAuthorityUnavailable};
        // Turns a failed check into a withheld reason. It is also handed to
        // confirmWindowMembership, so a loss noticed there carries the same reason.
        const auto validate = [&] {
            try {
                validateExplicitUndoTransaction(fresh->lease);
            } catch (const std::exception&) {
                throw UndoRollbackWithheld{kRollbackAuthorityLost};
            }
        };
        validate();
        std::vector<Uuid> trackingIDs;
        for (const auto& captured : material.rollbackFrames.entries()) trackingIDs.push_back(captured.window->trackingID());
        std::optional<bool> restored;
        try {
            // Authority is tested and all frames are written inside one critical section of the
            // effect gate.
            restored = layout.collaborators().commitArbitration.effectApplicationGate().withCriticalSection([&] {
                return layout.collaborators().commitArbitration.performExplicitCompensationIfAuthorized<bool>(
                    *material.compensation, WindowClosureExplicitEffectOperation<bool>([&] {
                        for (const Uuid& trackingID : undoTrackingIDsInTextOrder(trackingIDs)) {
                            // Checked again before each window: if the world changes after the
                            // first of three writes, the other two are not made.
                            validateExplicitUndoTransaction(fresh->lease);
                            // Dereferenced without a null test because the IDs were gathered from
                            // these same rollbackFrames.
                            const CapturedWindowFrame& captured = *material.rollbackFrames.find(trackingID);
                            layout.collaborators().frameEffects.execute(captured.window, captured.frame, WindowFrameEffectContext::rollback("undo"));
                        }
                        return true;
                    }));
            });
        } catch (const std::exception&) {
            restored.reset();
        }
        // Tests whether a result is present, not its bool value. An exception and an empty answer
        // from the arbiter both end here.
        if (!restored) throw UndoRollbackWithheld{kRollbackAuthorityLost};
        validate();

        std::vector<Uuid> crossing;
        for (const auto& [trackingID, space] : material.membershipExpectations) crossing.push_back(trackingID);
        for (const Uuid& trackingID : undoTrackingIDsInTextOrder(crossing)) {
            const CapturedWindowFrame* captured = material.rollbackFrames.find(trackingID);
            // These IDs come from the membership expectations, not from the captured frames, so a
            // window may lack a frame here, unlike in the write loop.
            if (!captured || !captured->window->cgBinding()) throw UndoRollbackWithheld{kRollbackMembershipEvidenceUnavailable};
            // Asked for inside the loop, so a rollback in which no window crossed Desktops does
            // not need a provider.
            if (!layout.windowSpaceMembershipProvider()) throw UndoRollbackWithheld{kRollbackMembershipNotConfirmed};
            if (!confirmWindowMembership(*captured->window, material.membershipExpectations.at(trackingID), validate)) {
                // Runs first so that a changed world is reported as lost authority, and only an
                // unchanged one as an unconfirmed membership.
                validate();
                throw UndoRollbackWithheld{kRollbackMembershipNotConfirmed};
            }
        }
        validate();
    } catch (const UndoRollbackWithheld& withheld) {
        // The exception ends here, so a withheld rollback does not replace the undo's own error.
        withholdExplicitUndoFrameRollback(withheld.reason);
    }
}

void LayoutManagerExplicitModel::withholdExplicitUndoFrameRollback(const std::string& reason) const {
    LayoutModelAccess& layout = model();
    const AppLog& log = layout.collaborators().log;
    log.trace(kUndoRollbackWithheldEvent, {}, {{"reason", reason}}, log.desktop());
    // The handler is optional; without one, the trace is all that remains of the withheld
    // rollback.
    if (const auto handler = layout.collaborators().runtime->automaticUpdateRequestHandler()) handler(WorkspaceEventKind::windowServer);
}

}  // namespace corvane
