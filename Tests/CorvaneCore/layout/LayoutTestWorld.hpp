#pragma once

// A simulated desktop (one 1440 x 900 display, usable from y 24, Desktops 1
// and 2) with the window controller, the frame-effect boundary, the layout
// applier and a layout manager over it, and a Desktop profile whose windows
// are records of simulated windows. Services of other subsystems are fakes
// the tests set.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/WindowEnrollmentController.hpp"
#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/SystemDisplayGeometryProvider.hpp"
#include "CorvaneCore/navigation/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "CorvaneCore/system/ControllerTestWorld.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/workspace/WorkspaceLayoutController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "Support/enrollment/FakeEnrollmentLayoutOperations.hpp"
#include "Support/focus/RecordingFocusModelLayoutOperations.hpp"
#include "Support/menubar/FakeAppearanceSettingsStore.hpp"
#include "Support/presentation/FakeVisibleTargetPresentationChecks.hpp"
#include "Support/retirement/RecordingWindowRetirementCoordinator.hpp"
#include "Support/system/FakeNativeSpaceProvider.hpp"
#include "CorvaneCore/focus/FullScreenFocusReturnCoordinator.hpp"
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceCoordinator.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "Support/presentation/RecordingFocusPresentationArbiter.hpp"
#include "Support/presentation/RecordingWorkspacePresentationController.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"

namespace corvane::testing {

// The system's geometry, or one display a test sets in its place.
class SwitchableDisplayGeometry final : public DisplayGeometryProviding {
public:
    explicit SwitchableDisplayGeometry(std::shared_ptr<DisplayGeometryProviding> system) : system_(std::move(system)) {}

    std::optional<DisplayGeometry> geometry(const std::optional<std::string>& displayIdentifier) const override {
        if (unavailable) return std::nullopt;
        if (const auto overridden = displayIdentifier ? overrides.find(*displayIdentifier) : overrides.end(); overridden != overrides.end()) {
            return overridden->second;
        }
        return fixed ? fixed : system_->geometry(displayIdentifier);
    }
    std::optional<DisplayGeometry> exactGeometry(const std::optional<std::string>& displayIdentifier) const override {
        if (unavailable) return std::nullopt;
        return fixed ? fixed : system_->exactGeometry(displayIdentifier);
    }

    std::optional<DisplayGeometry> fixed;
    // One display's geometry in place of the system's, by identifier.
    std::map<std::string, DisplayGeometry> overrides;
    bool unavailable = false;

private:
    std::shared_ptr<DisplayGeometryProviding> system_;
};

// A display whose visible frame is 0...1000 both ways in both systems.
inline DisplayGeometry squareDisplay(const std::string& identifier) {
    return {identifier, Rect(0, 0, 1000, 1000), Rect(0, 0, 1000, 1000), Rect(0, 0, 1000, 1000), Rect(0, 0, 1000, 1000)};
}

inline NativeSpaceInfo nativeSpace(std::uint64_t id, std::string uuid, std::string display) {
    return NativeSpaceInfo{.id64 = id, .managedSpaceID = id, .uuid = std::move(uuid), .displayIdentifier = std::move(display),
                           .desktopIndex = static_cast<int>(id), .kind = NativeSpaceKind::desktop()};
}
inline NativeSpaceInfo fullScreenSpace(std::uint64_t id, std::string uuid, std::string display) {
    return NativeSpaceInfo{.id64 = id, .managedSpaceID = id, .uuid = std::move(uuid), .displayIdentifier = std::move(display),
                           .desktopIndex = 0, .kind = NativeSpaceKind::fullScreen()};
}

// Another record of the same window, under tracking id `number`, bound as
// a test says (or not at all).
inline std::shared_ptr<ManagedWindow> recordOf(const ManagedWindow& window, std::uint32_t number, std::optional<std::int64_t> windowID = std::nullopt,
                                               CGWindowBindingEvidence evidence = CGWindowBindingEvidence::axWindowNumber) {
    return ManagedWindow::make({.element = window.element(), .appElement = window.appElement(), .pid = window.pid(), .appName = window.appName(),
                                .bundleIdentifier = window.bundleIdentifier(), .title = window.title(), .role = "AXWindow",
                                .subrole = "AXStandardWindow", .windowID = windowID, .windowIDEvidence = evidence,
                                .processLaunchDate = window.processLaunchDate(), .trackingID = trackingIDNumber(number)});
}

struct LayoutWorld : ControllerWorld {
    explicit LayoutWorld(AppConfiguration configuration = {}, std::uint64_t seed = 0)
        : ControllerWorld(2, seed), configuration(std::move(configuration)) {
        spaces->show(space);
        profile = modelRuntime->components().profileStore->profile(space);
        desktopTracking->activeNativeSpaceID = profile->nativeSpaceID();
        systemLog.clear();
    }

