/*
 * Builds a test world in which a LayoutManager works on a simulated desktop, with real stores and
 * controllers next to fakes and recorders. Parts creates the components in declaration order,
 * ending with the manager, and LayoutWorld offers them to tests under its own member names. The
 * constructor then shows one space, fetches its profile and clears the log, so a test starts from
 * a known state. From there a test opens windows by title, sets up the profile directly, stages
 * focus changes, and reads back frames, write order, errors and traces.
 */
#include "CorvaneCore/layout/LayoutTestWorld.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/focus/FullScreenFocusReturnCoordinator.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/layout/LayoutWorldCollaborators.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"
#include "CorvaneCore/model/SystemDisplayGeometryProvider.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/layout/WorkspaceLayoutController.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceCoordinator.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "Support/enrollment/FakeEnrollmentLayoutOperations.hpp"
#include "Support/focus/RecordingFocusModelLayoutOperations.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "Support/menubar/FakeAppearanceSettingsStore.hpp"
#include "Support/presentation/FakeVisibleTargetPresentationChecks.hpp"
#include "Support/presentation/RecordingFocusPresentationArbiter.hpp"
#include "Support/presentation/RecordingWorkspacePresentationController.hpp"
#include "Support/retirement/RecordingWindowRetirementCoordinator.hpp"

namespace corvane::testing {

// Makes a second record for a window that already has one: element, process, title and launch date
// are taken over, while tracking ID, window ID and evidence come from the caller. The window ID
// may be nullopt. Role and subrole are fixed, so the result is a standard window whatever subrole
// the source was opened with.
std::shared_ptr<ManagedWindow> recordOf(const ManagedWindow& window, std::uint32_t number, std::optional<std::int64_t> windowID,
                                        CGWindowBindingEvidence evidence) {
    return ManagedWindow::make({.element = window.element(), .appElement = window.appElement(), .pid = window.pid(), .appName = window.appName(),
                                .bundleIdentifier = window.bundleIdentifier(), .title = window.title(), .role = "AXWindow",
                                .subrole = "AXStandardWindow", .windowID = windowID, .windowIDEvidence = evidence,
                                .processLaunchDate = window.processLaunchDate(), .trackingID = trackingIDNumber(number)});
}

// The world's components, in the order they are built: each works through
// those above it and the owner's simulated desktop.
struct LayoutWorld::Parts {
    // The field initialisers below run here and already use the owner, so the simulated desktop in
    // its base class must exist by then. LayoutWorld members that are initialised after parts_ may
    // not be read during this construction, only later from callbacks.
    explicit Parts(LayoutWorld& owner) : owner(owner) {}

    // Gathers the parts for a LayoutManager; just the model runtime comes from the caller.
    // Pointers made with an empty shared_ptr<void> own nothing: they let plain members such as
    // operations, boundary and closure go where a shared_ptr is wanted without being deleted, and
    // must not be used after Parts is gone. The two uptime providers differ: frame retries read
    // the hand-set retryClock, while automatic ownership follows the simulated runtime.
    LayoutWorldCollaborators collaborators(std::shared_ptr<WorkspaceModelRuntime> model) { return LayoutWorldCollaborators{{
        .runtime = std::move(model),
        .accessibility = owner.windows,
        .frameEffects = boundary,
        .transactionExecutor = transactionExecutor,
        .operations = operations,
        .commitArbitration = arbitration,
        .focusTransitions = focusTransitions,
        .geometryGate = geometryGate,
        .focusModel = focusModel,
        .desktopTracking = *desktopTracking,
        .enrollment = enrollment,
        .log = owner.log,
        .configuration = owner.configuration,
        .ownProcessIdentifier = 1,
        .automaticFrameRetryUptimeProvider = [this] { return retryClock; },
        .automaticOwnershipUptimeProvider = [this] { return owner.runtime.uptime(); },
        .managementState = managementState,
        .managementStore = managementStore,
        .desktopShortcutAuthority = desktopShortcutAuthority,
        .inputServices = input,
        .processServices = owner.platform.processServices,
        .logicalWorkAreaFocus = logicalFocus,
        .visibleTargetPresentationChecks = presentationChecks,
        .presentationAuthorityIDs = std::make_shared<SeededUuidGenerator>(11),
        .dispatch = owner.runtime,
        .operationControllers = {.operations = std::shared_ptr<WorkspaceOperationCoordinator>(std::shared_ptr<void>{}, &operations),
                                 .frameEffects = std::shared_ptr<WindowFrameEffectBoundary>(std::shared_ptr<void>{}, &boundary),
                                 .explicitController = explicitController,
                                 .automatic = automatic},
        .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<void>{}, &closure),
        .fullScreenFocusReturn = fullScreenFocusReturn,
        .launchArbiter = launchArbiter,
        .launchPresentations = launchPresentations,
        .presentationArbiter = presentationArbiter,
        .spaceOwnership = spaceOwnership,
    }}; }

