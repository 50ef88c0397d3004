// Step 14.8, with the palette: choosing a window-search result of this
// Desktop, the arrival a navigation leaves pending on another Desktop
// (consumed by the Space change onto it), and the navigator that takes the
// user there with their own Desktop shortcut.

#include <cmath>

#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/desktops/DesktopShortcutIntentResolver.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/navigation/CrossDesktopWindowNavigator.hpp"
#include "CorvaneCore/navigation/DirectionalIntent.hpp"
#include "CorvaneCore/navigation/KeyChordPoster.hpp"
#include "CorvaneCore/navigation/LayoutManagerBackLayerArrival.hpp"
#include "CorvaneCore/navigation/LayoutManagerCrossDesktopWindowTargets.hpp"
#include "CorvaneCore/navigation/LayoutManagerWindowSearch.hpp"
#include "CorvaneCore/navigation/LayoutManagerWindowSearchSelection.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/layout/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/presentation/FocusPresentationArbiter.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/shell/SecureInputDiagnostics.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"

namespace corvane {
namespace {

constexpr double kNanosecondsPerSecond = 1e9;

// Wraps the platform services and components in the closures through which the navigator sees the
// system. The runtime is captured by reference and must outlive them; the services are held by
// shared pointers, while the layout manager and shortcut resolver are held weakly.
CrossDesktopWindowNavigator::Environment navigatorEnvironment(Runtime& runtime, const PlatformServices& platform, CorvaneAppSession::Components& c,
                                                              std::shared_ptr<SecureInputDiagnostics> secureInput) {
    std::shared_ptr<InputServices> input = platform.input;
    std::shared_ptr<ApplicationWorkspace> applications = platform.applications;
    std::shared_ptr<SkyLightProbe> spaces = c.skyLight;
    return {
        .bindings =
            [resolver = std::weak_ptr<DesktopShortcutIntentResolver>(c.desktopShortcutIntents)] {
                const auto live = resolver.lock();
                // Refreshes on each call, so a shortcut the user has just changed is seen. With
                // the resolver gone the map is empty, which reads as no Desktop having a shortcut.
                return live ? live->nativeResolver().refresh().bindings : std::map<int, DesktopShortcutBinding>{};
            },
        .secureInputEnabled = [secureInput] { return secureInput->snapshot().enabled; },
        .physicalModifiersHeld = [input] { return (input->modifierFlags() & kDesktopShortcutModifierMask) != 0; },
        .activeDesktopKey =
            [spaces]() -> std::optional<std::string> {
                // The single active Desktop, or nothing when the probe cannot name one. The next
                // closure differs in that it collects the key of every Space currently shown.
                const auto selected = spaces->activeSpaceInfo();
                return selected ? std::optional(selected->key()) : std::nullopt;
            },
        .showingDesktopKeys =
            [spaces] {
                std::set<std::string> keys;
                for (const auto& shown : spaces->spaceSnapshot().currentSpaces) keys.insert(shown.key());
                return keys;
            },
        .desktopSwitchInProgress =
            [layout = std::weak_ptr<LayoutManager>(c.layoutManager)] {
                const auto live = layout.lock();
                const auto current = live ? live->focusTransitions().currentSnapshot() : std::nullopt;
                // Only a transition caused by a configured Desktop shortcut counts as a switch
                // under way. Focus transitions with another cause, no transition, and a vanished
                // layout manager all give false.
                return current && current->cause == FocusTransitionCause::configuredDesktopShortcut;
            },
        .postChord =
            [input, &runtime](const DesktopShortcutBinding& binding) {
                // The poster takes its timestamp in whole nanoseconds, while uptime is in seconds:
                // an uptime of 12.5 becomes 12500000000. llround takes the nearest integer, where
                // a plain cast would cut the fraction off.
                KeyChordPoster::post(*input, binding, static_cast<std::uint64_t>(std::llround(runtime.uptime() * kNanosecondsPerSecond)));
            },
        .activateApplication =
            [applications](std::int32_t pid) {
                // The pid is looked up at the moment of activation; if no application has it any
                // more, nothing happens. The result of activate() is dropped on purpose.
                if (const auto application = applications->application(pid)) static_cast<void>(application->activate());
            },
        .schedule = [main = runtime.mainQueue()](double delay, std::function<void()> block) { main->asyncAfter(delay, std::move(block)); },
    };
}

}  // namespace

// Builds the chain in dependency order: selection, then back-layer arrival, then the targets that
// need both, then the navigator. Accessibility, desktop tracking and the directional intent are
// dereferenced here, so they must exist before this is called. The other components are copied as
// they are now; replacing one later does not reach the objects built here.
void CorvaneAppSession::buildWindowSearchNavigation() {
    Components& c = components_;
    c.windowSearchSelection = LayoutManagerWindowSearchSelection::make({
        .layoutManager = c.layoutManager,
        .runtime = c.modelRuntime,
        .accessibility = *c.accessibility,
        .explicitController = c.explicitGate,
        .selectStackHUDItem =
            [model = std::weak_ptr<LayoutManagerExplicitModel>(c.explicitModel)](const StackHUDItem& item, std::int64_t workAreaID,
                                                                                 const std::optional<std::string>& nativeSpaceID) {
                const auto live = model.lock();
                // Choosing a stack item without the model throws, so the caller learns that the
                // selection failed. The window listing below returns an empty result instead.
                if (!live) throw std::runtime_error("Window search is not available in this build.");
                return live->selectStackHUDItem(item, workAreaID, nativeSpaceID);
            },
        .layerCommands = c.layerCommands,
        .notices = c.layerNotices,
        .launchArbiter = c.launchArbiter,
        .desktopTracking = *c.desktopTracking,
        // The same listing the search offered, read again on the model queue.
        .unmanagedSearchWindows =
            [layout = std::weak_ptr<LayoutManager>(c.layoutManager)](const DesktopProfile& profile) {
                const auto live = layout.lock();
                return live ? live->windowSearch().unmanagedSearchWindows(profile) : LayoutManagerWindowSearch::Windows{};
            },
        .log = log_,
    });
    // Must follow the selection: the closure takes a weak reference to it now, and one taken from
    // an empty pointer would never lock, leaving every arrival without effect.
    c.backLayerArrival = LayoutManagerBackLayerArrival::make({
        .layoutManager = c.layoutManager,
        .runtime = c.modelRuntime,
        .accessibility = *c.accessibility,
        .managementState = c.managementState,
        .activateBackLayer =
            [selection = std::weak_ptr<LayoutManagerWindowSearchSelection>(c.windowSearchSelection)](
                const Uuid& layerID, const std::string& nativeSpaceID, const Uuid& trackingID, const std::string& failureEvent) {
                // An arrival that comes after the selection is gone is dropped silently.
                if (const auto live = selection.lock()) live->activateFindWindowsBackLayer(layerID, nativeSpaceID, trackingID, failureEvent);
            },
        .log = log_,
    });
    // Space changes ask the directional intent for arrivals.
    c.directionalIntent->setBackLayerArrival(c.backLayerArrival);
    // The targets get the same arrival object that was just handed to the directional intent. That
    // sharing lets an arrival left pending here be found when the Space changes; a second instance
    // would break the link.
    auto targets = std::make_shared<LayoutManagerCrossDesktopWindowTargets>(LayoutManagerCrossDesktopWindowTargets::Services{
        .runtime = c.modelRuntime, .accessibility = *c.accessibility, .arrival = c.backLayerArrival, .selection = c.windowSearchSelection});
    // Comes last because it takes the finished targets. The environment reads the probe, layout
    // manager and shortcut resolver from the components during this call, so all three must be set
    // by now.
    c.crossDesktopWindowNavigator = CrossDesktopWindowNavigator::make(targets, navigatorEnvironment(runtime_, services_.platform, c, secureInput_), log_);
}

}  // namespace corvane
