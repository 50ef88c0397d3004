#pragma once

// The long-lived model components the layout manager works through, the
// model queue on which all model mutation runs, and one lock-guarded record
// of runtime state that belongs to no single Desktop: shutdown, the handler
// that asks for automatic updates, and the bookkeeping of Desktop layers (the
// curtain, windows hidden by layers, a pending arrival on a back layer, the
// layer just left, recent window destructions and the adoption of windows a
// previous run left hidden).
//
// Every lifecycle operation is one short critical section, callable from any
// thread. Callbacks read from the record (the update handler, the curtain
// handlers, the hidden-window store) are returned, never called, so callers
// run them after the lock is released.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/workspace/LayerCurtainHandlers.hpp"
#include "CorvaneCore/workspace/LayerCurtainSettle.hpp"
#include "CorvaneCore/workspace/LayerHiddenWindowStore.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class WorkspaceLayoutController;
class WorkspacePresentationController;
class WindowEnrollmentPolicy;
class WindowEnrollmentController;
class WorkspaceStateReducer;
class WorkspaceStateStore;
class CanonicalWindowRegistry;
class WindowRetirementCoordinator;
class WindowIdentityReconciler;
class LayoutStore;
class DesktopProfileStore;
class DisplayGeometryProviding;

// A window on a back layer of another Desktop that the user is being taken to.
struct PendingBackLayerArrival {
    std::string nativeSpaceID;
    Uuid layerID{};
    Uuid trackingID{};
    std::int32_t pid = 0;
    double deadlineUptime = 0;

    friend bool operator==(const PendingBackLayerArrival&, const PendingBackLayerArrival&) = default;
};

// How windows a previous run left hidden behind layers are adopted: the
// saved window keys ("pid:windowNumber"), or every minimised window of the
// back layers when nothing was saved.
struct SavedHiddenWindowAdoption {
    struct Saved {
        std::set<std::string> windowKeys;
        friend bool operator==(const Saved&, const Saved&) = default;
    };
    struct BackLayers {
        friend bool operator==(const BackLayers&, const BackLayers&) = default;
    };

    std::variant<Saved, BackLayers> value;

    bool isBackLayers() const { return std::holds_alternative<BackLayers>(value); }
    friend bool operator==(const SavedHiddenWindowAdoption&, const SavedHiddenWindowAdoption&) = default;
};

class WorkspaceModelRuntime {
public:
    static constexpr const char* kModelQueueLabel = "corvane.layout";

    // The model components, built by the start-up routine.
    struct Components {
        std::shared_ptr<WorkspaceLayoutController> workspaceLayoutController;
        std::shared_ptr<WorkspacePresentationController> workspacePresentationController;
        std::shared_ptr<WindowEnrollmentPolicy> windowEnrollmentPolicy;
        std::shared_ptr<WindowEnrollmentController> windowEnrollmentController;
        std::shared_ptr<WorkspaceStateReducer> workspaceStateReducer;
        std::shared_ptr<WorkspaceStateStore> workspaceStateStore;
        std::shared_ptr<CanonicalWindowRegistry> canonicalWindowRegistry;
        std::shared_ptr<WindowRetirementCoordinator> windowRetirementCoordinator;
        std::shared_ptr<WindowIdentityReconciler> windowIdentityReconciler;
        std::shared_ptr<LayoutStore> layoutStore;
        std::shared_ptr<DesktopProfileStore> profileStore;
        std::shared_ptr<DisplayGeometryProviding> displayGeometryProvider;
    };

    struct LeftLayer {
        std::string nativeSpaceID;
        Uuid layerID{};
        double uptime = 0;
        // The layer's windows, which the switch hides one after another.
        std::unordered_set<NativeWindowIdentity> windows{};
        friend bool operator==(const LeftLayer&, const LeftLayer&) = default;
    };

    struct LifecycleState {
        bool isShuttingDown = false;
        std::function<void(WorkspaceEventKind)> automaticUpdateRequestHandler{};
        std::optional<LayerCurtainHandlers> layerCurtainHandlers{};
        std::optional<PendingBackLayerArrival> pendingBackLayerArrival{};
        std::optional<LayerHiddenWindowStore> layerHiddenWindowStore{};
        bool layerCurtainCovering = false;
        LayerCurtainSettle layerCurtainSettle{};
        std::set<Uuid> layerHiddenTrackingIDs{};
        bool layerHidingReconciliationPending = false;
        std::optional<LeftLayer> leftLayer{};
        // By native Space id; the empty id stands for an unknown Space.
        std::map<std::string, double> lastWindowDestroyedUptime{};
        std::optional<double> lastParkedFrontRestorationUptime{};
        std::optional<LayerCurtainSettle> pendingWindowCoverSettle{};
        std::optional<SavedHiddenWindowAdoption> savedHiddenWindowAdoption{};
        // Profile keys (native Space ids).
        std::set<std::string> savedHiddenWindowAdoptedProfiles{};
        std::set<std::string> owedBackLayerAdoptions{};
        std::set<std::string> unresolvedSavedHiddenWindowKeys{};
    };

