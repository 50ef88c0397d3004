#pragma once

// The one owner of everything the overlays draw: the persistent overlay of
// every display (outlines, focus indicator, stack bar, empty-WorkArea
// backgrounds, cut-outs), the layout preview and the notice. Created once at
// start-up and shared by the feedback presenter, the menu bar, the command
// palette and the management runtime, which ask it to show or hide from any
// thread.
//
// Every request captures the presentation epoch on the caller's thread and
// is applied on the main thread, inside the epoch lock, only while that
// epoch is still current: `hide()` advances it, so nothing requested before
// a hide is drawn after it. Requests made before the main run loop starts
// wait in the start-up buffer. A focus or clear delivery reports exactly
// one outcome; a structural one calls its `onPresented` exactly once.
//
// Entry operations may be called from any thread; everything else, and the
// getters, run on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"
#include "CorvaneCore/overlays/OverlayFullScreenCover.hpp"
#include "CorvaneCore/overlays/OverlayHostFactories.hpp"
#include "CorvaneCore/overlays/OverlaySceneReducer.hpp"
#include "CorvaneCore/overlays/OverlayScreenResolution.hpp"
#include "CorvaneCore/presentation/VisibleEmptyWorkAreaPresentation.hpp"
#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/presentation/DesktopPresentationGate.hpp"
#include "CorvaneCore/presentation/FocusPresentationApplication.hpp"
#include "CorvaneCore/presentation/FocusStructuralPresentationAuthorization.hpp"
#include "CorvaneCore/presentation/VisibleEmptyWorkAreaSource.hpp"
#include "CorvaneCore/presentation/WorkspaceOverlayDelivery.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

class AppLog;
class CurrentAppearanceSettings;
class FocusPresentationCompletionOnce;
class MainActorCompletionOnce;
class OverlayStartupDeliveryBuffer;
class Runtime;
class WindowSnapshotMemo;
struct WorkAreaGeometry;
struct WorkspaceNoticeState;

class WorkAreaOverlayController : public WorkspaceOverlayDelivery, public std::enable_shared_from_this<WorkAreaOverlayController> {
public:
    using Validation = DesktopPresentationAuthorization::Validation;
    using FocusCompletion = std::function<void(FocusPresentationOutcome)>;

    struct Collaborators {
        Runtime& runtime;
        const AppLog& log;
        std::shared_ptr<const CurrentAppearanceSettings> appearanceSettingsStore;
        OverlayHostFactories hostFactories;
        // The current displays, menu-bar display first (main thread).
        std::function<std::vector<OverlayScreenDescriptor>()> screenDescriptorsProvider;
        // The window server's on-screen windows, front to back (main thread).
        std::function<std::vector<DebugWindowSnapshot>()> windowSnapshotProvider;
        // Whether the process is a regular application (main thread).
        std::function<bool(std::int64_t pid)> isRegularApplication;
        std::int64_t ownProcessID = 0;
    };

    // What a target preparation found: something to draw, a display covered
    // by a full-screen application window, or no target at all.
    struct Suppressed {};
    struct Unavailable {};
    template <class Prepared>
    using TargetPreparation = std::variant<Prepared, Suppressed, Unavailable>;

    struct PreparedFocusApplication {
        FocusOverlayContent content;
        OverlayScreenResolution resolution;
        OverlayWindowCollectionBehavior collectionBehavior = 0;
        AppearanceSettings appearance;
    };
    struct PreparedClearRenderTarget {
        OverlayScreenResolution resolution;
        OverlayWindowCollectionBehavior collectionBehavior = 0;
        AppearanceSettings appearance;
    };
    struct PreparedClearApplication {
        // None: the clear only changes the scene and hides the host.
        std::optional<PreparedClearRenderTarget> renderTarget;
    };
    struct PreparedFocusVisualIntentApplication {
        const FocusVisualIntent& intent;
        OverlayScreenResolution resolution;
        OverlayWindowCollectionBehavior collectionBehavior = 0;
        AppearanceSettings appearance;
    };
    struct PreparedStructuralApplication {
        // The content prepared from, which outlives its preparation: it lists
        // every window of the Desktop and is not copied for it.
        const WorkspaceOverlayContent* content = nullptr;
        OverlayScreenResolution resolution;
        OverlayWindowCollectionBehavior collectionBehavior = 0;
        AppearanceSettings appearance;
    };

    static std::shared_ptr<WorkAreaOverlayController> make(Collaborators collaborators);
    ~WorkAreaOverlayController();
    WorkAreaOverlayController(const WorkAreaOverlayController&) = delete;
    WorkAreaOverlayController& operator=(const WorkAreaOverlayController&) = delete;

    // --- Core ---
    // Opens the start-up buffer at the next turn of the main queue; later
    // calls change nothing.
    void beginPresentationAfterApplicationLaunch();
    // Advances the epoch at once, then on the main thread abandons what the
    // start-up buffer holds and hides every overlay.
    void hide() override;
    // Main thread: empties the scene and hides every host; the epoch and the
    // buffer stay as they are.
    void hideAllOnMain();