    // Opens a window of `app` at the frame (on the shown Desktop, or on
    // Desktop `onDesktop`) and returns its record.
    std::shared_ptr<ManagedWindow> open(const std::string& app, const std::string& title, Rect frame = Rect(100, 100, 400, 300), int onDesktop = 0,
                                        std::string subrole = "AXStandardWindow") {
        if (!launched.contains(app)) {
            desktop.app(app);
            launched.insert(app);
        }
        SimWindowSpec spec{.pid = desktop.pid(app), .title = title, .frame = frame, .subrole = std::move(subrole)};
        if (onDesktop > 0) spec.spaces = {desktop.desktop(onDesktop)};
        windowNumbers[title] = world().openWindow(spec);
        return record(windowNumbers[title]);
    }
    Rect frameOf(const std::string& title) const { return world().accessibilityFrame(windowNumbers.at(title)); }

    // Gives the active layer the configuration, with the stacks given.
    void layout(const DesktopWorkAreaConfiguration& configuration) { shape(*profile, configuration); }
    void stack(std::int64_t workAreaID, const std::vector<std::shared_ptr<ManagedWindow>>& windows, int focusedIndex = 0) {
        profile->runtimeWindowRegistry()->replaceStack(windows, focusedIndex, {}, workAreaID, profile->nativeSpaceID());
    }
    std::shared_ptr<WorkArea> workArea(std::int64_t id) const { return profile->workAreas().at(id); }

    // The windows written, in the order of their first write of each run.
    std::vector<std::string> writeOrder() const {
        std::vector<std::string> titles;
        for (const auto& effect : world().effects()) {
            if (effect.kind != SimEffectKind::attributeWrite || !effect.window) continue;
            const std::string title = world().snapshot().windows.at(*effect.window).title;
            if (titles.empty() || titles.back() != title) titles.push_back(title);
        }
        return titles;
    }
    // The error lines of the "layout" category, which keep their text private.
    std::vector<std::string> layoutErrors() const {
        std::vector<std::string> lines;
        for (const auto& entry : systemLog.entries()) {
            if (entry.category == "layout" && entry.level == LogLevel::error) {
                EXPECT_TRUE(entry.isPrivate) << entry.message;
                lines.push_back(entry.message);
            }
        }
        return lines;
    }
    std::vector<std::string> traces(std::string_view event) const { return traceEvents(systemLog, event); }
    // Makes the transition with that id current: earlier ids are begun and
    // ended first, as ids are never reused.
    FocusTransitionID makeFocusTransitionCurrent(std::uint64_t rawValue) {
        std::optional<FocusTransitionID> began = focusTransitions.currentTransitionID();
        while (!began || began->rawValue < rawValue) {
            if (began) focusTransitions.complete(*began, false);
            began = focusTransitions.begin(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, {}, {}).id;
        }
        return *began;
    }
    void endCurrentFocusTransition() {
        if (const auto current = focusTransitions.currentTransitionID()) focusTransitions.complete(*current, false);
    }

    double now() { return runtime.uptime(); }