    WorkspaceModelRuntime(Runtime& runtime, Components components);

    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }
    const Components& components() const { return components_; }
    const Clock& clock() const { return clock_; }
    // For the layer code's own short critical sections over the record.
    StateLocked<LifecycleState>& lifecycle() { return lifecycle_; }

    // Shutdown: set once, never cleared; also drops the update handler, and
    // no new one is accepted afterwards.
    void beginShutdown();
    bool isShuttingDown() const;

    std::function<void(WorkspaceEventKind)> automaticUpdateRequestHandler() const;
    void setAutomaticUpdateRequestHandler(std::function<void(WorkspaceEventKind)> handler);
    std::optional<LayerCurtainHandlers> layerCurtainHandlers() const;
    void setLayerCurtainHandlers(std::optional<LayerCurtainHandlers> handlers);
    std::optional<LayerHiddenWindowStore> layerHiddenWindowStore() const;
    void setLayerHiddenWindowStore(std::optional<LayerHiddenWindowStore> store);

    bool isLayerHidden(const Uuid& trackingID) const;
    // Keeps only the hidden ids that are among the given ones.
    void pruneLayerHidden(const std::set<Uuid>& keeping);

    void setPendingBackLayerArrival(std::optional<PendingBackLayerArrival> arrival);
    // The arrival for that Space, which stays stored. Any query first drops
    // an arrival whose deadline has passed, whatever Space it is for.
    std::optional<PendingBackLayerArrival> pendingBackLayerArrival(const std::string& nativeSpaceID, double now);
    // As above, but a match is also cleared; another Space's arrival stays.
    std::optional<PendingBackLayerArrival> takePendingBackLayerArrival(const std::string& nativeSpaceID, double now);

    // Only while the curtain covers a switch: a window already present keeps
    // its first frame.
    void addLayerCurtainSettle(const std::map<std::int64_t, Rect>& appearing, const std::set<std::int64_t>& disappearing);
    void setPendingWindowCoverSettle(std::optional<LayerCurtainSettle> settle);

    void noteLayerLeft(const std::string& nativeSpaceID, const Uuid& layerID, std::unordered_set<NativeWindowIdentity> windows = {});
    // Whether that layer of that Space was left less than `within` seconds ago.
    bool justLeftLayer(const std::string& nativeSpaceID, const Uuid& layerID, double within) const;
    // The windows of the layer left less than `within` seconds ago; none after.
    std::unordered_set<NativeWindowIdentity> windowsOfLayerJustLeft(double within) const;

    // A destruction without a Space counts as recent for every Space.
    void noteWindowDestroyed(double uptime, const std::optional<std::string>& nativeSpaceID);
    bool windowDestroyedRecently(const std::string& nativeSpaceID, double within) const;

    // Starts the adoption with what the previous run saved (none: adopt
    // every back layer). Entries "owes-back-layer-adoption|<id>" name
    // Desktops owed a back-layer adoption; the others are window keys.
    void beginSavedHiddenWindowAdoption(const std::optional<std::set<std::string>>& saved);
    // One claim per profile: none when no adoption began or the profile
    // claimed already; back layers for a profile that is owed them.
    std::optional<SavedHiddenWindowAdoption> claimSavedHiddenWindowAdoption(const std::string& profileKey);
    // Of the given profiles, in order, those that have not claimed and are
    // owed a back-layer adoption.
    std::vector<std::string> backLayerAdoptionsOwed(const std::vector<std::string>& profileKeys) const;
    void addSavedHiddenWindowKeys(const std::set<std::string>& keys);
    void resolveSavedHiddenWindowKeys(const std::set<std::string>& keys);

private:
    const Clock& clock_;
    std::shared_ptr<DispatchQueue> queue_;
    Components components_;
    StateLocked<LifecycleState> lifecycle_{LifecycleState{}, "workspace-model-lifecycle"};
};

}  // namespace corvane