    // --- Focus deliveries (any thread) ---
    // The completion receives exactly one outcome, on the main thread.
    void applyFocusPresentation(const FocusOverlayContent& content, const DesktopPresentationAuthorization& authorization, Validation validate,
                                const FocusPresentationApplication& application, FocusCompletion completion) override;
    void applyFocusPresentationClear(const DesktopPresentationAuthorization& authorization, Validation validate,
                                     const FocusPresentationApplication& application, FocusCompletion completion) override;
    void applyFocusVisualIntent(const FocusVisualIntent& intent, const DesktopPresentationAuthorization& authorization, Validation validate,
                                const FocusVisualIntentApplication& application) override;
    void revokeFocusVisualIntent(const FocusTransitionPresentationAuthority& authority) override;
    void revokeProvisionalFocusPresentation(const FocusProvisionalPresentationRevocationApplication& application) override;

    // --- Workspace deliveries (any thread) ---
    // `onPresented` runs once on the main thread whatever happens; a
    // duration above 0 hides the persistent overlay that long after drawing.
    void showWorkspace(std::optional<WorkspaceOverlayContent> content, double duration,
                       const DesktopPresentationAuthorization& authorization,
                       const FocusStructuralPresentationAuthorization& structuralAuthorization, Validation validate,
                       std::function<void()> onPresented) override;
    // The layout preview.
    void show(const std::vector<WorkAreaGeometry>& geometries, std::optional<std::int64_t> selectedWorkAreaID, double duration,
              const DesktopPresentationAuthorization& authorization, Validation validate) override;
    void showNotice(const WorkspaceNoticeState& notice, double duration, const DesktopPresentationAuthorization& authorization,
                    Validation validate) override;
    // Not buffered at start-up.
    void refreshVisibleEmptyWorkAreas(const VisibleEmptyWorkAreaSource& source) override;
    // Screen coordinates, origin bottom-left; neither buffered nor epoch-guarded.
    void updateExcludedWindowFrames(const std::vector<Rect>& frames);

    // --- Forwarded to the persistent host (main thread) ---
    void setOnResizeControl(OverlayPersistentHosting::ResizeControlHandler handler);
    void setResizing(bool isResizing);
    void setOnStackBarSelection(OverlayPersistentHosting::StackBarSelectionHandler handler);
    void setOnStackBarReorder(OverlayPersistentHosting::StackBarReorderHandler handler);
    void setOnStackBarMove(OverlayPersistentHosting::StackBarMoveHandler handler);
    void setLoadDragDestinations(OverlayPersistentHosting::DragDestinationsLoader loader);

    // Main thread: after a wake or the session becoming active, the next
    // presentation with a stack bar reveals it.
    void requireStackBarReveal() { stackBarRevealLifecycle_.requiresReveal = true; }

    // --- Main-thread state, for the shell and tests ---
    const OverlaySceneState& sceneState() const { return sceneState_; }
    std::uint64_t presentationEpoch() const { return presentationGate_.epoch(); }
    const std::set<std::int64_t>& lastManagedWindowIDs() const { return lastManagedWindowIDs_; }
    const std::optional<OverlayWindowCollectionBehavior>& baseSceneCollectionBehavior() const { return baseSceneCollectionBehavior_; }
    bool requiresStackBarReveal() const { return stackBarRevealLifecycle_.requiresReveal; }
    bool isPresentationReady();

private:
    explicit WorkAreaOverlayController(Collaborators collaborators);

    // Lazily made on first use, on the main thread.
    OverlayStartupDeliveryBuffer& startupDeliveries();
    OverlayPersistentHosting& persistentHost();
    OverlayLayoutPreviewHosting& layoutPreviewHost();
    OverlayNoticeHosting& noticeHost();
    WindowSnapshotMemo& windowSnapshots();

    // Posts the step to the main queue holding this controller weakly.
    void onMain(std::function<void(WorkAreaOverlayController&)> step);
    void onMain(std::function<void(WorkAreaOverlayController&)> step, std::function<void()> whenGone);
    // Lets the host drop stale backgrounds, then runs the body under the
    // epoch lock while the captured epoch is still current; false when it
    // did not run. The body must not touch the epoch itself.
    bool withCurrentPresentationEpoch(std::uint64_t epoch, const std::function<void()>& body);
    static bool authorizationIsCurrent(const DesktopPresentationAuthorization& authorization, const Validation& validate);