    AppConfiguration configuration;
    // Built first: every component below works through it.
    AccessibilityWindowController& windows = makeController();
    ScratchFolder folder;
    std::shared_ptr<SwitchableDisplayGeometry> geometry = std::make_shared<SwitchableDisplayGeometry>(
        std::make_shared<SystemDisplayGeometryProvider>(platform.screens, platform.windowServer));
    std::string displayIdentifier = SystemDisplayGeometryProvider::displayIdentifier(*platform.windowServer, desktop.displayID(0));
    NativeSpaceInfo space = nativeSpace(1, "SPACE-1", displayIdentifier);
    std::shared_ptr<FakeAppearanceSettingsStore> appearance = std::make_shared<FakeAppearanceSettingsStore>();
    WindowFrameEffectBoundary boundary{runtime, windows};
    LayoutTransactionExecutor transactionExecutor{windows.frameAccessor(), boundary};
    std::shared_ptr<FakeNativeSpaceProvider> spaces = std::make_shared<FakeNativeSpaceProvider>();
    LayoutStore layoutStore{folder / "layouts.json", log};
    SpaceLayoutStore spaceLayoutStore{folder / "space-layouts.json", log};
    RecordingWindowRetirementCoordinator retirement;
    WorkspaceStateStore stateStore{nullptr, false, log};
    std::shared_ptr<RecordingWorkspacePresentationController> presentation = std::make_shared<RecordingWorkspacePresentationController>();
    std::shared_ptr<WorkspaceModelRuntime> modelRuntime = std::make_shared<WorkspaceModelRuntime>(
        runtime, WorkspaceModelRuntime::Components{
                     .workspaceLayoutController = std::make_shared<WorkspaceLayoutController>(
                         windows, boundary, [this] { return DebugWindows::snapshots(*platform.windowServer); }, *geometry, appearance,
                         [this] { return platform.windowServer->displayBounds(platform.windowServer->mainDisplay()); }),
                     .workspacePresentationController = presentation,
                     .windowEnrollmentPolicy = nullptr,
                     .windowEnrollmentController = std::make_shared<WindowEnrollmentController>(),
                     .workspaceStateReducer = nullptr,
                     .workspaceStateStore = std::make_shared<WorkspaceStateStore>(stateStore),
                     .canonicalWindowRegistry = nullptr,
                     .windowRetirementCoordinator = nullptr,
                     .windowIdentityReconciler =
                         std::make_shared<WindowIdentityReconciler>(windows, stateStore, nullptr, false, retirement, log),
                     .layoutStore = std::shared_ptr<LayoutStore>(std::shared_ptr<void>{}, &layoutStore),
                     .profileStore = std::make_shared<DesktopProfileStore>(
                         layoutStore, spaceLayoutStore, spaces, log,
                         DesktopProfile::Collaborators{.uuidGenerator = std::make_shared<SeededUuidGenerator>(7), .log = {}}),
                     .displayGeometryProvider = geometry,
                 });
    WorkspaceOperationCoordinator operations;
    std::shared_ptr<WindowClosureExplicitEffectApplicationGate> gate = std::make_shared<WindowClosureExplicitEffectApplicationGate>(runtime, log);
    FakeWindowClosureFocusCoordinator closure{runtime, gate};
    ModelCommitArbitration arbitration{closure, log, uuids};
    // As at start-up: the Accessibility controller hears of every begin and end.
    WorkspaceFocusController focusTransitions{runtime, [this](FocusTransitionID id) { windows.beginFocusTransition(id); },
                                              [this](FocusTransitionID id) { windows.endFocusTransition(id); }};
    RecordingAutomaticGeometryAuthorityGate geometryGate;
    RecordingFocusModelLayoutOperations focusModel;
    std::shared_ptr<FakeDesktopTrackingLayoutOperations> desktopTracking = std::make_shared<FakeDesktopTrackingLayoutOperations>();
    FakeEnrollmentLayoutOperations enrollment;
    std::shared_ptr<ManagementStateController> managementState = std::make_shared<ManagementStateController>(nullptr, log);
    std::shared_ptr<DesktopManagementStore> managementStore =
        std::make_shared<DesktopManagementStore>(folder / "desktop-management.json", log.app());
    std::shared_ptr<FakeConfiguredDesktopShortcutAuthority> desktopShortcutAuthority = std::make_shared<FakeConfiguredDesktopShortcutAuthority>();
    // The simulated desktop's services carry no input state.
    std::shared_ptr<SimInput> input = std::make_shared<SimInput>(runtime);
    double retryClock = 1000;
    std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus =
        std::make_shared<LogicalWorkAreaFocusStore>(std::make_shared<DirectionalIntentGeneration>());
    std::shared_ptr<FakeVisibleTargetPresentationChecks> presentationChecks = std::make_shared<FakeVisibleTargetPresentationChecks>();
    std::shared_ptr<RecordingExplicitLayoutController> explicitController = std::make_shared<RecordingExplicitLayoutController>(operations);
    std::shared_ptr<FakeAutomaticWorkspaceCoordinator> automatic = std::make_shared<FakeAutomaticWorkspaceCoordinator>(
        runtime, log, std::shared_ptr<WorkspaceOperationCoordinator>(std::shared_ptr<void>{}, &operations));
    // Space changes: the full-screen focus return, idle until a test reserves one.
    std::shared_ptr<FullScreenFocusReturnCoordinator> fullScreenFocusReturn =
        std::make_shared<FullScreenFocusReturnCoordinator>(runtime, std::make_shared<SeededUuidGenerator>(17));
    std::shared_ptr<RecordingLaunchArbiter> launchArbiter = std::make_shared<RecordingLaunchArbiter>();
    std::shared_ptr<RecordingLaunchPresentations> launchPresentations = std::make_shared<RecordingLaunchPresentations>();
    std::shared_ptr<RecordingFocusPresentationArbiter> presentationArbiter = std::make_shared<RecordingFocusPresentationArbiter>();
    std::shared_ptr<AutomaticSpaceOwnershipCoordinator> spaceOwnership =
        std::make_shared<AutomaticSpaceOwnershipCoordinator>(runtime, std::make_shared<SeededUuidGenerator>(13), std::nullopt);
    // The manager's collaborators over a model runtime: the world's own, or
    // one a test builds with other model components.
    LayoutManager::Collaborators managerCollaborators(std::shared_ptr<WorkspaceModelRuntime> model) { return LayoutManager::Collaborators{
        .runtime = std::move(model),
        .accessibility = windows,
        .frameEffects = boundary,
        .transactionExecutor = transactionExecutor,
        .operations = operations,
        .commitArbitration = arbitration,
        .focusTransitions = focusTransitions,
        .geometryGate = geometryGate,
        .focusModel = focusModel,
        .desktopTracking = *desktopTracking,
        .enrollment = enrollment,
        .log = log,
        .configuration = configuration,
        .ownProcessIdentifier = 1,
        .automaticFrameRetryUptimeProvider = [this] { return retryClock; },
        .automaticOwnershipUptimeProvider = [this] { return runtime.uptime(); },
        .managementState = managementState,
        .managementStore = managementStore,
        .desktopShortcutAuthority = desktopShortcutAuthority,
        .inputServices = input,
        .processServices = platform.processServices,
        .logicalWorkAreaFocus = logicalFocus,
        .visibleTargetPresentationChecks = presentationChecks,
        .presentationAuthorityIDs = std::make_shared<SeededUuidGenerator>(11),
        .dispatch = runtime,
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
    }; }
    std::shared_ptr<LayoutManager> manager = std::make_shared<LayoutManager>(managerCollaborators(modelRuntime));
    std::shared_ptr<DesktopProfile> profile;
    std::set<std::string> launched;
    std::map<std::string, WindowNumber> windowNumbers;

    const LayoutApplier& applier() const { return manager->layoutApplier(); }
    WindowEnrollmentController& enrollmentController() const { return *modelRuntime->components().windowEnrollmentController; }
};

}  // namespace corvane::testing
