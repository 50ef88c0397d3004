/*
 * Drives the controller's focus requests against a simulated desktop and collects what comes back:
 * the shell callbacks go into lock-guarded lists, the desktop's own effects into a readable log.
 * The constructor opens the windows, and makeFocusController has to run before verdict or a
 * forwarded activation notice has a controller to work with. recordOf and ruleDecides prepare the
 * input of a request, verdict waits for its outcome, and effectLog and traces show how it was
 * reached. Time belongs to the simulated runtime, so a test decides when it passes by running the
 * main loop or advancing the clock.
 */
#pragma once

// A simulated desktop for the focus machinery of the Accessibility window
// controller: two regular applications, "Editor" (frontmost, with windows
// "Draft" and "Notes") and "Browser" (in the background, with "Docs" and
// "Mail"), all overlapping. The system's activation notices reach the
// controller as the application shell forwards them, and the shell's
// activation callbacks are recorded.

#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "CorvaneCore/system/ControllerTestWorld.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"

#include <optional>
#include <string>
#include <vector>
#include "CorvaneCore/model/CGWindowBinding.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/ApplicationActivationRequestEvent.hpp"
#include "CorvaneCore/system/ControllerAdjustment.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane::testing {

// The answer of a wait together with the moment it came. The time is what separates two kinds of
// false: for a wait begun at 0 with a timeout of 0.5, a false at 0 was decided at once, while a
// false at 0.5 means the timeout ran out.
struct FocusVerdict {
    bool value = false;
    // Seconds after the world's start.
    double after = 0;
};

struct FocusWorld : ControllerWorld {
    FocusWorld() {
        world().setNotificationCenters(workspaceCenter, nullptr);
        desktop.app("Editor", "com.example.editor")
            .window("Notes", Rect(150, 150, 800, 600))
            .window("Draft", Rect(100, 100, 800, 600))
            .app("Browser", "com.example.browser")
            .window("Mail", Rect(250, 250, 800, 600))
            .window("Docs", Rect(200, 200, 800, 600))
            .frontmost("Editor");
        // Read last, so that verdict times count from the finished desktop and not from the
        // runtime's own zero.
        start = runtime.uptime();
    }

    ProcessID editor() const { return desktop.pid("Editor"); }
    ProcessID browser() const { return desktop.pid("Browser"); }

    // Builds the controller with the recording shell callbacks; `adjust`
    // may change the focus parameters further.
    AccessibilityWindowController& makeFocusController(
        const std::function<void(AccessibilityWindowController::FocusParameters&)>& adjust = {}) {
        // Call this once per world: each call adds another observer below, and a second one would
        // forward every activation notice twice.
        auto& made = makeController([&](AccessibilityWindowController::Parameters& parameters) {
            auto& focus = parameters.focus;
            focus.onApplicationActivationRequest = [this](const ApplicationActivationRequestEvent& event) {
                activationEvents.withLock([&](auto& events) { events.push_back(event); });
            };
            focus.applicationActivationPresentationHandoff = [this](FocusTransitionID id) {
                handoffs.withLock([&](auto& list) { list.push_back(id.rawValue); });
            };
            focus.shouldDeferCompletedFocusRecovery = [this] { return launcherHandoffPending.load(); };
            // Runs after the recording callbacks are in place, so a test can replace any of them.
            // The default is an empty function, which must be skipped because calling it would
            // throw.
            if (adjust) adjust(focus);
        });
        // Plays the part of the application shell. A notice is dropped without a trace if it
        // carries no application, a value of another type or an empty pointer, or if no controller
        // exists. The launch date goes along with the pid because a pid alone does not tell one
        // run of an application from the next.
        workspaceCenter->addObserver(std::string(workspace_notification::kApplicationDidActivate), [this](const Notification& note) {
            const auto found = note.userInfo.find(workspace_notification::kApplicationKey);
            if (found == note.userInfo.end()) return;
            const auto* application = std::get_if<std::shared_ptr<RunningApplication>>(&found->second);
            if (application == nullptr || !*application || !controller) return;
            std::optional<Date> launchDate;
            if (const auto seconds = (*application)->launchDate()) launchDate = Date::fromSecondsSince1970(*seconds);
            controller->observeApplicationActivation((*application)->processIdentifier(), launchDate);
        });
        return made;
    }

    // The window rules give every window of both applications `decision`.
    void ruleDecides(WindowRulePolicy::Decision decision) {
        // A rule only says which windows it matches, here all titles of one bundle identifier; the
        // decision itself comes from the policy's answer. A later call can therefore change the
        // outcome for a record made earlier.
        std::vector<WindowRule> applicationRules;
        for (const char* bundleIdentifier : {"com.example.editor", "com.example.browser"}) {
            WindowRule rule;
            rule.bundleIdentifier = bundleIdentifier;
            rule.title = "*";
            rule.titleMatch = WindowRule::TitleMatch::wildcard;
            applicationRules.push_back(rule);
        }
        rules->setRules(std::move(applicationRules));
        policy->answer(decision);
    }