    // Declared first because nearly everything below is built from it. Callbacks capture the world
    // itself through this reference and not the Parts object.
    LayoutWorld& owner;
    // Stands above the stores that keep their files in it, and so is destroyed after them.
    ScratchFolder folder;
    std::shared_ptr<SwitchableDisplayGeometry> geometry = std::make_shared<SwitchableDisplayGeometry>(
        std::make_shared<SystemDisplayGeometryProvider>(owner.platform.screens, owner.platform.windowServer));
    // Taken from the simulated window server for the first display, so that the space below
    // belongs to a display that the geometry provider can also find.
    std::string displayIdentifier = SystemDisplayGeometryProvider::displayIdentifier(*owner.platform.windowServer, owner.desktop.displayID(0));
    NativeSpaceInfo space = nativeSpace(1, "SPACE-1", displayIdentifier);
    std::shared_ptr<FakeAppearanceSettingsStore> appearance = std::make_shared<FakeAppearanceSettingsStore>();
    // One boundary is shared by the transaction executor, the workspace layout controller and the
    // manager's collaborators, so their frame effects meet in one place.
    WindowFrameEffectBoundary boundary{owner.runtime, owner.windows};
    LayoutTransactionExecutor transactionExecutor{owner.windows.frameAccessor(), boundary};
    std::shared_ptr<FakeNativeSpaceProvider> spaces = std::make_shared<FakeNativeSpaceProvider>();
    LayoutStore layoutStore{folder / "layouts.json", owner.log};
    SpaceLayoutStore spaceLayoutStore{folder / "space-layouts.json", owner.log};
    RecordingWindowRetirementCoordinator retirement;
    // The model runtime and the identity reconciler are each given their own copy-constructed
    // store, so neither holds this object itself.
    WorkspaceStateStore stateStore{nullptr, false, owner.log};
    std::shared_ptr<RecordingWorkspacePresentationController> presentation = std::make_shared<RecordingWorkspacePresentationController>();
    // Wires real layout, enrollment, identity and profile components around a recording
    // presentation controller. The components set to nullptr are not supplied by this world. The
    // two lambdas ask the window server when they are called, so they see windows and display
    // bounds as they are then, not as they were at construction. The layout store is passed as a
    // pointer that owns nothing, because Parts holds it as a plain member.
    std::shared_ptr<WorkspaceModelRuntime> modelRuntime = std::make_shared<WorkspaceModelRuntime>(
        owner.runtime, WorkspaceModelRuntime::Components{
                           .workspaceLayoutController = std::make_shared<WorkspaceLayoutController>(
                               owner.windows, boundary, [&owner = owner] { return DebugWindows::snapshots(*owner.platform.windowServer); },
                               *geometry, appearance,
                               [&owner = owner] { return owner.platform.windowServer->displayBounds(owner.platform.windowServer->mainDisplay()); }),
                           .workspacePresentationController = presentation,
                           .windowEnrollmentPolicy = nullptr,
                           .windowEnrollmentController = std::make_shared<WindowEnrollmentController>(),
                           .workspaceStateReducer = nullptr,
                           .workspaceStateStore = std::make_shared<WorkspaceStateStore>(stateStore),
                           .canonicalWindowRegistry = nullptr,
                           .windowRetirementCoordinator = nullptr,
                           .windowIdentityReconciler =
                               std::make_shared<WindowIdentityReconciler>(owner.windows, std::make_shared<WorkspaceStateStore>(stateStore), nullptr, false, retirement, owner.log),
                           .layoutStore = std::shared_ptr<LayoutStore>(std::shared_ptr<void>{}, &layoutStore),
                           .profileStore = std::make_shared<DesktopProfileStore>(
                               layoutStore, spaceLayoutStore, spaces, owner.log,
                               DesktopProfile::Collaborators{.uuidGenerator = std::make_shared<SeededUuidGenerator>(7), .log = {}}),
                           .displayGeometryProvider = geometry,
                       });
    // Held by value, yet needed as a shared_ptr by the automatic coordinator and the
    // collaborators; both get pointers that own nothing to this one object.
    WorkspaceOperationCoordinator operations;
    // Created before the closure coordinator, which takes it; the commit arbitration in turn takes
    // the closure coordinator. These three have to keep their order.
    std::shared_ptr<WindowClosureExplicitEffectApplicationGate> gate =
        std::make_shared<WindowClosureExplicitEffectApplicationGate>(owner.runtime, owner.log);
    FakeWindowClosureFocusCoordinator closure{owner.runtime, gate};
    ModelCommitArbitration arbitration{closure, owner.log, owner.uuids};
    // Both callbacks pass the transition on to the simulated windows, so that window access and
    // focus control agree on which transition is running.
    WorkspaceFocusController focusTransitions{owner.runtime,
                                              [&owner = owner](FocusTransitionID id) {
                                                  owner.windows.beginFocusTransition(id);
                                                  // The hook is looked up when the callback runs, so a
                                                  // test may set or change it long after construction.
                                                  // An empty hook is skipped, since calling an empty
                                                  // std::function throws.
                                                  if (owner.onFocusTransitionBegin) owner.onFocusTransitionBegin(id);
                                              },
                                              [&owner = owner](FocusTransitionID id) { owner.windows.endFocusTransition(id); }};
    RecordingAutomaticGeometryAuthorityGate geometryGate;
    RecordingFocusModelLayoutOperations focusModel;
    // Also the place where a test steps into a running move: clickDuringMove() installs its
    // callback here.
    std::shared_ptr<FakeDesktopTrackingLayoutOperations> desktopTracking = std::make_shared<FakeDesktopTrackingLayoutOperations>();
    FakeEnrollmentLayoutOperations enrollment;
    std::shared_ptr<ManagementStateController> managementState = std::make_shared<ManagementStateController>(nullptr, owner.log);
    std::shared_ptr<DesktopManagementStore> managementStore =
        std::make_shared<DesktopManagementStore>(folder / "desktop-management.json", owner.log.app());
    std::shared_ptr<FakeConfiguredDesktopShortcutAuthority> desktopShortcutAuthority = std::make_shared<FakeConfiguredDesktopShortcutAuthority>();
    std::shared_ptr<SimInput> input = std::make_shared<SimInput>(owner.runtime);
    // Stands still until it is assigned: if the simulated runtime advances by 5 seconds, frame
    // retries still read 1000. A test of retry delays therefore has to move this value itself.
    double retryClock = 1000;
    std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus =
        std::make_shared<LogicalWorkAreaFocusStore>(std::make_shared<DirectionalIntentGeneration>());
    std::shared_ptr<FakeVisibleTargetPresentationChecks> presentationChecks = std::make_shared<FakeVisibleTargetPresentationChecks>();
    std::shared_ptr<RecordingExplicitLayoutController> explicitController = std::make_shared<RecordingExplicitLayoutController>(operations);
    std::shared_ptr<FakeAutomaticWorkspaceCoordinator> automatic = std::make_shared<FakeAutomaticWorkspaceCoordinator>(
        owner.runtime, owner.log, std::shared_ptr<WorkspaceOperationCoordinator>(std::shared_ptr<void>{}, &operations));
    // Seeded generators are not shared: 7 serves the desktop profiles, 11 the presentation
    // authority, 13 space ownership and 17 this coordinator. Drawing one more ID in one component
    // leaves the IDs of the others as they were.
    std::shared_ptr<FullScreenFocusReturnCoordinator> fullScreenFocusReturn =
        std::make_shared<FullScreenFocusReturnCoordinator>(owner.runtime, std::make_shared<SeededUuidGenerator>(17));
    std::shared_ptr<RecordingLaunchArbiter> launchArbiter = std::make_shared<RecordingLaunchArbiter>();
    std::shared_ptr<RecordingLaunchPresentations> launchPresentations = std::make_shared<RecordingLaunchPresentations>();
    std::shared_ptr<RecordingFocusPresentationArbiter> presentationArbiter = std::make_shared<RecordingFocusPresentationArbiter>();
    std::shared_ptr<AutomaticSpaceOwnershipCoordinator> spaceOwnership =
        std::make_shared<AutomaticSpaceOwnershipCoordinator>(owner.runtime, std::make_shared<SeededUuidGenerator>(13), std::nullopt);
    // Has to stay last, because collaborators() reads the fields above and a field declared below
    // would not be initialised yet. A new part that the manager needs goes above this line.
    std::shared_ptr<LayoutManager> manager = std::make_shared<LayoutManager>(collaborators(modelRuntime));
};

