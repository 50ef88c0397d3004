#pragma once

// The window model's Desktop layers: the windows hidden by layers and their
// saving across launches, layer hiding and its reconciliation pass, the
// parked stack windows, the windows of one layer taking the place of
// another's on screen, the one transaction every change of a Desktop's
// layers goes through, the curtain over a layer switch and the covers over
// single windows, and the checks that keep an automatic layer switch
// honest. All on the model queue unless noted.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/automatic/LayerHiddenWindowOperations.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectLease.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class DesktopLayer;
class DesktopProfile;
class DispatchQueue;
class LayoutModelAccess;
class ManagedWindow;
class WorkArea;
struct AppearanceSettings;
struct CrossLayerActivationRequest;
struct ExplicitWorkspaceOperationCapability;
struct LayerChangeMemento;
struct LayerCurtain;
struct LayerCurtainCard;
struct LayerCurtainSettle;
struct LayoutModelCollaborators;
struct ParkedClosureSuccessor;

class LayoutManagerLayers : public LayerHiddenWindowOperations {
public:
    using Windows = LayerHiddenWindowOperations::Windows;

    explicit LayoutManagerLayers(LayoutModelAccess& model);

    // Minimises (true) or restores the windows all at once and answers the
    // tracking ids of those that refused. Windows about to be minimised are
    // saved as hidden before the first write, so a crash in between never
    // loses one; the refused ones leave the saved set afterwards.
    std::set<Uuid> setLayerHidden(bool hidden, const Windows& windows, const std::string& cause);
    // Whether layer hiding may act on that Desktop now: no pause, and one
    // display shows it as a managed Desktop.
    bool isLayerHidingDesktopShowing(const DesktopProfile& profile) const;
    // Any thread: queues one pass on the model queue.
    void reconcileLayerHiding();
    // Any thread: arms one pass after the delay unless one is armed already.
    void scheduleLayerHidingReconciliation(double afterSeconds) override;
    // The window the WorkArea shows in front when its layer is shown: its
    // focused window first, then in stack order, the first that a layer hid
    // or that `minimized` does not read as minimised; none when none does.
    std::shared_ptr<ManagedWindow> layerSwitchFront(const WorkArea& workArea,
                                                    const std::function<std::optional<bool>(const ManagedWindow&)>& minimized) const;
    // Prunes the hidden set to the model's windows and saves it.
    void persistLayerHiddenWindows();
    // The windows of the list that a layer or a parked stack hid.
    Windows layerHiddenAmong(const Windows& windows) const override;
    // Shows windows a layer hid that no longer belong to the model and
    // forgets them, also those that refuse to come back.
    void showReleasedLayerHiddenWindows(const Windows& released, const std::string& cause) override;
    // Enrols the minimised windows the saved entries name into the layer and
    // WorkArea they had on this Desktop; how many. Throws a commit error.
    int enrollSavedHiddenWindows(const std::shared_ptr<DesktopProfile>& profile);
    // Runs the mutation of the profile's layers and commits the result as
    // one validated change under the closure arbiter; the memento of the
    // state before. A throwing mutation or a refused commit leaves layers,
    // model and revision as they were.
    LayerChangeMemento commitLayerChange(const std::shared_ptr<DesktopProfile>& profile, const ExplicitWorkspaceOperationCapability& capability,
                                         const std::function<void()>& mutation);
    // Commits the memento's state again as a new change; never throws (a
    // failure is logged and an automatic update requested).
    void rollbackLayerChange(const std::shared_ptr<DesktopProfile>& profile, const ExplicitWorkspaceOperationCapability& capability,
                             const LayerChangeMemento& memento);
    // The curtain over a layer switch and the covers over single windows
    // (callable from any thread; the curtain's decision enters the model
    // queue, so never from there). True when a curtain was put up: the
    // caller then always dismisses it once its work is done.
    bool presentLayerCurtainIfNeeded(const std::optional<Uuid>& showing, const std::optional<std::string>& named,
                                     const std::optional<Uuid>& requiringActive, const std::optional<Uuid>& focusing,
                                     const std::optional<std::string>& nativeSpaceID);
    LayerCurtainCard layerCurtainCard(const Rect& frame, const std::shared_ptr<ManagedWindow>& showing) const;
    void dismissLayerCurtain();
    struct LayerWindowCoverTarget {
        std::shared_ptr<ManagedWindow> window;
        std::shared_ptr<WorkArea> area;
    };
    // True when covers were put up: not while a curtain is up, and only
    // over the selected Desktop.
    bool presentLayerWindowCovers(const std::vector<LayerWindowCoverTarget>& targets, const DesktopProfile& profile);
    // What a switch moves, kept only while a curtain is up; a window
    // reported twice keeps its first frame.
    void noteLayerCurtainSettle(const std::vector<std::pair<std::shared_ptr<ManagedWindow>, Rect>>& appearing, const Windows& disappearing);
    // Parked stack windows: windows a layer hid inside a stack of the shown
    // layer. Their stack positions, from 0.
    std::vector<int> parkedStackIndices(const WorkArea& workArea, const DesktopProfile& profile) const override;
    // Before a stack cycle focuses a parked window: brings it back behind a
    // cover and waits up to 0.6 s for it; true when it came back. The cover
    // lifts at `finishParkedStackWindowRestore()`, once the focus ended.
    bool restoreParkedStackWindow(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<WorkArea>& workArea,
                                  const DesktopProfile& profile) override;
    void finishParkedStackWindowRestore() override;
    // Returns at once; the successor comes back once the closed window has
    // left the window list, or not at all after the time-out.
    void restoreParkedSuccessorOnceCloseIsConfirmed(const ParkedClosureSuccessor& successor, double confirmationTimeout);
    // At most one layer-hiding pass every 2 s; any thread.
    void scheduleParkedFrontRestoration();
    // Blocks until the windows show at their frames or the time-out passed.
    void waitUntilRestored(const std::vector<std::pair<std::shared_ptr<ManagedWindow>, Rect>>& windows, double timeout);

