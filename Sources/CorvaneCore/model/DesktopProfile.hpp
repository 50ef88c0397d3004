#pragma once

// The model of one native Desktop (one Space on one display): its layers,
// Main first, and which one is shown; the Desktop's focused window and recent
// focus order; which layer each departed window last belonged to; the hooks
// other components install; and the optimistic revision that long-running
// work validates before it commits.
//
// Questions about WorkAreas, the selection and the focused WorkArea are
// answered by the active layer. Layout changes are planned on a scratch
// profile and committed by restoring the planned LayoutState into the live
// one.
//
// Used on the model queue only, except the revision, which sits behind its
// own lock so that revisions and validators work from any thread.
// Operations that need the active layer stop the process when the active
// layer id names no layer: that is a programming error of the caller.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopLayerSet.hpp"
#include "CorvaneCore/model/DesktopProfileLayoutState.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessWindowIndex.hpp"
#include "CorvaneCore/model/ProfileModelStamp.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/RememberedLayerLedger.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/model/WorkAreaRestorationState.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

// What a profile uses besides its identity. Scratch profiles made while
// planning share their profile's collaborators.
struct DesktopProfileCollaborators {
    // New revision incarnations and new layer ids.
    std::shared_ptr<UuidGenerator> uuidGenerator = std::make_shared<RandomUuidGenerator>();
    // Where a stored layer set that cannot be used is reported.
    std::optional<Logger> log{};
};

class DesktopProfile {
public:
    using LayoutState = DesktopProfileLayoutState;
    using WorkAreaState = DesktopProfileWorkAreaState;
    using LayersState = DesktopProfileLayersState;
    using RevisionValidator = std::function<bool()>;

    static constexpr std::size_t kRecentWindowFocusLimit = 200;

    using Collaborators = DesktopProfileCollaborators;

    // A new profile: revision (new incarnation, 0) and one active Main layer
    // named "Main" with the defaults of a new layer.
    DesktopProfile(std::int64_t id, std::string nativeSpaceID, std::string nativeSpaceUUID, std::string displayIdentifier,
                   Collaborators collaborators = {});
    // Empties the revision cell, so every validator taken from it fails.
    ~DesktopProfile();
    DesktopProfile(const DesktopProfile&) = delete;
    DesktopProfile& operator=(const DesktopProfile&) = delete;

    static std::shared_ptr<DesktopProfile> make(std::int64_t id, std::string nativeSpaceID, std::string nativeSpaceUUID,
                                                std::string displayIdentifier, Collaborators collaborators = {}) {
        return std::make_shared<DesktopProfile>(id, std::move(nativeSpaceID), std::move(nativeSpaceUUID), std::move(displayIdentifier),
                                                std::move(collaborators));
    }

    // Identity. The Desktop number, Space UUID and display follow the latest
    // sighting of the Desktop; the key never changes.
    std::int64_t id() const { return id_; }
    void setID(std::int64_t id) { id_ = id; }
    const std::string& nativeSpaceID() const { return nativeSpaceID_; }
    const std::string& nativeSpaceUUID() const { return nativeSpaceUUID_; }
    void setNativeSpaceUUID(std::string uuid) { nativeSpaceUUID_ = std::move(uuid); }
    const std::string& displayIdentifier() const { return displayIdentifier_; }
    void setDisplayIdentifier(std::string identifier) { displayIdentifier_ = std::move(identifier); }
    const Collaborators& collaborators() const { return collaborators_; }

    // Revision; callable from any thread.
    WorkspaceProfileRevision revision() const;
    void setRevision(const WorkspaceProfileRevision& revision);
    // Moves the sequence forward by one (wrapping at 2^64), then calls
    // onPublishedMutation.
    void publishSuccessfulMutation();
    // Steps back to a revision taken before a change that was rolled back.
    // The change may have been published at most once since; anything else
    // is a programming error and stops the process.
    void restoreUnpublishedRevision(const WorkspaceProfileRevision& saved);
    // Answers whether the revision is still the one current at this call;
    // false once the profile is destroyed. Holds the revision cell only.
    RevisionValidator currentRevisionValidator() const;

