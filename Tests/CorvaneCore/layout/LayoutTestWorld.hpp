#pragma once

// A simulated desktop (one 1440 x 900 display, usable from y 24, Desktops 1
// and 2) with the window controller, the frame-effect boundary, the layout
// applier and a layout manager over it, and a Desktop profile whose windows
// are records of simulated windows. Services of other subsystems are fakes
// the tests set. The world's components are built in LayoutTestWorld.cpp;
// a test includes the headers of those it uses.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/model/CGWindowBinding.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/shell/AppConfiguration.hpp"
#include "CorvaneCore/system/ControllerTestWorld.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/system/FakeNativeSpaceProvider.hpp"

namespace corvane {
class AutomaticSpaceOwnershipCoordinator;
class DesktopManagementStore;
class DesktopProfile;
struct DesktopWorkAreaConfiguration;
class FakeWindowClosureFocusCoordinator;
class FullScreenFocusReturnCoordinator;
class LayoutApplier;
class LayoutManager;
class LayoutStore;
class LayoutTransactionExecutor;
class LogicalWorkAreaFocusStore;
class ManagedWindow;
class ManagementStateController;
class ModelCommitArbitration;
class SimInput;
class SpaceLayoutStore;
class WindowClosureExplicitEffectApplicationGate;
class WindowEnrollmentController;
class WindowFrameEffectBoundary;
class WorkArea;
class WorkspaceFocusController;
class WorkspaceOperationCoordinator;
class WorkspaceStateStore;
}  // namespace corvane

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
std::shared_ptr<ManagedWindow> recordOf(const ManagedWindow& window, std::uint32_t number, std::optional<std::int64_t> windowID = std::nullopt,
                                        CGWindowBindingEvidence evidence = CGWindowBindingEvidence::axWindowNumber);

class FakeAppearanceSettingsStore;
class FakeAutomaticWorkspaceCoordinator;
class FakeConfiguredDesktopShortcutAuthority;
class FakeDesktopTrackingLayoutOperations;
class FakeEnrollmentLayoutOperations;
class FakeVisibleTargetPresentationChecks;
class RecordingAutomaticGeometryAuthorityGate;
class RecordingExplicitLayoutController;
class RecordingFocusModelLayoutOperations;
class RecordingFocusPresentationArbiter;
class RecordingLaunchArbiter;
class RecordingLaunchPresentations;
class RecordingWindowRetirementCoordinator;
class RecordingWorkspacePresentationController;
// The layout manager's collaborators over the world's components
// (LayoutWorldCollaborators.hpp).
struct LayoutWorldCollaborators;

struct LayoutWorld : ControllerWorld {
    explicit LayoutWorld(AppConfiguration configuration = {}, std::uint64_t seed = 0);
    ~LayoutWorld();

    // Opens a window of `app` at the frame (on the shown Desktop, or on
    // Desktop `onDesktop`) and returns its record.
    std::shared_ptr<ManagedWindow> open(const std::string& app, const std::string& title, Rect frame = Rect(100, 100, 400, 300), int onDesktop = 0,
                                        std::string subrole = "AXStandardWindow");
    Rect frameOf(const std::string& title) const;

    // Gives the active layer the configuration, with the stacks given.
    void layout(const DesktopWorkAreaConfiguration& configuration);
    void stack(std::int64_t workAreaID, const std::vector<std::shared_ptr<ManagedWindow>>& windows, int focusedIndex = 0);
    std::shared_ptr<WorkArea> workArea(std::int64_t id) const;

    // The windows written, in the order of their first write of each run.
    std::vector<std::string> writeOrder() const;
    // The error lines of the "layout" category, which keep their text private.
    std::vector<std::string> layoutErrors() const;
    std::vector<std::string> traces(std::string_view event) const;
    // Makes the transition with that id current: earlier ids are begun and
    // ended first, as ids are never reused.
    FocusTransitionID makeFocusTransitionCurrent(std::uint64_t rawValue);
    void endCurrentFocusTransition();

