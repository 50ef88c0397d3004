// Undo of the last explicit window operation: the one record of the gate's
// slot, applied only in the world it was made in. A stack reorder puts the
// stack back; any other record writes every recorded window back to its
// frame, confirms windows that changed Desktop are back, commits the
// recorded layouts of every touched Desktop as one change and stores their
// layer sets. Once frames are being written, every failure rolls back.

#include <algorithm>

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/commands/LayoutManagerGeometryTransitions.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel_UndoRollback.hpp"
#include "CorvaneCore/layout/DirectionalNavigationLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/model/DesktopLayerSetStorage.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/commands/StackReorderLayoutOperations.hpp"
#include "CorvaneCore/model/UndoOperationError.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

namespace {

constexpr const char* kUndoCompletedIntentReason = "explicit-undo-completed";

}  // namespace

std::string LayoutManagerExplicitModel::explicitUndoLastWindowOperation(const Capability& capability) {
    LayoutModelAccess& layout = model();
    layout.ensureManagementActive();
    // A lapsed capability is reported as a changed Desktop without emptying the slot, so the
    // record remains for another attempt.
    if (!capabilityIsCurrent(capability)) throw UndoOperationError::desktopChanged();
    return layout.collaborators().runtime->queue()->syncResult([&] { return undoOnModelQueue(capability); });
}

// Decides whether the record still fits the present state before either kind of undo starts. A
// record that fails one of these checks is dropped, since it belongs to a state that is gone.
std::string LayoutManagerExplicitModel::undoOnModelQueue(const Capability& capability) {
    // Empties the slot, then throws. It does not return, and the code after a failed check relies
    // on that when it dereferences the value just tested.
    const auto discard = [this](const UndoOperationError& error) {
        storeUndo(std::nullopt);
        throw error;
    };
    // This has to be a copy of the slot's content. Both undo paths receive references into it and
    // empty the slot before they return, and the layout path reads the record's name after that.
    const std::optional<ExplicitUndoOperation> operation = gate().currentUndoOperation();
    if (!operation) throw UndoOperationError::nothingToUndo();
    const auto selected = model().selectedSpace();
    // The selected Desktop must be among those recorded. With a record for Desktops A and B, an
    // undo on C drops the record and reports a changed Desktop.
    if (!selected || !operation->profiles.contains(selected->key())) discard(UndoOperationError::desktopChanged());
    const auto transaction = explicitUndoTransaction(*operation);
    if (!transaction) discard(UndoOperationError::desktopChanged());
    // Only a DesktopProfileError means that the record is outdated. Any other exception passes
    // through and leaves the record in the slot.
    try {
        validateExplicitUndoTransaction(transaction->lease);
    } catch (const DesktopProfileError&) {
        discard(UndoOperationError::desktopChanged());
    }
    // The presence of a stack order alone picks the path; such a record does not have its frames
    // or layouts applied.
    if (operation->stackOrder) return undoStackReorder(*operation, *transaction, *selected, capability);
    return undoLayout(*operation, *transaction, *selected, capability);
}

// Failures here are thrown without emptying the slot, so the record is still there after an
// unsuccessful attempt. It is removed only after the reorder has been committed.
std::string LayoutManagerExplicitModel::undoStackReorder(const ExplicitUndoOperation& operation, const UndoTransaction& transaction,
                                                         const NativeSpaceInfo& selected, const Capability& capability) {
    const auto profile = transaction.profiles.find(selected.key());
    if (profile == transaction.profiles.end()) throw UndoOperationError::desktopChanged();
    if (!services_.stackReorder) throw std::runtime_error("reordering a stack is not available in this build.");
    const StackOrderUndo& stack = *operation.stackOrder;
    services_.stackReorder->commitStackReorder(stack.before, stack.after, stack.workAreaID, profile->second, capability);
    storeUndo(std::nullopt);
    return "Undid Reorder Stack.";
}