    // Hooks, installed by the profile store.
    const std::function<void()>& onPublishedMutation() const { return onPublishedMutation_; }
    void setOnPublishedMutation(std::function<void()> hook) { onPublishedMutation_ = std::move(hook); }
    const std::function<void(DesktopProfile&)>& savedPlacementRestorer() const { return savedPlacementRestorer_; }
    void setSavedPlacementRestorer(std::function<void(DesktopProfile&)> hook) { savedPlacementRestorer_ = std::move(hook); }
    const std::function<void(const std::shared_ptr<ManagedWindow>&, std::int64_t)>& onWindowEnrolled() const { return onWindowEnrolled_; }
    void setOnWindowEnrolled(std::function<void(const std::shared_ptr<ManagedWindow>&, std::int64_t)> hook) {
        onWindowEnrolled_ = std::move(hook);
    }

    // The model as the state store last found it valid; none before its
    // first check. Whoever compares it with a fresh stamp learns whether
    // that finding still holds.
    const std::optional<ProfileModelStamp>& lastValidatedModel() const { return lastValidatedModel_; }
    void setLastValidatedModel(std::optional<ProfileModelStamp> stamp) { lastValidatedModel_ = std::move(stamp); }

    // Focus and initialisation.
    bool isInitialized() const { return isInitialized_; }
    void setInitialized(bool initialized) { isInitialized_ = initialized; }
    const std::optional<Uuid>& focusedWindowTrackingID() const { return focusedWindowTrackingID_; }
    // A new id moves to the front of recentWindowFocus.
    void setFocusedWindowTrackingID(const std::optional<Uuid>& trackingID);
    // Most recent first, no repeats, at most kRecentWindowFocusLimit.
    const std::vector<Uuid>& recentWindowFocus() const { return recentWindowFocus_; }
    const RememberedLayerLedger& rememberedLayers() const { return rememberedLayers_; }
    // A restored memento replaces the ledger whole.
    void setRememberedLayers(RememberedLayerLedger ledger) { rememberedLayers_ = std::move(ledger); }

    // Layers.
    const std::vector<std::shared_ptr<DesktopLayer>>& layers() const { return layers_; }
    const Uuid& activeLayerID() const { return activeLayerID_; }
    std::shared_ptr<DesktopLayer> activeLayer() const;
    // The active layer first, the others in their order.
    std::vector<std::shared_ptr<DesktopLayer>> layersActiveFirst() const;
    std::shared_ptr<DesktopLayer> layerWithID(const Uuid& layerID) const;
    // The first layer, active first, whose registry holds that window.
    std::shared_ptr<DesktopLayer> layerContaining(const Uuid& trackingID) const;

    // Forwarded to the active layer.
    const WorkAreaMap& workAreas() const { return activeLayer()->workAreas(); }
    void setWorkAreas(WorkAreaMap workAreas) { activeLayer()->setWorkAreas(std::move(workAreas)); }
    std::shared_ptr<ProfileWindowRegistry> runtimeWindowRegistry() const { return activeLayer()->runtimeWindowRegistry(); }
    std::int64_t primaryWorkAreaID() const { return activeLayer()->primaryWorkAreaID(); }
    // The active layer's selected WorkArea.
    std::int64_t activeWorkAreaID() const { return activeLayer()->selectedWorkAreaID(); }
    void setSelectedWorkAreaID(std::int64_t workAreaID) { activeLayer()->setSelectedWorkAreaID(workAreaID); }
    const std::optional<std::int64_t>& focusedWorkAreaID() const { return activeLayer()->focusedWorkAreaID(); }
    void setFocusedWorkAreaID(std::optional<std::int64_t> workAreaID) { activeLayer()->setFocusedWorkAreaID(workAreaID); }
    const std::optional<std::string>& sourcePresetID() const { return activeLayer()->sourcePresetID(); }
    void setSourcePresetID(std::optional<std::string> presetID) { activeLayer()->setSourcePresetID(std::move(presetID)); }
    const std::map<std::int64_t, WorkAreaRestorationState>& restorationStateByWorkAreaID() const {
        return activeLayer()->restorationStateByWorkAreaID();
    }
    void setRestorationStateByWorkAreaID(std::map<std::int64_t, WorkAreaRestorationState> states) {
        activeLayer()->setRestorationStateByWorkAreaID(std::move(states));
    }
    WorkAreaRestorationState restorationState(std::int64_t workAreaID) const { return activeLayer()->restorationState(workAreaID); }
    void setRestorationState(WorkAreaRestorationState state, std::int64_t workAreaID) { activeLayer()->setRestorationState(state, workAreaID); }
    const ProfileWindowRegistry::PlacementMap& placementByTrackingID() const { return runtimeWindowRegistry()->placementsByID(); }

