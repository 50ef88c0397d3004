/*
 * Holds the shared machinery that overlay deliveries go through: parts made on first use, the hop
 * to the main queue, the epoch check, and the helpers that prepare and render a scene. A request
 * takes its epoch on the calling thread, is posted through onMain, and reaches a host only if
 * withCurrentPresentationEpoch still accepts that epoch. The scene state, the forced-reveal flag
 * and the lazy parts have no lock of their own, so they are to be touched on the main thread only.
 */
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "CorvaneCore/layout/CurrentAppearanceSettings.hpp"
#include "CorvaneCore/overlays/OverlayCompletionOnce.hpp"
#include "CorvaneCore/overlays/OverlayScreenResolver.hpp"
#include "CorvaneCore/overlays/OverlayStartupDeliveryBuffer.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/WindowSnapshotMemo.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

// About one display refresh: deliveries at least this slow are traced.
constexpr double kOverlaySlowDeliverySeconds = 0.016;
// Uptime differences of exactly one refresh can round a hair below it.
constexpr double kOverlaySlowDeliveryRounding = 1e-9;

// An empty factory and one that returns null end in the same logic_error. The caller stores the
// host only on success, so a failed attempt leaves its member null and the next use tries again.
template <class Host>
std::shared_ptr<Host> overlayMadeHost(const std::function<std::shared_ptr<Host>()>& factory, const char* name) {
    std::shared_ptr<Host> host = factory ? factory() : nullptr;
    if (!host) throw std::logic_error(std::string("overlay controller has no ") + name + " host");
    return host;
}

}  // namespace

std::shared_ptr<WorkAreaOverlayController> WorkAreaOverlayController::make(Collaborators collaborators) {
    // The constructor is private, which rules out make_shared. Shared ownership is required:
    // without it weak_from_this would be empty and onMain would drop every step.
    return std::shared_ptr<WorkAreaOverlayController>(new WorkAreaOverlayController(std::move(collaborators)));
}

// The gate is built from the stored collaborators, not from the moved parameter, so collaborators_
// must stay declared before presentationGate_.
WorkAreaOverlayController::WorkAreaOverlayController(Collaborators collaborators)
    : collaborators_(std::move(collaborators)), presentationGate_(collaborators_.runtime) {}

// Defined here because the header only forward-declares the types held by unique_ptr, and
// destroying them needs the complete types.
WorkAreaOverlayController::~WorkAreaOverlayController() = default;

// --- Lazy parts ---

OverlayStartupDeliveryBuffer& WorkAreaOverlayController::startupDeliveries() {
    if (!startupDeliveries_) startupDeliveries_ = std::make_unique<OverlayStartupDeliveryBuffer>(collaborators_.log);
    return *startupDeliveries_;
}

OverlayPersistentHosting& WorkAreaOverlayController::persistentHost() {
    if (!persistentHost_) persistentHost_ = overlayMadeHost(collaborators_.hostFactories.makePersistentHost, "persistent");
    return *persistentHost_;
}

OverlayLayoutPreviewHosting& WorkAreaOverlayController::layoutPreviewHost() {
    if (!layoutPreviewHost_) layoutPreviewHost_ = overlayMadeHost(collaborators_.hostFactories.makeLayoutPreviewHost, "layout preview");
    return *layoutPreviewHost_;
}

OverlayNoticeHosting& WorkAreaOverlayController::noticeHost() {
    if (!noticeHost_) noticeHost_ = overlayMadeHost(collaborators_.hostFactories.makeNoticeHost, "notice");
    return *noticeHost_;
}

WindowSnapshotMemo& WorkAreaOverlayController::windowSnapshots() {
    if (!windowSnapshots_) {
        WindowSnapshotMemo::Provider provider = collaborators_.windowSnapshotProvider;
        // Without a provider the memo reads an empty window list, so a cover decision sees no
        // windows instead of calling an empty function.
        if (!provider) provider = [] { return std::vector<DebugWindowSnapshot>{}; };
        windowSnapshots_ = std::make_unique<WindowSnapshotMemo>(WindowSnapshotMemo::kDefaultInterval, collaborators_.runtime.clock(), provider);
    }
    return *windowSnapshots_;
}