// Works in two phases. Until the try block nothing on screen or in the model is changed, so a
// failed check can drop the record and leave. Inside the try block errors are thrown plainly,
// because the catch at the end has to roll back first.
std::string LayoutManagerExplicitModel::undoLayout(const ExplicitUndoOperation& operation, const UndoTransaction& transaction,
                                                   const NativeSpaceInfo& selected, const Capability& capability) {
    LayoutModelAccess& layout = model();
    const auto& components = layout.collaborators().runtime->components();
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;
    const WorkspaceStateStore& stateStore = *components.workspaceStateStore;
    const auto discard = [this](const UndoOperationError& error) {
        storeUndo(std::nullopt);
        throw error;
    };

    // Preparation: nothing is changed yet.
    for (const auto& captured : operation.frames.entries()) {
        // The frame's value is not used; the read only proves that the window still answers. One
        // unreadable window drops the record before any other window has moved.
        if (!layout.collaborators().accessibility.frameAccessor().frame(captured.window->element())) discard(UndoOperationError::windowUnavailable());
    }
    // Repeated because time has passed while the windows were being read.
    validateExplicitUndoTransaction(transaction.lease);
    const auto membershipExpectations = explicitUndoRollbackMembershipExpectations(operation, transaction.profiles, transaction.lease);
    if (!membershipExpectations) discard(UndoOperationError::desktopChanged());

    UndoRollbackMaterial material{.operation = operation, .transaction = transaction, .membershipExpectations = *membershipExpectations};
    material.allProfiles = components.profileStore->loadedProfiles();
    std::map<std::string, WorkspaceProfileRevision> revisions;
    std::map<std::string, WorkspaceStateStore::Snapshot> snapshots;
    for (const auto& [key, profile] : transaction.profiles) {
        // Three views of each Desktop are taken before any write: the layout state for the
        // rollback, the store snapshot for reverting a commit, and the revision for noticing
        // changes made by others meanwhile.
        material.preUndoStates.emplace(key, profile->activeLayer()->captureLayoutState(profile->focusedWindowTrackingID()));
        snapshots.emplace(key, stateStore.snapshot(*profile));
        revisions.emplace(key, profile->revision());
    }
    const auto primary = transaction.profiles.find(selected.key());
    if (primary == transaction.profiles.end() || !revisions.contains(selected.key())) discard(UndoOperationError::desktopChanged());
    material.primary = primary->second;
    const WorkspaceProfileRevision sourceRevision = revisions.at(selected.key());
    std::set<std::string> affectedIDs;
    for (const auto& [key, profile] : transaction.profiles) affectedIDs.insert(key);
    // One lease covers every Desktop in the transaction. Each frame write below is authorized
    // against it, so losing it stops the undo between two windows.
    const auto effectLease = arbitration.issueExplicitEffectLease(capability.closureIntent, affectedIDs);
    if (!effectLease) discard(UndoOperationError::desktopChanged());
    // Read before the first write and handed to the commit request later, so the request carries
    // the generation under which the undo was prepared.
    material.operationGeneration = layout.collaborators().operations.currentGeneration();

    std::vector<std::shared_ptr<ManagedWindow>> windows;
    std::set<Uuid> windowIDs;
    for (const auto& [key, profile] : transaction.profiles) {
        for (auto& window : profile->allWindows()) {
            // The id must be read before the next line moves the pointer away.
            windowIDs.insert(window->trackingID());
            windows.push_back(std::move(window));
        }
    }
    material.rollbackFrames = layout.collaborators().transactionExecutor.captureFrames(windows);
    // The rollback needs a frame for each window on the touched Desktops, not just for the
    // recorded ones. With 5 distinct ids and 4 captured frames one window could not be put back,
    // so the undo does not start. Ids are held in a set, so a window listed twice counts once.
    if (material.rollbackFrames.size() != windowIDs.size()) discard(UndoOperationError::windowUnavailable());

    const auto validate = [&] { validateExplicitUndoTransaction(transaction.lease); };
    // True only while each touched profile still has the revision noted during preparation.
    const auto revisionsUnchanged = [&] {
        return std::all_of(revisions.begin(), revisions.end(), [&](const auto& entry) {
            const auto live = transaction.profiles.find(entry.first);
            return live != transaction.profiles.end() && live->second->revision() == entry.second;
        });
    };
    try {
        std::vector<Uuid> recorded;
        for (const auto& captured : operation.frames.entries()) recorded.push_back(captured.window->trackingID());
        // Sorting by id makes the order of writes the same for the same set of windows.
        for (const Uuid& trackingID : undoTrackingIDsInTextOrder(recorded)) {
            const CapturedWindowFrame* captured = operation.frames.find(trackingID);
            if (!captured) throw UndoOperationError::windowUnavailable();
            validate();
            // Set before the write and not after it, so the rollback also knows about a first
            // write that fails partway.
            material.framesTouched = true;
            // The lease check and the frame write share one critical section, so work that takes
            // the same gate cannot come between them.
            const auto written = layout.collaborators().commitArbitration.effectApplicationGate().withCriticalSection([&] {
                return arbitration.performExplicitEffectIfAuthorized<bool>(*effectLease, material.compensation, WindowClosureExplicitEffectOperation<bool>([&] {
                    layout.collaborators().frameEffects.execute(captured->window, captured->frame, WindowFrameEffectContext::undo());
                    return true;
                }));
            });
            // An empty result means the write was not authorized, which is different from the
            // write itself throwing; both lead to the rollback.
            if (!written) throw UndoOperationError::desktopChanged();
            validate();
            // Asked again after each write, since writing to another application's window takes
            // time in which the operation may have been superseded.
            if (!layout.explicitOperationIsCurrent(capability) || !arbitration.isCurrent(*effectLease)) throw UndoOperationError::desktopChanged();
        }

        for (const Uuid& trackingID : undoTrackingIDsInTextOrder([&] {
                 std::vector<Uuid> ids;
                 for (const auto& [id, space] : operation.membershipExpectations) ids.push_back(id);
                 return ids;
             }())) {
            // A window expected on a certain Desktop has to be checked there. Without a recorded
            // frame, a window binding or a membership provider that is impossible, and it counts
            // as a failure.
            const CapturedWindowFrame* captured = operation.frames.find(trackingID);
            if (!captured || !captured->window->cgBinding() || !layout.windowSpaceMembershipProvider()) {
                throw DesktopProfileError::activeSpaceChangedDuringObservation();
            }
            if (!confirmWindowMembership(*captured->window, operation.membershipExpectations.at(trackingID), validate)) {
                // If the transaction itself has become outdated, this throws that more specific
                // cause first; otherwise the general error below is used.
                validate();
                throw DesktopProfileError::activeSpaceChangedDuringObservation();
            }
        }
        validate();

        std::map<std::string, DesktopProfile::LayoutState> recordedStates;
        for (const auto& [key, state] : operation.profiles) recordedStates.emplace(key, state.layoutState);
        // The arbitration takes a yes or no answer, so an outdated transaction is turned into
        // false here. Other exceptions are not caught.
        const auto stillCurrent = [&] {
            if (!revisionsUnchanged()) return false;
            try {
                validate();
                return true;
            } catch (const DesktopProfileError&) {
                return false;
            }
        };
        if (!stillCurrent()) throw UndoOperationError::desktopChanged();
        const auto request = ModelCommitRequest::explicitOperation(material.primary->nativeSpaceID(), affectedIDs, sourceRevision, material.operationGeneration,
                                                                  capability.closureIntent);
        // The callables are two currency checks, the commit of the recorded layouts, and its
        // reversal. The second check leaves out the transaction validation and compares only
        // revisions and the operation.
        const auto committed = arbitration.commitMutationIfAuthorized<std::monostate>(
            request, WorkspaceAutomaticCommitOperation<std::monostate>(
                         stillCurrent, [&] { return revisionsUnchanged() && layout.explicitOperationIsCurrent(capability); },
                         [&] { return commitUndoLayouts(recordedStates, material); },
                         [&] {
                             // The lookup cannot miss, because the snapshots were built from the
                             // keys of this same map.
                             for (const auto& [key, snapshot] : snapshots) stateStore.restore(snapshot, *transaction.profiles.at(key));
                             layout.geometryTransitions().resynchronizeCanonicalRecordsIgnoringErrors();
                         }));
        if (!committed) throw UndoOperationError::desktopChanged();
        // Noted before the next validation, so that a failure from here on gives the rollback the
        // lease of the layouts already committed.
        material.committedLease = committed->effectLease;
        validate();

        DesktopLayerSetStorage& layerStore = components.profileStore->spaceLayoutStore();
        // Starts from all stored layer sets because the whole collection is replaced below. If A,
        // B and C are stored and the undo touched A, only A's entry is overwritten, and B and C
        // are written back as they were.
        DesktopLayerSetStorage::LayerSets layerSets = layerStore.layersByNativeSpaceID();
        for (const auto& [key, state] : operation.profiles) {
            const auto live = transaction.profiles.find(key);
            if (live == transaction.profiles.end()) throw UndoOperationError::desktopChanged();
            // Taken from the live profile after the commit, so what is stored matches the layouts
            // now in force.
            layerSets[live->second->nativeSpaceID()] = live->second->persistedLayers();
        }
        layerStore.replaceLayers(layerSets);
        if (const auto navigation = layout.spaceChangeServices().navigation) navigation->clearAllDirectionalIntent(kUndoCompletedIntentReason);
        // Emptied only after the layer sets are stored; until then a failure still finds the
        // record in place. An undo leaves no record of itself, so it cannot be undone in turn.
        storeUndo(std::nullopt);
        return "Undid " + operation.name + ".";
    } catch (...) {
        // The rollback runs before the error travels on, and the bare throw below keeps the
        // original error and its type.
        rollBackFailedUndo(material, capability);
        throw;
    }
}