    // Windows, layer by layer with the active layer first.
    std::vector<std::shared_ptr<ManagedWindow>> allWindows() const;
    // The windows of one process, in the order of allWindows; while the
    // profile's model stays as it was, only that process's windows are read.
    std::vector<std::shared_ptr<ManagedWindow>> processWindows(std::int32_t pid) const;
    // Every window the registries hold, pending ones included.
    std::vector<std::shared_ptr<ManagedWindow>> allRuntimeWindows() const;
    std::vector<std::shared_ptr<ManagedWindow>> allUnassignedWindows() const;

    // Remembered layers. Only windows with a native identity are remembered.
    void rememberLayer(const std::shared_ptr<ManagedWindow>& window);
    // None when nothing is remembered or the layer no longer exists.
    std::shared_ptr<DesktopLayer> rememberedLayer(const std::optional<NativeWindowIdentity>& identity) const;
    // Removes the window from the layer holding it (the active layer when
    // none does), remembering that layer.
    void detachFromOwningLayer(const std::shared_ptr<ManagedWindow>& window);
    // Places the window in the active layer, or in the given one; it leaves
    // any other layer that held it and its remembered layer is forgotten.
    void setPlacement(const WindowPlacement& placement, const std::shared_ptr<ManagedWindow>& window);
    void setPlacement(const WindowPlacement& placement, const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<DesktopLayer>& layer);

    // The trimmed name for a new or renamed layer; throws DesktopLayerError
    // when it is empty, too long or (ignoring case) the name of another layer
    // than the excluded one.
    std::string validatedLayerName(const std::string& name, const std::optional<Uuid>& excludingLayerID) const;
    // A new, empty, non-Main layer with the source layer's WorkArea geometry,
    // primary WorkArea (also selected) and preset. Neither the source nor
    // this profile changes; the caller adds the layer itself.
    std::shared_ptr<DesktopLayer> makeLayer(const std::string& name, const DesktopLayer& source) const;

    // Applying WorkArea configurations. Both plan on a scratch profile and
    // leave this one untouched; commit with restoreLayoutState.
    //
    // The active layer's layout after a change to another set of WorkAreas:
    // stacks follow geometry (a minimum-cost matching when the count stays,
    // reading order otherwise; the windows of vanished WorkAreas go to the
    // given destination or the nearest WorkArea), and the selection, focus
    // and restoration states follow. A configuration without WorkAreas is
    // refused with LayoutStoreError::invalidLayout.
    LayoutState planConfigurationTransition(const DesktopWorkAreaConfiguration& configuration,
                                            const std::optional<std::int64_t>& removedWorkAreaDestinationID) const;
    // The active layer's layout with new geometry for the same WorkArea ids;
    // other ids, or duplicates, are a programming error.
    LayoutState planGeometryTransition(const DesktopWorkAreaConfiguration& configuration) const;