bool WorkAreaOverlayController::isPresentationReady() { return startupDeliveries().isReady(); }

// --- Core ---

void WorkAreaOverlayController::onMain(std::function<void(WorkAreaOverlayController&)> step) { onMain(std::move(step), nullptr); }

void WorkAreaOverlayController::onMain(std::function<void(WorkAreaOverlayController&)> step, std::function<void()> whenGone) {
    // The weak capture keeps a queued step from prolonging the controller's life, while the lock
    // keeps it alive during the step. If it is gone, whenGone runs in place of the step, which
    // lets a caller that owes a completion still deliver it.
    collaborators_.runtime.mainQueue()->async([weak = weak_from_this(), step = std::move(step), whenGone = std::move(whenGone)] {
        if (const auto self = weak.lock()) {
            step(*self);
        } else if (whenGone) {
            whenGone();
        }
    });
}

void WorkAreaOverlayController::beginPresentationAfterApplicationLaunch() {
    onMain([](WorkAreaOverlayController& self) { self.startupDeliveries().becomeReady(); });
}

void WorkAreaOverlayController::hide() {
    // Advanced on the calling thread, before the step is posted. Inside the step it would come too
    // late: a request made after hide() but before the step ran would capture the old epoch and be
    // refused with the ones it follows.
    presentationGate_.advance();
    onMain([](WorkAreaOverlayController& self) {
        // The waiting deliveries are drained before the hosts are hidden, so none of them is left
        // to draw over the hidden state later.
        self.startupDeliveries().drain(FocusPresentationOutcome::abandonedByPresentationHide);
        self.hideAllOnMain();
    });
}

void WorkAreaOverlayController::hideAllOnMain() {
    // The window list read for what was drawn may predate the change that
    // hid it: a window that enters full screen takes the monitor's frame a
    // moment after its state changed, and the next cover decision must see it.
    if (windowSnapshots_) windowSnapshots_->forget();
    sceneState_ = OverlaySceneReducer::reduce(sceneState_, {OverlaySceneEvent::HideAll{}}).state;
    baseSceneCollectionBehavior_.reset();
    // These accessors make a host that does not exist yet, so even a first hide needs all three
    // factories. The snapshot memo above is tested directly and is not created just to be emptied.
    persistentHost().hidePersistent();
    layoutPreviewHost().hideLayoutPreview();
    noticeHost().hideNotice();
}

bool WorkAreaOverlayController::withCurrentPresentationEpoch(std::uint64_t epoch, const std::function<void()>& body) {
    // Runs before the epoch is compared and outside the gate, so stale backgrounds are dropped
    // even when the body is then refused.
    persistentHost().validateBackgrounds();
    // The gate answers with an optional; the body returns true merely to give it a value, so an
    // empty one means that the body did not run.
    return presentationGate_.runIfCurrent(epoch, [&] {
        body();
        return true;
    }).has_value();
}

bool WorkAreaOverlayController::authorizationIsCurrent(const DesktopPresentationAuthorization& authorization, const Validation& validate) {
    // A supersession authority, when present, decides alone and validate is not asked. Its refusal
    // is recorded on the authority itself. Without one the decision falls to validate, and an
    // empty validate refuses.
    if (const auto& authority = authorization.supersessionAuthority) {
        if (authority->authorizationIsCurrent()) return true;
        authority->setSupersessionWasObserved(true);
        return false;
    }
    return validate && validate(authorization);
}

// --- Shared preparation ---

std::optional<OverlayScreenResolution> WorkAreaOverlayController::resolveScreen(const std::vector<Rect>& frames,
                                                                               const std::vector<OverlayScreenDescriptor>& screens) const {
    return OverlayScreenResolver::resolve(frames, screens);
}

bool WorkAreaOverlayController::isCovered(const OverlayScreenResolution& resolution, const std::vector<OverlayScreenDescriptor>& screens,
                                          const std::set<std::int64_t>& managedWindowIDs) {
    // The window list comes through the memo and can be older than this call, which is why
    // hideAllOnMain makes the memo forget it.
    return isCoveredByApplicationWindow(resolution, {screens, windowSnapshots().snapshots(), managedWindowIDs, collaborators_.ownProcessID,
                                                     collaborators_.isRegularApplication});
}