    // Shared by the preparations.
    std::optional<OverlayScreenResolution> resolveScreen(const std::vector<Rect>& frames,
                                                         const std::vector<OverlayScreenDescriptor>& screens) const;
    bool isCovered(const OverlayScreenResolution& resolution, const std::vector<OverlayScreenDescriptor>& screens,
                   const std::set<std::int64_t>& managedWindowIDs);
    AppearanceSettings currentAppearance() const;
    static OverlayWindowCollectionBehavior collectionBehavior(const DesktopPresentationScope& scope);
    void render(const OverlayRenderSnapshot& snapshot, const OverlayScreenResolution& resolution, OverlayWindowCollectionBehavior behavior,
                const AppearanceSettings& appearance, bool revealsStackBar, double duration);
    // Consumes a forced reveal only when the new render has a stack bar.
    bool revealsStackBar(const std::optional<StackHUDState>& previous, const std::optional<OverlayRenderSnapshot>& current);
    void traceSlowDelivery(const char* kind, const std::string& outcome, double t0, double t1, double t2) const;
    bool holdsIntentOfAnotherProfile(const std::string& profileID) const;

    // Focus side.
    void deliverFocus(const FocusOverlayContent& content, std::uint64_t epoch, const DesktopPresentationAuthorization& authorization,
                      const Validation& validate, const FocusPresentationApplication& application,
                      const std::shared_ptr<FocusPresentationCompletionOnce>& completion);
    void deliverClear(std::uint64_t epoch, const DesktopPresentationAuthorization& authorization, const Validation& validate,
                      const FocusPresentationApplication& application, const std::shared_ptr<FocusPresentationCompletionOnce>& completion);
    void deliverFocusVisualIntent(const FocusVisualIntent& intent, std::uint64_t epoch, const DesktopPresentationAuthorization& authorization,
                                  const Validation& validate, const FocusVisualIntentApplication& application);
    // The epoch-guarded application of a prepared focus or clear, its
    // slow-delivery trace and its outcome.
    void applyFocusDelivery(const char* kind, std::uint64_t epoch, const DesktopPresentationAuthorization& authorization,
                            const Validation& validate, const FocusPresentationApplication& application, const std::function<void()>& body,
                            double t0, double t1, const std::shared_ptr<FocusPresentationCompletionOnce>& completion);
    // Runs on the main thread, through the start-up buffer while it is closed.
    void submitFocusDelivery(std::function<void(WorkAreaOverlayController&)> deliver,
                             const std::shared_ptr<FocusPresentationCompletionOnce>& completion);
    TargetPreparation<PreparedFocusApplication> prepareFocusApplication(const FocusOverlayContent& content,
                                                                        const DesktopPresentationAuthorization& authorization,
                                                                        const FocusPresentationReceipt& receipt);
    TargetPreparation<PreparedClearApplication> prepareClearApplication(const DesktopPresentationAuthorization& authorization,
                                                                        const FocusPresentationReceipt& receipt);
    void applyPreparedFocus(const PreparedFocusApplication& prepared, const FocusPresentationReceipt& receipt);
    void applyPreparedClear(const PreparedClearApplication& prepared, const FocusPresentationReceipt& receipt);
    void revokeFocusVisualIntentOnMain(const FocusTransitionPresentationAuthority& authority);
    void revokeProvisionalOnMain(const FocusProvisionalPresentationRevocationApplication& application);

    // Workspace side.
    void deliverStructural(const WorkspaceOverlayContent& content, double duration, std::uint64_t epoch,
                           const DesktopPresentationAuthorization& authorization, const Validation& validate,
                           const FocusStructuralPresentationAuthorization& structuralAuthorization);
    TargetPreparation<PreparedStructuralApplication> prepareStructuralApplication(const WorkspaceOverlayContent& content,
                                                                                  const DesktopPresentationAuthorization& authorization,
                                                                                  const FocusStructuralPresentationBaseline& baseline);
    void applyPreparedStructural(const PreparedStructuralApplication& prepared, const FocusStructuralPresentationBaseline& baseline,
                                 const std::string& profileID, double duration);
    void showLayoutPreviewOnMain(const std::vector<WorkAreaGeometry>& geometries, std::optional<std::int64_t> selectedWorkAreaID,
                                 double duration, std::uint64_t epoch);
    void showNoticeOnMain(const WorkspaceNoticeState& notice, double duration, std::uint64_t epoch);
    void replaceBackgroundsOnMain(const std::vector<VisibleEmptyWorkAreaPresentation>& presentations);
    void updateExcludedWindowFramesOnMain(const std::vector<Rect>& frames);

    Collaborators collaborators_;
    DesktopPresentationGate presentationGate_;
    std::unique_ptr<OverlayStartupDeliveryBuffer> startupDeliveries_;
    std::shared_ptr<OverlayPersistentHosting> persistentHost_;
    std::unique_ptr<WindowSnapshotMemo> windowSnapshots_;
    std::shared_ptr<OverlayLayoutPreviewHosting> layoutPreviewHost_;
    std::shared_ptr<OverlayNoticeHosting> noticeHost_;
    OverlaySceneState sceneState_ = OverlaySceneState::empty();
    std::optional<OverlayWindowCollectionBehavior> baseSceneCollectionBehavior_;
    StackHUDRevealLifecycle stackBarRevealLifecycle_;
    std::vector<Rect> excludedWindowFrames_;
    std::set<std::int64_t> lastManagedWindowIDs_;
};

}  // namespace corvane