    // Layer state.
    // Puts a layout into the active layer and takes the focused window from it.
    void restoreLayoutState(const LayoutState& state);
    LayersState captureLayersState() const;
    // Rebuilds the layer list from a snapshot, reusing current layers with the
    // same id and Main flag. Without restoringActiveLayout a reused active
    // layer keeps its current layout and only takes the snapshot's name.
    void restoreLayersState(const LayersState& state, bool restoringActiveLayout);
    // Replaces the layer list; a list that breaks the layer invariants is a
    // programming error. Publishes nothing and calls no hook.
    void installLayers(std::vector<std::shared_ptr<DesktopLayer>> layers, const Uuid& activeLayerID);
    // The layers as they are stored.
    DesktopLayerSet persistedLayers() const;
    // Replaces every layer with empty layers shaped by a stored set. A set
    // that fails validation is reported on the log and the built-in default
    // (a Main layer with one full-screen WorkArea) is installed instead.
    void installPersistedLayers(const DesktopLayerSet& set);
    // Forgets every window, remembering the layer of those outside the active
    // layer; the profile is no longer initialised.
    void clearRuntimeWindowMembership();

    // Brings the layers in line with a stored set without losing windows:
    // layers matched by id take the stored names, missing ones are created,
    // inactive ones take the stored WorkAreas, and the windows of layers that
    // are gone join the Main layer. True when anything changed. A set that
    // fails validation is reported on the log and the built-in default set is
    // used in its place.
    bool reconcileLayers(const DesktopLayerSet& set);
    // Moves every window of one layer into another, each stack to where the
    // geometry puts it; returns the WorkArea each stacked window entered.
    // Merging a layer into itself is a programming error.
    std::map<Uuid, std::int64_t> mergeWindows(DesktopLayer& source, DesktopLayer& destination);

private:
    using RevisionCell = StateLocked<std::optional<WorkspaceProfileRevision>>;

    std::unique_ptr<DesktopProfile> makeScratchProfile() const;
    // The layout a state takes under a configuration, planned on a scratch
    // profile; none for a configuration without WorkAreas.
    std::optional<LayoutState> transitionedLayoutState(const LayoutState& state, const DesktopWorkAreaConfiguration& configuration,
                                                       const std::optional<std::int64_t>& removedWorkAreaDestinationID) const;
    void applyConfiguration(const DesktopWorkAreaConfiguration& configuration, const std::optional<std::int64_t>& removedWorkAreaDestinationID);
    void rederiveFocus(const WorkAreaMap& workAreas);
    std::shared_ptr<DesktopLayer> materializeLayer(const DesktopLayerConfiguration& configuration) const;
    std::shared_ptr<DesktopLayer> makeFreshLayer(const Uuid& id, const std::string& name, bool isMain) const;
    // The set itself when it is valid; otherwise the built-in default set,
    // with the reason on the log.
    DesktopLayerSet usableLayerSet(const DesktopLayerSet& set) const;
    void reshapeInactiveLayers(const DesktopLayerSet& set, const std::vector<std::shared_ptr<DesktopLayer>>& newLayers,
                               const Uuid& newActiveLayerID, bool& changed) const;

    std::int64_t id_;
    const std::string nativeSpaceID_;
    std::shared_ptr<RevisionCell> revisionStorage_;
    std::string nativeSpaceUUID_;
    std::string displayIdentifier_;
    std::vector<std::shared_ptr<DesktopLayer>> layers_;
    Uuid activeLayerID_;
    bool isInitialized_ = false;
    std::vector<Uuid> recentWindowFocus_;
    std::optional<Uuid> focusedWindowTrackingID_;
    RememberedLayerLedger rememberedLayers_;
    std::optional<ProfileModelStamp> lastValidatedModel_;
    mutable ProcessWindowIndex processWindowIndex_;
    std::function<void()> onPublishedMutation_;
    std::function<void(DesktopProfile&)> savedPlacementRestorer_;
    std::function<void(const std::shared_ptr<ManagedWindow>&, std::int64_t)> onWindowEnrolled_;
    Collaborators collaborators_;
};

}  // namespace corvane