    // Where the user's click on another window lands in a move, as the user
    // makes it right after the move key: before the move's `check`th Space
    // lease check. The clicked window takes focus; where `transitionBegins`
    // a newer focus transition begins for it, otherwise that transition
    // waits for the move; where `closureTakesTheDesktop`, closure work takes
    // the Desktop with the click, so a commit after the write is declined.
    struct ClickDuringMove {
        int check;
        bool transitionBegins;
        bool closureTakesTheDesktop;
    };
    // Lands that click on the window of `title` during a move under
    // `transition`; `endsMoveLeases` runs as the newer transition begins.
    void clickDuringMove(const ClickDuringMove& click, const std::string& title, FocusTransitionID transition,
                         std::function<void()> endsMoveLeases = {});

    double now();

    // The manager's collaborators over a model runtime: the world's own, or
    // one a test builds with other model components.
    LayoutWorldCollaborators managerCollaborators(std::shared_ptr<WorkspaceModelRuntime> model);

    const LayoutApplier& applier() const;
    WindowEnrollmentController& enrollmentController() const;

    AppConfiguration configuration;
    // Built first: every component below works through it.
    AccessibilityWindowController& windows = makeController();
    // Runs as each focus transition begins, under the transition lock.
    std::function<void(FocusTransitionID)> onFocusTransitionBegin;

private:
    // The components below, built in the order they are listed in.
    struct Parts;
    std::unique_ptr<Parts> parts_;

public:
    ScratchFolder& folder;
    std::shared_ptr<SwitchableDisplayGeometry>& geometry;
    std::string& displayIdentifier;
    NativeSpaceInfo& space;
    std::shared_ptr<FakeAppearanceSettingsStore>& appearance;
    WindowFrameEffectBoundary& boundary;
    LayoutTransactionExecutor& transactionExecutor;
    std::shared_ptr<FakeNativeSpaceProvider>& spaces;
    LayoutStore& layoutStore;
    SpaceLayoutStore& spaceLayoutStore;
    RecordingWindowRetirementCoordinator& retirement;
    WorkspaceStateStore& stateStore;
    std::shared_ptr<RecordingWorkspacePresentationController>& presentation;
    std::shared_ptr<WorkspaceModelRuntime>& modelRuntime;
    WorkspaceOperationCoordinator& operations;
    std::shared_ptr<WindowClosureExplicitEffectApplicationGate>& gate;
    FakeWindowClosureFocusCoordinator& closure;
    ModelCommitArbitration& arbitration;
    // As at start-up: the Accessibility controller hears of every begin and end.
    WorkspaceFocusController& focusTransitions;
    RecordingAutomaticGeometryAuthorityGate& geometryGate;
    RecordingFocusModelLayoutOperations& focusModel;
    std::shared_ptr<FakeDesktopTrackingLayoutOperations>& desktopTracking;
    FakeEnrollmentLayoutOperations& enrollment;
    std::shared_ptr<ManagementStateController>& managementState;
    std::shared_ptr<DesktopManagementStore>& managementStore;
    std::shared_ptr<FakeConfiguredDesktopShortcutAuthority>& desktopShortcutAuthority;
    // The simulated desktop's services carry no input state.
    std::shared_ptr<SimInput>& input;
    double& retryClock;
    std::shared_ptr<LogicalWorkAreaFocusStore>& logicalFocus;
    std::shared_ptr<FakeVisibleTargetPresentationChecks>& presentationChecks;
    std::shared_ptr<RecordingExplicitLayoutController>& explicitController;
    std::shared_ptr<FakeAutomaticWorkspaceCoordinator>& automatic;
    // Space changes: the full-screen focus return, idle until a test reserves one.
    std::shared_ptr<FullScreenFocusReturnCoordinator>& fullScreenFocusReturn;
    std::shared_ptr<RecordingLaunchArbiter>& launchArbiter;
    std::shared_ptr<RecordingLaunchPresentations>& launchPresentations;
    std::shared_ptr<RecordingFocusPresentationArbiter>& presentationArbiter;
    std::shared_ptr<AutomaticSpaceOwnershipCoordinator>& spaceOwnership;
    std::shared_ptr<LayoutManager>& manager;
    std::shared_ptr<DesktopProfile> profile;
    std::set<std::string> launched;
    std::map<std::string, WindowNumber> windowNumbers;
};

}  // namespace corvane::testing