// Polls until the window is reported on the expected Desktop. False means it was not seen there in
// time or could not be looked up at all; an outdated transaction leaves through the exception of
// validate instead.
bool LayoutManagerExplicitModel::confirmWindowMembership(const ManagedWindow& window, const NativeSpaceInfo& expected,
                                                         const std::function<void()>& validate) const {
    LayoutModelAccess& layout = model();
    const auto provider = layout.windowSpaceMembershipProvider();
    const auto binding = window.cgBinding();
    if (!provider || !binding) return false;
    // One attempt per entry: an entry of 0 is tried at once, a larger one waits first. Validation
    // runs before and after each wait, so the polling stops soon after the transaction becomes
    // outdated.
    for (const double wait : kMembershipConfirmationWaits) {
        validate();
        if (wait > 0) {
            // The semaphore is new and nothing signals it, so this is simply a timed pause.
            layout.collaborators().dispatch.makeSemaphore(0)->wait(wait);
            validate();
        }
        // The window must be on exactly one Space, and either of the Space's two ids may match. If
        // the expected id64 is 5, a report of 5 alone passes, while 5 and 7 together do not, and
        // an empty or absent report leads to the next attempt.
        const auto spaces = provider->spaceIDs(binding->windowID);
        if (spaces && spaces->size() == 1 && (*spaces->begin() == expected.id64 || *spaces->begin() == expected.managedSpaceID)) return true;
    }
    return false;
}

}  // namespace corvane