    // Switch frames: where each window of an entering and a leaving layer
    // goes, the frame writes with the minimises and restores around them,
    // and their undo. On the model queue, inside an explicit operation.
    struct LayerFrameTarget {
        enum class Kind { workArea, hidden };
        Kind kind = Kind::workArea;
        std::shared_ptr<WorkArea> area;
    };
    struct LayerSwitchTarget {
        std::shared_ptr<ManagedWindow> window;
        LayerFrameTarget target;
    };
    using LayerSwitchTargets = std::vector<LayerSwitchTarget>;
    struct LayerFrameEffects {
        CapturedWindowFrames original;
        std::optional<WindowClosureExplicitCompensationLease> compensation;
    };
    static LayerSwitchTargets layerSwitchTargets(const DesktopLayer* entering, const DesktopLayer* leaving);
    LayerFrameEffects writeLayerFrames(const LayerSwitchTargets& targets, const DesktopProfile& profile, bool restoringStacksWhole,
                                       const ExplicitWorkspaceOperationCapability& capability);
    void bestEffortLayerSwitchFrames(const LayerSwitchTargets& targets, const DesktopProfile& profile,
                                     const ExplicitWorkspaceOperationCapability& capability);
    void compensateLayerFrames(const LayerFrameEffects& effects);
    // Restoring hidden windows where management lets go of them: on
    // showing Desktops (all when no ids are given) and on Desktops whose
    // Space has vanished for 3.0 s. The first is callable from any thread (a
    // waiting caller never from the model queue); the others run on the
    // model queue.
    void restoreHiddenLayerWindows(const std::optional<std::set<std::string>>& nativeSpaceIDs, std::optional<double> waitingUpTo, const std::string& cause);
    void restoreHiddenLayerWindowsOnShowingDesktops(const std::optional<std::set<std::string>>& nativeSpaceIDs, const std::string& cause);
    void restoreHiddenWindowsOfVanishedDesktops();
    std::set<std::string> vanishedLayerDesktopIDs() const;
    // Automatic switches: a request throws DesktopLayerError
    // staleActivationRequest unless its Desktop, revision, active layer,
    // window record and the focused window are all still the ones it was
    // made for; a request stale only through a newer revision is refreshed
    // to it once, else none.
    void validateCrossLayerRequest(const CrossLayerActivationRequest& request, const DesktopProfile& profile);
    std::optional<CrossLayerActivationRequest> refreshedCrossLayerRequest(const CrossLayerActivationRequest& request);
    // The reconciliation pass: where a window a rule opened in a back layer
    // hands its request to bring that layer forward (the automatic layer
    // switch); without one nothing follows. Set at start-up.
    void setRuleLayerFollower(std::function<void(const CrossLayerActivationRequest&)> follower);
    // Whether a pass left a focused back-layer window shown since the last
    // call; clears it.
    bool takeLayerHidingKeptFocusedWindow() override;

private:
    // The window's Spaces as trace text: "no-window-id", "unknown", "none"
    // or the ids in ascending order.
    std::string layerHidingSpaceTrace(const ManagedWindow& window) const;
    // The passes' own work: the adoption of saved hidden windows on every
    // showing Desktop, then the save.
    void runLayerHidingReconciliationPass();
    void adoptSavedHiddenWindows(const std::shared_ptr<DesktopProfile>& profile);
    // Un-minimises saved hidden windows whose layer no Desktop knows.
    void showLayerlessSavedHiddenWindows(const Windows& windows);
    // The entries of the hidden windows among these, with the unresolved and
    // owed entries; what the store saves.
    std::set<std::string> layerHiddenWindowEntries(const Windows& modelWindows) const;
    Windows allLayerWindows() const;
    void saveLayerHiddenEntries(const std::set<std::string>& entries) const;
    bool layerChangeCapabilityIsCurrent(const ExplicitWorkspaceOperationCapability& capability) const;
    // On the model queue: the curtain a switch needs, none when it needs none.
    std::optional<LayerCurtain> buildLayerCurtain(const std::optional<Uuid>& showing, const std::optional<std::string>& named,
                                                  const std::optional<Uuid>& requiringActive, const std::optional<Uuid>& focusing,
                                                  const std::optional<std::string>& nativeSpaceID) const;
    AppearanceSettings currentAppearanceSettings() const;
    // The window's current frame, else its WorkArea's.
    Rect parkedWindowTargetFrame(const ManagedWindow& window, const WorkArea& workArea, const DesktopProfile& profile) const;
    void restoreParkedSuccessor(const ParkedClosureSuccessor& successor);
    void dismissWindowCovers(const LayerCurtainSettle& settle) const;
    // The reconciliation pass: what one pass collects before it writes, and
    // its steps.
    struct LayerHidingPass;
    std::optional<bool> layerHidingPassMinimized(LayerHidingPass& pass, const ManagedWindow& window) const;
    void collectActiveLayerHiding(LayerHidingPass& pass, const DesktopProfile& profile, const DesktopLayer& active);
    void collectBackLayerHiding(LayerHidingPass& pass, const DesktopProfile& profile, const DesktopLayer& active, const DesktopLayer& back);
    void applyLayerHidingPass(LayerHidingPass& pass);
    bool isLayerHidingStopped() const { return layerHidingStopped_.snapshot(); }

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
    // The minimise and restore writes of a layer-hiding batch run here, one job each.
    std::shared_ptr<DispatchQueue> layerHidingWriteQueue_;
    // Set once as the quit begins to show every hidden window, never
    // cleared: no layer-hiding pass is queued or armed from then on, a
    // queued one ends at its first step, and one under way reads no more
    // windows and hides none.
    StateLocked<bool> layerHidingStopped_{false, "layout-manager.layer-hiding-stopped"};
    // The quit's stop (layers/LayoutManagerLayerHiding.cpp) sets it.
    friend class LayoutManagerLayerHiding;
    // When each vanished Desktop was first seen so, by native Space id.
    StateLocked<std::map<std::string, double>> vanishedLayerDesktopsFirstSeen_{{}, "layout-manager.vanished-layer-desktops"};
    StateLocked<bool> layerHidingKeptFocusedWindow_{false, "layout-manager.layer-hiding-kept-focused"};
    StateLocked<std::function<void(const CrossLayerActivationRequest&)>> ruleLayerFollower_{{}, "layout-manager.rule-layer-follower"};
};

}  // namespace corvane