AppearanceSettings WorkAreaOverlayController::currentAppearance() const {
    // Read anew on every call, so a prepared delivery carries the settings of its own moment;
    // without a store the defaults apply.
    return collaborators_.appearanceSettingsStore ? collaborators_.appearanceSettingsStore->settings() : AppearanceSettings{};
}

OverlayWindowCollectionBehavior WorkAreaOverlayController::collectionBehavior(const DesktopPresentationScope& scope) {
    // Every scope other than ActiveDesktop gets the behavior for all Desktops.
    return scope.as<DesktopPresentationScope::ActiveDesktop>() ? overlay_collection_behavior::kActiveDesktop
                                                               : overlay_collection_behavior::kAllDesktops;
}

void WorkAreaOverlayController::render(const OverlayRenderSnapshot& snapshot, const OverlayScreenResolution& resolution,
                                       OverlayWindowCollectionBehavior behavior, const AppearanceSettings& appearance, bool revealsStackBar,
                                       double duration) {
    persistentHost().apply(snapshot, resolution, behavior, appearance, revealsStackBar, duration);
}

bool WorkAreaOverlayController::revealsStackBar(const std::optional<StackHUDState>& previous, const std::optional<OverlayRenderSnapshot>& current) {
    // Returns before the flag is touched. With a reveal forced, a render without a stack bar gives
    // false and keeps the flag; the next one with a bar gives true and clears it, and after that
    // the policy decides alone.
    if (!current || !current->stackBar) return false;
    const bool reveals = stackBarRevealLifecycle_.requiresReveal || StackHUDRevealPolicy::shouldReveal(previous, current->stackBar);
    stackBarRevealLifecycle_.requiresReveal = false;
    return reveals;
}

bool WorkAreaOverlayController::holdsIntentOfAnotherProfile(const std::string& profileID) const {
    // False also when there is no intent at all, so it does not prove that the profile holds one.
    return sceneState_.focusVisualIntent && sceneState_.focusVisualIntent->profileID != profileID;
}

void WorkAreaOverlayController::traceSlowDelivery(const char* kind, const std::string& outcome, double t0, double t1, double t2) const {
    // The times are in seconds: t0 to t1 is preparation, t1 to t2 application. With 10.000, 10.004
    // and 10.020 the trace says 4, 16 and 20 ms. A total of 0.015 is skipped, while one that
    // rounds to just under 0.016 is still traced thanks to the small allowance.
    if (t2 - t0 < kOverlaySlowDeliverySeconds - kOverlaySlowDeliveryRounding) return;
    const AppLog& log = collaborators_.log;
    log.trace("overlay.delivery.applied", {},
              {{"applyMs", AppLog::millisecondsText(t2 - t1)},
               {"kind", kind},
               {"outcome", outcome},
               {"prepareMs", AppLog::millisecondsText(t1 - t0)},
               {"totalMs", AppLog::millisecondsText(t2 - t0)}},
              log.desktop());
}

// --- Forwarding to the persistent host ---

void WorkAreaOverlayController::setOnResizeControl(OverlayPersistentHosting::ResizeControlHandler handler) {
    // This and the forwards below create the persistent host if needed, so handlers can be
    // installed before anything has been drawn.
    persistentHost().setOnResizeControl(std::move(handler));
}
void WorkAreaOverlayController::setResizing(bool isResizing) { persistentHost().setResizing(isResizing); }
void WorkAreaOverlayController::setOnStackBarSelection(OverlayPersistentHosting::StackBarSelectionHandler handler) {
    persistentHost().setOnStackBarSelection(std::move(handler));
}
void WorkAreaOverlayController::setOnStackBarReorder(OverlayPersistentHosting::StackBarReorderHandler handler) {
    persistentHost().setOnStackBarReorder(std::move(handler));
}
void WorkAreaOverlayController::setOnStackBarMove(OverlayPersistentHosting::StackBarMoveHandler handler) {
    persistentHost().setOnStackBarMove(std::move(handler));
}
void WorkAreaOverlayController::setLoadDragDestinations(OverlayPersistentHosting::DragDestinationsLoader loader) {
    persistentHost().setLoadDragDestinations(std::move(loader));
}

}  // namespace corvane