    // A record of the window as the model tracks it, without touching focus.
    std::shared_ptr<ManagedWindow> recordOf(const std::string& title) {
        const WindowNumber number = desktop.windowNumber(title);
        const ProcessID pid = world().snapshot().windows.at(number).pid;
        // The launch date ties the record to the process running now. It stays empty if the
        // process services do not know the pid.
        const auto process = ProcessInstanceIdentity::current(pid, *platform.processServices);
        // Every call makes a new record with its own tracking ID, so two calls with one title give
        // different objects for the same window.
        return ManagedWindow::make({
            .element = world().element(number),
            .appElement = platform.accessibility->applicationElement(pid),
            .pid = pid,
            .appName = pid == editor() ? "Editor" : "Browser",
            .bundleIdentifier = pid == editor() ? "com.example.editor" : "com.example.browser",
            .title = title,
            .role = "AXWindow",
            .subrole = "AXStandardWindow",
            .windowID = number,
            .windowIDEvidence = CGWindowBindingEvidence::axWindowNumber,
            .processLaunchDate = process ? std::optional(process->launchDate) : std::nullopt,
            .trackingID = uuids.makeUuid(),
        });
    }

    // Waits for the verdict on a thread of its own, as the focus executor
    // does, while the main thread goes on delivering notices.
    FocusVerdict verdict(FocusTransitionID id, double timeout = 0.5) {
        StateLocked<std::optional<FocusVerdict>> result{std::nullopt, "focus-verdict"};
        // The wait must not run on this thread: the activation notice that can end it is delivered
        // by the main loop, which would stand still meanwhile.
        runtime.makeSerialQueue("corvane.layout")->async([&] {
            const bool value = controller->waitForFocusTransition(id, timeout);
            result.withLock([&](auto& stored) { stored = FocusVerdict{value, runtime.uptime() - start}; });
        });
        // The loop gets one second more than the wait, so a wait that uses its whole timeout can
        // still store its false: with 0.5 the loop may run for 1.5 s.
        runtime.runMainLoopUntil([&] { return result.snapshot().has_value(); }, timeout + 1);
        return *result.snapshot();
    }

    // Lets `seconds` pass with the main thread delivering notices.
    void pass(double seconds) { runtime.runMainLoopFor(seconds); }

    // Asks the desktop and not the controller, so it shows where focus really landed. The result
    // is empty if no application is in front.
    std::optional<WindowNumber> focusedWindowOfFrontmost() const {
        const auto front = world().frontmostPID();
        if (!front) return std::nullopt;
        return world().focusedWindow(*front);
    }

    // The effects of kinds tests read, in order: "write AXFocusedWindow",
    // "raise <title>", "activate <app>", "disable", "re-enable".
    std::vector<std::string> effectLog() const {
        std::vector<std::string> log;
        const auto state = world().snapshot();
        // Titles come from the desktop as it stands when the log is read, not when the effect
        // happened. An effect without a window shows as "?".
        auto titleOf = [&](const std::optional<WindowNumber>& number) { return number ? state.windows.at(*number).title : std::string("?"); };
        for (const auto& effect : world().effects()) {
            switch (effect.kind) {
                case SimEffectKind::attributeWrite:
                    // Other attribute writes are left out, so an empty log does not prove that no
                    // frame was written. A failed write has the error's name appended.
                    if (effect.name == "AXFocusedWindow" || effect.name == "AXMain") {
                        log.push_back("write " + effect.name + (effect.result == AXError::success ? "" : " " + name(effect.result)));
                    }
                    break;
                case SimEffectKind::action: log.push_back("raise " + titleOf(effect.window)); break;
                case SimEffectKind::activationRequest:
                    log.push_back(std::string("activate ") + (effect.pid == editor() ? "Editor" : "Browser") +
                                  (effect.result == AXError::success ? "" : " refused"));
                    break;
                case SimEffectKind::screenUpdatesDisabled: log.push_back(effect.result == AXError::success ? "disable" : "disable failed"); break;
                case SimEffectKind::screenUpdatesReenabled: log.push_back("re-enable"); break;
                default: break;
            }
        }
        return log;
    }

    std::vector<std::string> traces(std::string_view event) const { return traceEvents(systemLog, event); }

    // The initialiser may use the runtime because the base class is constructed before this
    // member.
    std::shared_ptr<SimNotificationCenter> workspaceCenter = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    double start = 0;
    // Guarded because the controller may call back on another thread than the one the test reads
    // from.
    StateLocked<std::vector<ApplicationActivationRequestEvent>> activationEvents{{}, "activation-events"};
    StateLocked<std::vector<std::uint64_t>> handoffs{{}, "handoffs"};
    // The callback reads this at each call, so a test can switch it after the controller has been
    // made.
    std::atomic<bool> launcherHandoffPending{false};
};

}  // namespace corvane::testing