// The configuration must be in place before Parts is built, since creating the manager reads it
// through the owner, and parts_ must exist before the members that are taken from it. What counts
// is the order of declaration in the class; the order of this list has no effect on it.
LayoutWorld::LayoutWorld(AppConfiguration configuration, std::uint64_t seed)
    : ControllerWorld(2, seed),
      configuration(std::move(configuration)),
      parts_(std::make_unique<Parts>(*this)),
      folder(parts_->folder),
      geometry(parts_->geometry),
      displayIdentifier(parts_->displayIdentifier),
      space(parts_->space),
      appearance(parts_->appearance),
      boundary(parts_->boundary),
      transactionExecutor(parts_->transactionExecutor),
      spaces(parts_->spaces),
      layoutStore(parts_->layoutStore),
      spaceLayoutStore(parts_->spaceLayoutStore),
      retirement(parts_->retirement),
      stateStore(parts_->stateStore),
      presentation(parts_->presentation),
      modelRuntime(parts_->modelRuntime),
      operations(parts_->operations),
      gate(parts_->gate),
      closure(parts_->closure),
      arbitration(parts_->arbitration),
      focusTransitions(parts_->focusTransitions),
      geometryGate(parts_->geometryGate),
      focusModel(parts_->focusModel),
      desktopTracking(parts_->desktopTracking),
      enrollment(parts_->enrollment),
      managementState(parts_->managementState),
      managementStore(parts_->managementStore),
      desktopShortcutAuthority(parts_->desktopShortcutAuthority),
      input(parts_->input),
      retryClock(parts_->retryClock),
      logicalFocus(parts_->logicalFocus),
      presentationChecks(parts_->presentationChecks),
      explicitController(parts_->explicitController),
      automatic(parts_->automatic),
      fullScreenFocusReturn(parts_->fullScreenFocusReturn),
      launchArbiter(parts_->launchArbiter),
      launchPresentations(parts_->launchPresentations),
      presentationArbiter(parts_->presentationArbiter),
      spaceOwnership(parts_->spaceOwnership),
      manager(parts_->manager) {
    spaces->show(space);
    profile = modelRuntime->components().profileStore->profile(space);
    // Keeps the tracking fake on the same space as the profile, so the manager's view of the
    // active desktop matches the one that tests set up.
    desktopTracking->activeNativeSpaceID = profile->nativeSpaceID();
    // Drops whatever the setup logged, so layoutErrors() and traces() report what happened after
    // construction.
    systemLog.clear();
}

