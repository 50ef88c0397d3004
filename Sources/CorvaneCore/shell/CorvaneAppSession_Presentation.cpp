// Presentation publishing: the observed-focus highlight and the
// focus-visual intent, built with the layout manager, and the presentation
// controller's lifecycle refresh.

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layers/LayoutManagerParkedFrontRestoration.hpp"
#include "CorvaneCore/layout/DesktopPresentationCurrency.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/presentation/LayoutManagerPresentationPublishers.hpp"
#include "CorvaneCore/presentation/VisibleAcceptedFocusAuthorizations.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

// Builds the objects that publish presentation as one graph over shared collaborators, then
// connects the presentation controller's refresh requests to auto-tile. Construction runs from the
// bottom up: the parked-front restoration feeds the snapshots, the snapshots feed the publishers
// for observed focus, intents, structure and overlays, and the accepted-focus publisher comes last
// because it delivers through the observed-focus one. Most inputs that change over time are passed
// as callbacks, so they are read at publish time and not frozen here. The components that are
// dereferenced on the way must already be set when this runs.
std::shared_ptr<LayoutManagerPresentationPublishers> CorvaneAppSession::makePresentationPublishers() {
    Components& c = components_;
    // Every binding holds the layout manager weakly: once it is gone, nothing is current.
    const std::weak_ptr<LayoutManager> manager = c.layoutManager;
    // The lock pins the manager for the length of one call. When it fails the answer is false, so
    // an authorization issued earlier is refused instead of being accepted by default.
    const DesktopPresentationAuthorization::Validation isCurrent = [manager](const DesktopPresentationAuthorization& authorization) {
        const auto live = manager.lock();
        return live && live->isCurrent(authorization);
    };
    // Asked afresh on each call, so a publish after a Desktop change doesn't reuse an
    // authorization captured at build time. An empty result can mean either that the manager has
    // gone or that it has no authorization to give.
    const auto activeDesktopAuthorization = [manager]() -> std::optional<DesktopPresentationAuthorization> {
        const auto live = manager.lock();
        return live ? live->presentationCurrency().activeDesktopPresentationAuthorization() : std::nullopt;
    };
    // The lambda returns by value, so callers don't hold a reference into the layout applier. With
    // the manager gone they get an empty set of rows.
    const auto rows = [manager] {
        const auto live = manager.lock();
        return live ? live->layoutApplier().snapshots() : WorkspacePresentationSnapshots::Snapshots{};
    };
    auto parked = std::make_shared<LayoutManagerParkedFrontRestoration>(manager);
    // Unlike the callbacks above, layoutApplier() is called right here, through the strong
    // pointer, so the layout manager and the closure focus must be non-null at this point.
    auto snapshots = std::make_shared<WorkspacePresentationSnapshots>(WorkspacePresentationSnapshots::Collaborators{
        .layoutApplier = c.layoutManager->layoutApplier(),
        .closureFocus = *c.windowClosureFocus,
        .parkedFrontRestoration = *parked,
        .isLayerHidden = [runtime = std::weak_ptr<WorkspaceModelRuntime>(c.modelRuntime)](const Uuid& trackingID) {
            // A model runtime that has gone reads as "not hidden".
            const auto live = runtime.lock();
            return live && live->isLayerHidden(trackingID);
        }});
    // One instance serves both the observed-focus and the accepted-focus publisher below, so the
    // two work from the same authorizations. It is therefore copied into each and not moved.
    auto acceptedFocus = std::make_shared<VisibleAcceptedFocusAuthorizations>(VisibleAcceptedFocusAuthorizations::Collaborators{
        .targets = c.visibleDesktopTargets,
        .checks = c.visibleTargetChecks,
        .closureFocus = c.windowClosureFocus,
        .logicalWorkAreaFocus = c.logicalWorkAreaFocus,
        .windowSpaceMembership = c.skyLight,
        .accessibility = *c.accessibility,
        .authorityIDs = std::make_shared<RandomUuidGenerator>(),
        .isCurrent = isCurrent});
    auto observedFocus = std::make_shared<ObservedFocusPresentationPublisher>(ObservedFocusPresentationPublisher::Collaborators{
        .closureFocus = c.windowClosureFocus,
        .operations = *c.operationCoordinator,
        .transitions = c.focusTransitions->coordinator(),
        .snapshots = *snapshots,
        .controller = c.presentation,
        .targets = c.visiblePresentationTargets,
        .acceptedFocus = acceptedFocus,
        .activeDesktopPresentationAuthorization = activeDesktopAuthorization,
        .isCurrent = isCurrent,
        .rows = rows,
        .accessibility = *c.accessibility,
        .isObservedFocusedWindow =
            [manager](const std::shared_ptr<ManagedWindow>& observed, const std::shared_ptr<ManagedWindow>& tracked, const DesktopProfile& profile,
                      const WorkspacePresentationSnapshots::Snapshots& windowRows) {
                // The rows come from the caller and are not fetched again, so the proof is judged
                // against the same rows the caller is working with.
                const auto live = manager.lock();
                return live && live->exactFocusProof().isObservedFocusedWindow(observed, tracked, profile, windowRows);
            },
        .workAreaLocation = [manager](const ManagedWindow& window, const DesktopProfile& profile,
                                      const WorkspacePresentationSnapshots::Snapshots& windowRows) -> std::optional<FocusedWindowLocation> {
            const auto live = manager.lock();
            return live ? live->focusLocation().workAreaLocation(window, profile, windowRows) : std::nullopt;
        },
        .log = log_});
    auto intents = std::make_shared<FocusVisualIntentPublisher>(FocusVisualIntentPublisher::Collaborators{
        .transitions = c.focusTransitions->coordinator(),
        .targets = c.visiblePresentationTargets,
        .snapshots = *snapshots,
        .controller = c.presentation,
        .activeDesktopPresentationAuthorization = activeDesktopAuthorization,
        .isCurrent = isCurrent,
        .isCurrentFocusVisualIntentDelivery =
            [manager](const DesktopPresentationAuthorization& authorization) {
                // A second check beside isCurrent: this one asks the presentation currency about
                // the delivery of an intent, while isCurrent asks the manager about the
                // authorization itself.
                const auto live = manager.lock();
                return live && live->presentationCurrency().isCurrentFocusVisualIntentDelivery(authorization);
            },
        .rows = rows,
        .authorityIDs = std::make_shared<RandomUuidGenerator>(),
        .log = log_});
    auto structure = std::make_shared<StructuralPresentationPublisher>(StructuralPresentationPublisher::Collaborators{
        .operations = *c.operationCoordinator,
        .closureFocus = c.windowClosureFocus,
        .snapshots = *snapshots,
        .controller = c.presentation,
        .activeDesktopPresentationAuthorization = activeDesktopAuthorization,
        .selectedSpaceProfile = [profiles = c.profileStore]() -> std::shared_ptr<DesktopProfile> {
            // The active Space is looked up at each call. With no active Space the result is null,
            // so a null profile is an ordinary answer here. The store is captured directly and
            // used without a test, so it must be set by now.
            const auto selected = profiles->spaceProvider().activeSpaceInfo();
            return selected ? profiles->profile(*selected) : nullptr;
        },
        .rows = rows});
    auto logicalWorkAreaOverlays = std::make_shared<LogicalWorkAreaOverlayPresentations>(LogicalWorkAreaOverlayPresentations::Collaborators{
        .logicalWorkAreaFocus = c.logicalWorkAreaFocus,
        .desktopShortcutAuthority = c.desktopShortcuts,
        .geometryGate = *c.geometryGate,
        .profile = [profiles = c.profileStore](const std::string& nativeSpaceID) -> std::shared_ptr<DesktopProfile> {
            // find leaves the map as it is: an ID without a profile gives null and creates no
            // entry. The profile is returned as its own shared pointer, so it stays valid if the
            // map changes afterwards.
            const auto& known = profiles->profilesBySpaceID();
            const auto found = known.find(nativeSpaceID);
            return found == known.end() ? nullptr : found->second;
        },
        .displayGeometry = c.displayGeometry,
        .managementStore = c.desktopManagementStore,
        .spaces = c.skyLight,
        .snapshots = *snapshots,
        .structural = *structure,
        .controller = c.presentation,
        .rows = rows,
        .isCurrent = isCurrent,
        .authorityIDs = std::make_shared<RandomUuidGenerator>()});
    // Accepted automatic focus and focus clears travel the observed focus's delivery road.
    auto acceptedFocusPresentations = std::make_shared<AcceptedFocusPresentationPublisher>(AcceptedFocusPresentationPublisher::Collaborators{
        .closureFocus = c.windowClosureFocus,
        .controller = c.presentation,
        .acceptedFocus = acceptedFocus,
        .deliveries = observedFocus,
        .activeDesktopPresentationAuthorization = activeDesktopAuthorization,
        .isCurrent = isCurrent});
    // The moves come last because the locals are still read above; afterwards they are null. The
    // field acceptedFocus receives the publisher acceptedFocusPresentations, not the local of the
    // same name, which lives on through the copies given to the two focus publishers.
    return std::make_shared<LayoutManagerPresentationPublishers>(LayoutManagerPresentationPublishers::Parts{
        .modelQueue = c.modelRuntime->queue(),
        .targets = c.visibleDesktopTargets,
        .parkedFrontRestoration = std::move(parked),
        .snapshots = std::move(snapshots),
        .observedFocus = std::move(observedFocus),
        .focusVisualIntents = std::move(intents),
        .structure = std::move(structure),
        .logicalWorkAreaOverlays = std::move(logicalWorkAreaOverlays),
        .acceptedFocus = std::move(acceptedFocusPresentations)});
}

void CorvaneAppSession::installPresentationLifecycleRefresh() {
    // Auto-tile is built at the next step: the refresh looks it up when it
    // is asked for, and does nothing once the session has gone.
    components_.presentation->setLifecycleRefreshHandler([lifetime = std::weak_ptr<CorvaneAppSession*>(lifetime_)] {
        // The token holds a pointer to the session, hence the double dereference below. Capturing
        // it weakly also keeps this handler from prolonging the token's life.
        const auto session = lifetime.lock();
        if (!session) return;
        // The local copy keeps the controller alive during the call. A refresh requested before
        // auto-tile exists is dropped, not queued for later.
        if (const auto autoTile = (*session)->components_.autoTile) autoTile->requestLifecyclePresentationRefresh();
    });
}

}  // namespace corvane
