/*
 * Assembles the window model's façade and passes its small queries on to the objects that own the
 * state. Service bundles arrive through setters after construction; the space-change, focus-model
 * and restricted-candidate bundles each sit behind a lock of their own, and the getters here read
 * a snapshot, so a caller keeps what it got even if the bundle is replaced meanwhile. The applier
 * and the enrollment controller are looked up in the runtime's components on each call.
 * timedModelSync runs a caller's work on the model queue and traces slow passes.
 */
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/DesktopPresentationCurrency.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

#include <charconv>

#include "CorvaneCore/layout/FocusAdoptionLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutManagerConstructionCallbacks.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/layout/WorkspaceLayoutController.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Without a format argument to_chars writes the shortest text that reads back as the same double,
// whatever the locale: 12.0 gives "12" and 0.5 gives "0.5". That never needs more than 64
// characters. The buffer is not null-terminated, so the end comes from result.ptr.
std::string layoutManagerNumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

// A rectangle at 0, 25 of size 1440 by 875 gives "{{0, 25}, {1440, 875}}".
std::string appKitRectangleText(const Rect& rect) {
    return "{{" + layoutManagerNumberText(rect.minX()) + ", " + layoutManagerNumberText(rect.minY()) + "}, {" +
           layoutManagerNumberText(rect.width()) + ", " + layoutManagerNumberText(rect.height()) + "}}";
}

LayoutManager::LayoutManager(Collaborators collaborators)
    : collaborators_(std::move(collaborators)) {
    // Made before the facets, which receive this object and may ask for the queue while they are
    // built.
    layerActivationQueue_ = collaborators_.dispatch.makeSerialQueue("corvane.layer-activation", QualityOfService::userInitiated);
    installLayoutManagerConstructionCallbacks(collaborators_);
    // The object has no shared owner until the constructor returns, so weak_from_this is still
    // empty here; a facet must ask for weak access later, not while it is being made.
    facets_ = makeLayoutManagerFacets(*this);
}

LayoutManager::~LayoutManager() = default;

// Assigned without a lock while enrollmentServices() hands out a reference to the field, so call
// it before other threads read the services.
void LayoutManager::setEnrollmentServices(EnrollmentServices services) { enrollmentServices_ = std::move(services); }

// Replaces the whole bundle at once: a service left empty in the new one is absent from then on.
void LayoutManager::setSpaceChangeServices(SpaceChangeServices services) {
    spaceChangeServices_.withLock([&](SpaceChangeServices& current) { current = std::move(services); });
}

LayoutManager::SpaceChangeServices LayoutManager::spaceChangeServices() const { return spaceChangeServices_.snapshot(); }

void LayoutManager::setFocusModelServices(FocusModelServices services) {
    focusModelServices_.withLock([&](FocusModelServices& current) { current = std::move(services); });
}

void LayoutManager::setRestrictedCandidateServices(RestrictedCandidateServices services) {
    restrictedCandidateServices_.withLock([&](RestrictedCandidateServices& current) { current = std::move(services); });
}

// Judges only the workspaceOperation part of the capability.
bool LayoutManager::explicitOperationIsCurrent(const ExplicitWorkspaceOperationCapability& capability) const {
    return collaborators_.operations.isCurrent(capability.workspaceOperation);
}

// Absent when the profile has no focused window, when no focus adoption service was handed in, or
// when the tracking ID no longer resolves to a runtime window.
std::optional<WindowClosureFocusBaselineSnapshot> LayoutManager::committedFocusBaseline(const DesktopProfile& profile) const {
    const auto& focused = profile.focusedWindowTrackingID();
    const auto adoption = spaceChangeServices().focusAdoption;
    if (!focused || !adoption) return std::nullopt;
    const auto window = profile.runtimeWindowRegistry()->runtimeWindow(*focused);
    if (!window) return std::nullopt;
    return adoption->focusBaselineSnapshot(*window, profile, std::nullopt);
}

bool LayoutManager::modelQueueIsCurrent() const { return collaborators_.runtime->queue()->isCurrent(); }

bool LayoutManager::isCurrent(const DesktopPresentationAuthorization& authorization) const {
    return facets_.presentationCurrency->isCurrent(authorization);
}

void LayoutManager::timedModelSync(std::string_view label, const std::function<void()>& body) {
    Runtime& runtime = collaborators_.dispatch;
    const double start = runtime.uptime();
    // Read before entering the queue, so that it describes the caller's thread and not the one the
    // body runs on.
    const bool mainThread = runtime.isMainThread();
    double entered = start;
    double end = start;
    collaborators_.runtime->queue()->sync([&] {
        entered = runtime.uptime();
        try {
            body();
        } catch (...) {
            // The end is taken before the exception goes on, so the body's time covers a failed
            // run too.
            end = runtime.uptime();
            throw;
        }
        end = runtime.uptime();
    });
    // Either limit alone is enough. With a start of 10.000, entry at 10.001 and end at 10.006, the
    // wait of 0.001 is below its limit, but the body's 0.005 reaches 0.004 and the pass is traced.
    if (entered - start >= 0.002 || end - entered >= 0.004) {
        collaborators_.log.trace("model.queue.sync", {},
                                 {{"label", std::string(label)},
                                  {"mainThread", mainThread ? "true" : "false"},
                                  {"waitMs", AppLog::millisecondsText(entered - start)},
                                  {"bodyMs", AppLog::millisecondsText(end - entered)}},
                                 collaborators_.log.desktop());
    }
}

std::shared_ptr<FocusPresentationPublisher> LayoutManager::focusPresentationPublisher() const { return focusModelServices_.snapshot().presentation; }
LayoutManager::FocusModelServices LayoutManager::focusModelServices() const { return focusModelServices_.snapshot(); }

// The result may be an empty function, and calling one throws std::bad_function_call, so test it
// first.
std::function<void(const std::string& reason)> LayoutManager::directionalIntentClearing() const {
    return focusModelServices_.snapshot().clearAllDirectionalIntent;
}

std::function<void(const DesktopProfile& profile, std::int64_t workAreaID, const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow)>
LayoutManager::activeWorkAreaLaunchDestinationPublishing() const {
    return focusModelServices_.snapshot().publishActiveWorkAreaLaunchDestination;
}

std::shared_ptr<WorkspaceFocusExecutor> LayoutManager::focusExecutor() const { return focusModelServices_.snapshot().executor; }

// The reference points into the runtime's components: they must be built before the call, and it
// must not be kept beyond their lifetime.
const LayoutApplier& LayoutManager::layoutApplier() const {
    return collaborators_.runtime->components().workspaceLayoutController->applier();
}


WindowEnrollmentController& LayoutManager::enrollmentController() const {
    return *collaborators_.runtime->components().windowEnrollmentController;
}

// Each call asks the provider again, and two lists may differ; take one and pass it on when
// several answers must agree.
LayoutManager::Snapshots LayoutManager::currentSnapshots() const { return layoutApplier().snapshots(); }

void LayoutManager::setAutomaticWindowPlacements(std::map<Uuid, AutomaticWindowPlacementRecord> placements) {
    enrollmentController().setPlacements(std::move(placements));
}

}  // namespace corvane