// Defined here because Parts is complete only in this source file, and deleting it through parts_
// needs the complete type.
LayoutWorld::~LayoutWorld() = default;

// Opens a window and returns its record. The title is the key by which the other helpers find the
// window, so opening a second one with the same title makes frameOf() and clickDuringMove() refer
// to the newer.
std::shared_ptr<ManagedWindow> LayoutWorld::open(const std::string& app, const std::string& title, Rect frame, int onDesktop, std::string subrole) {
    // An app is started for its first window only; later windows share its process.
    if (!launched.contains(app)) {
        desktop.app(app);
        launched.insert(app);
    }
    SimWindowSpec spec{.pid = desktop.pid(app), .title = title, .frame = frame, .subrole = std::move(subrole)};
    // For 0 or less the spec keeps its own default for spaces; with 2 the window is placed on what
    // desktop.desktop(2) returns.
    if (onDesktop > 0) spec.spaces = {desktop.desktop(onDesktop)};
    windowNumbers[title] = world().openWindow(spec);
    return record(windowNumbers[title]);
}

// at() throws for a title that was not opened, where the index operator would add an entry for it.
Rect LayoutWorld::frameOf(const std::string& title) const { return world().accessibilityFrame(windowNumbers.at(title)); }

// The parameter hides the world's application configuration of the same name; what is applied is
// the work area configuration.
void LayoutWorld::layout(const DesktopWorkAreaConfiguration& configuration) { shape(*profile, configuration); }

// Writes the stack straight into the profile's window registry without going through the manager,
// which makes it a way to set a starting state. The focused index counts positions in the given
// list.
void LayoutWorld::stack(std::int64_t workAreaID, const std::vector<std::shared_ptr<ManagedWindow>>& windows, int focusedIndex) {
    profile->runtimeWindowRegistry()->replaceStack(windows, focusedIndex, {}, workAreaID, profile->nativeSpaceID());
}

