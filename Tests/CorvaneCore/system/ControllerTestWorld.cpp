/*
 * Builds the simulated display and, on request, the controller over it, wired to the world's fakes
 * and call-counting wrappers. Both the builders and the record query work on the one controller
 * slot, so a record comes from whichever controller was made last.
 */
#include "CorvaneCore/system/ControllerTestWorld.hpp"

#include "CorvaneCore/identity/IdentityEngineWindowMatching.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/ControllerAdjustment.hpp"

namespace corvane::testing {

ControllerWorld::ControllerWorld(int desktops, std::uint64_t seed) : runtime(runtimeOptions(seed)) {
    desktop.display({0, 0, 1440, 900}, desktops);
}

// Defined here, where the controller's full type is included, because the header only declares
// that type and its unique_ptr must be able to delete it.
ControllerWorld::~ControllerWorld() = default;

AccessibilityWindowController& ControllerWorld::makeController() { return makeController(ControllerAdjustment{}); }

AccessibilityWindowController& ControllerWorld::makeController(const ControllerAdjustment& adjust) {
    AccessibilityWindowController::Parameters parameters{
        .userAppExclusions = exclusions,
        .launchers = launchers,
        .windowRules = rules,
        .windowRulePolicy = policy,
        .identityMatching = std::make_shared<IdentityEngineWindowMatching>(),
    };
    // An empty adjustment is skipped, since calling an empty std::function throws.
    if (adjust) adjust(parameters);
    // A second call replaces the controller, so references returned earlier no longer hold.
    controller = std::make_unique<AccessibilityWindowController>(
        AccessibilityWindowController::Services{
            .runtime = runtime,
            .log = log,
            .uuids = uuids,
            .accessibility = *accessibility,
            .applications = *platform.applications,
            .windowServer = *windowServer,
            .screens = *platform.screens,
            .processServices = *platform.processServices,
            .spaceFramework = *platform.spaceFramework,
        },
        std::move(parameters));
    return *controller;
}

AccessibilityWindowController& ControllerWorld::controllerOrMake() { return controller ? *controller : makeController(); }

std::shared_ptr<ManagedWindow> ControllerWorld::record(WindowNumber window) {
    const ProcessID pid = world().snapshot().windows.at(window).pid;
    world().configureApplication(pid, [&](SimApplication& app) { app.focusedWindow = window; });
    return controllerOrMake().focusedWindow(pid);
}

}  // namespace corvane::testing