std::shared_ptr<WorkArea> LayoutWorld::workArea(std::int64_t id) const { return profile->workAreas().at(id); }

// Lists windows in the order in which their attributes were written, merging neighbouring repeats:
// writes to A, A, B, A give A, B, A. A window can thus appear again if the writes went back to it.
std::vector<std::string> LayoutWorld::writeOrder() const {
    std::vector<std::string> titles;
    for (const auto& effect : world().effects()) {
        if (effect.kind != SimEffectKind::attributeWrite || !effect.window) continue;
        // The title is the one in the present snapshot, not the one at the time of the write.
        const std::string title = world().snapshot().windows.at(*effect.window).title;
        if (titles.empty() || titles.back() != title) titles.push_back(title);
    }
    return titles;
}

std::vector<std::string> LayoutWorld::layoutErrors() const {
    std::vector<std::string> lines;
    for (const auto& entry : systemLog.entries()) {
        if (entry.category == "layout" && entry.level == LogLevel::error) {
            // Reading the errors also checks them: a layout error that was not logged as private
            // fails the calling test, but is still returned.
            EXPECT_TRUE(entry.isPrivate) << entry.message;
            lines.push_back(entry.message);
        }
    }
    return lines;
}

std::vector<std::string> LayoutWorld::traces(std::string_view event) const { return traceEvents(systemLog, event); }

// Begins transitions until the current ID reaches the wanted number, completing the previous one
// before each new one. With IDs rising by one, a current 2 and a wanted 4 pass through 3 and end
// at 4. The ID can only move forwards: a current 5 is returned unchanged when 3 is wanted. Without
// a current transition at least one is begun.
FocusTransitionID LayoutWorld::makeFocusTransitionCurrent(std::uint64_t rawValue) {
    std::optional<FocusTransitionID> began = focusTransitions.currentTransitionID();
    while (!began || began->rawValue < rawValue) {
        if (began) focusTransitions.complete(*began, false);
        began = focusTransitions.begin(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, {}, {}).id;
    }
    return *began;
}

// Does nothing at once: it installs a callback that focuses the window when the move reaches the
// chosen lease check. Another call replaces the callback.
void LayoutWorld::clickDuringMove(const ClickDuringMove& click, const std::string& title, FocusTransitionID transition,
                                  std::function<void()> endsMoveLeases) {
    desktopTracking->beforeLeaseCheck = [this, click, title, transition, endsMoveLeases = std::move(endsMoveLeases)](int check) {
        if (check != click.check) return;
        // The title is looked up when the click happens, so the window may be opened after this
        // setup but must exist by then.
        world().focusWindow(windowNumbers.at(title));
        if (click.transitionBegins) {
            // The old transaction is marked as superseded and its leases are ended before the new
            // transition begins, so the move finds itself replaced by the time the new one is
            // current.
            desktopTracking->supersededTransactions.insert(transition.rawValue);
            // May be empty when a test has no leases to end.
            if (endsMoveLeases) endsMoveLeases();
            focusTransitions.begin(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, {}, {});
        }
        // Independent of the new transition: a click can do both, either or neither.
        if (click.closureTakesTheDesktop) closure.setFocusOwner(profile->nativeSpaceID(), true);
    };
}

void LayoutWorld::endCurrentFocusTransition() {
    // Has no effect when no transition is current, so a test can call it without asking first.
    if (const auto current = focusTransitions.currentTransitionID()) focusTransitions.complete(*current, false);
}

// The simulated runtime's time, which is separate from retryClock.
double LayoutWorld::now() { return runtime.uptime(); }

// For a further manager over another model runtime. It shares the other parts with the world's own
// manager, so both act on the same operations and recorders, but it gets a new presentation ID
// generator that starts again from seed 11.
LayoutWorldCollaborators LayoutWorld::managerCollaborators(std::shared_ptr<WorkspaceModelRuntime> model) {
    return parts_->collaborators(std::move(model));
}

const LayoutApplier& LayoutWorld::applier() const { return manager->layoutApplier(); }

// The real controller inside the model runtime, not the enrollment fake that is passed to the
// manager.
WindowEnrollmentController& LayoutWorld::enrollmentController() const { return *modelRuntime->components().windowEnrollmentController; }

}  // namespace corvane::testing
