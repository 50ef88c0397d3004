/*
 * Sends simulated application activations through the intake on a deterministic runtime and checks
 * what its collaborators receive. The helper activate changes the simulated desktop and delivers a
 * notice to the processor, whose handler passes it to the intake. Forwarding to the focus executor
 * normally happens inside that call; the second half runs in auto-tile's callback, so a test must
 * turn the main loop or answer a held callback to see it. The services are lambdas over fixture
 * fields: tests set some as inputs and read others as recordings. A derived fixture adds routing
 * with a second intake.
 */
#include "CorvaneCore/shell/startup/ApplicationActivationIntake.hpp"

#include "CorvaneCore/launch/ExternalActivationIntentTracker.hpp"
#include "CorvaneCore/launch/WorkspaceFocusEventRouter.hpp"
#include "CorvaneCore/launch/WorkspaceFocusRouteHandler.hpp"
#include "CorvaneCore/shell/ActivationsBeingTakenIn.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SecureInputDiagnostics.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/shell/WorkAreaApplicationActivationProcessor.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/launch/RecordingFocusRouteLayoutOperations.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "Support/launch/RecordingWorkAreaLauncherProcessRegistry.hpp"
#include "TraceLines.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::traceEvents;

// Editor and Mail on one Desktop, Mail in front; the intake behind a
// processor, with every service recording what reaches it.
class ApplicationActivationIntakeTest : public ::testing::Test {
protected:
    ApplicationActivationIntakeTest() {
        desktop.display({0, 0, 1440, 900}).app("Editor", "com.example.editor").window("Draft").app("Mail", "com.example.mail").frontmost("Mail");
        platform = desktop.services();
        // The platform services must be assigned first, because install dereferences
        // platform.applications and platform.processServices.
        install(makeServices());
    }

    // Returned by value, so that the routing fixture can add to the set before it installs it. The
    // lambdas capture this and write into the fixture, while registry, arbiter and beingTakenIn
    // are shared with it.
    ApplicationActivationIntake::Services makeServices() {
        ApplicationActivationIntake::Services services;
        services.launcherRegistry = registry;
        services.launchArbiter = arbiter;
        services.forwardToFocusExecutor = [this](ProcessID pid, const std::optional<Date>& launchDate) { forwarded.push_back({pid, launchDate}); };
        // The answer is the same at each call, so a simulated activation does not change the
        // selected Desktop.
        services.currentSelection = [] { return std::optional(ActiveDesktopSelection{"space-1", "display-1"}); };
        services.synchronizeSelection = [this](const std::optional<ActiveDesktopSelection>& selection, bool controlHeld) {
            synchronized.push_back({selection, controlHeld});
        };
        services.takeWorkspaceEventID = [this] { ++eventIDs; };
        // Hands out the click for the process it landed on, compared by whole process identity and
        // not by pid alone. The time argument is ignored, so a click set by a test does not age.
        services.recentVisibleWindowClick = [this](const ProcessInstanceIdentity& process, double) -> std::optional<MouseFocusIntentEvidence> {
            if (!click || click->clickedNativeIdentity.process != process) return std::nullopt;
            return click;
        };
        // True reports the click as reconciled; the routing test that expects a suppressed route
        // depends on this answer.
        services.reconcileClick = [this](const MouseFocusIntentEvidence&) {
            ++clicksReconciled;
            return true;
        };
        services.reconcileManagementAvailability = [this] { ++availabilityReconciled; };
        // Auto-tile notes the activation and calls back in a later turn, unless a test holds its answer.
        services.noteAutoTileActivation = [this](ApplicationActivationIntake::Services::AutoTileNoted onNoted) {
            ++autoTileNotes;
            // The callback is kept uncalled, in order of activation, until the test answers it by
            // index.
            if (holdAutoTileNotes) return heldAutoTileNotes.push_back(std::move(onNoted));
            runtime.mainQueue()->async([onNoted = std::move(onNoted)] { onNoted(std::nullopt); });
        };
        services.beingTakenIn = beingTakenIn;
        return services;
    }

    // Replaces the current intake when called again, as the routing fixture does. The handler
    // reads the intake member at each delivery, so notices go to the newest one, and it records
    // the pid before the intake acts, which puts withheld activations and re-runs into delivered
    // as well.
    void install(ApplicationActivationIntake::Services services) {
        intake = ApplicationActivationIntake::make({runtime, log, processor, *platform.applications, *platform.processServices, *input, secureInput},
                                                   std::move(services));
        processor.setHandler([this](const std::shared_ptr<RunningApplication>& application) {
            delivered.push_back(application->processIdentifier());
            intake->handle(application);
        });
    }

    // The system brings the application to the front and announces it.
    void activate(const std::string& name) {
        // The desktop changes before the notice goes out, so an intake that asks for the frontmost
        // application while handling it already finds this one.
        desktop.world()->activateApplication(desktop.pid(name));
        processor.deliver(platform.applications->application(desktop.pid(name)));
    }
    std::string pidText(const std::string& name) const { return std::to_string(desktop.pid(name)); }

    // One call to the focus executor. The launch date is kept beside the pid because a pid alone
    // does not identify a process instance: the system can use it again.
    struct Forwarded {
        ProcessID pid;
        std::optional<Date> launchDate;
    };
    struct Synchronized {
        std::optional<ActiveDesktopSelection> selection;
        bool controlHeld;
    };

    // Members are built in this order and destroyed in reverse. The runtime has to come first,
    // since the log, the desktop, the input, the diagnostics and beingTakenIn are all built from
    // it.
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    SimDesktopBuilder desktop{runtime};
    // Empty until the constructor body fills it from the desktop.
    PlatformServices platform;
    std::shared_ptr<SimInput> input = std::make_shared<SimInput>(runtime);
    SecureInputDiagnostics secureInput{runtime, input};
    std::shared_ptr<testing::RecordingWorkAreaLauncherProcessRegistry> registry = std::make_shared<testing::RecordingWorkAreaLauncherProcessRegistry>();
    std::shared_ptr<testing::RecordingLaunchArbiter> arbiter = std::make_shared<testing::RecordingLaunchArbiter>();
    WorkAreaApplicationActivationProcessor processor;
    std::shared_ptr<ApplicationActivationIntake> intake;
    // Each pid handed to the intake, in order, with the re-runs that the intake itself asks for.
    std::vector<ProcessID> delivered;
    std::vector<Forwarded> forwarded;
    std::vector<Synchronized> synchronized;
    // Without a value there was no recent click, and nothing is reconciled.
    std::optional<MouseFocusIntentEvidence> click;
    int eventIDs = 0;
    int clicksReconciled = 0;
    int availabilityReconciled = 0;
    int autoTileNotes = 0;
    bool holdAutoTileNotes = false;
    std::vector<ApplicationActivationIntake::Services::AutoTileNoted> heldAutoTileNotes;
    // The intake marks its progress here, and the tests read the same object through isTakingIn.
    std::shared_ptr<ActivationsBeingTakenIn> beingTakenIn = std::make_shared<ActivationsBeingTakenIn>(runtime.clock());
};

// Splits the work at the main loop turn: forwarding, registration and both trace lines are there
// when activate returns, while the selection, the event ID and the availability check follow in
// the second half.
TEST_F(ApplicationActivationIntakeTest, AnActivationReachesTheFocusExecutorAndKeepsTheSelectionInStep) {
    // Control stays down through both halves, so the result does not depend on which of them reads
    // the modifiers.
    input->setModifierFlags(modifier_flag::kControl);
    activate("Editor");

    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(forwarded[0].pid, desktop.pid("Editor"));
    // The expected launch date comes from the same process services that the intake was given, so
    // no date has to be written down here.
    const auto process = ProcessInstanceIdentity::current(desktop.pid("Editor"), *platform.processServices);
    ASSERT_TRUE(process);
    EXPECT_EQ(forwarded[0].launchDate, process->launchDate);
    // The whole line is compared, so a field that is renamed, added or moved fails the test.
    EXPECT_EQ(traceEvents(systemLog, "workspace.did-activate-application"),
              std::vector<std::string>{"event=workspace.did-activate-application bundleIdentifier=com.example.editor pid=" + pidText("Editor") +
                                       " secureInputEnabled=false secureInputPID=unknown"});
    EXPECT_EQ(traceEvents(systemLog, "workspace.focus-executor.activation-forwarded"),
              std::vector<std::string>{"event=workspace.focus-executor.activation-forwarded pid=" + pidText("Editor")});
    EXPECT_EQ(registry->registered.size(), 1u);
    // The second half runs in a later turn of the main loop.
    EXPECT_TRUE(synchronized.empty());

    runtime.runMainLoopFor(0.01);

    ASSERT_EQ(synchronized.size(), 1u);
    EXPECT_EQ(synchronized[0].selection, (ActiveDesktopSelection{"space-1", "display-1"}));
    EXPECT_TRUE(synchronized[0].controlHeld);
    EXPECT_EQ(eventIDs, 1);
    EXPECT_EQ(availabilityReconciled, 1);
}

// Auto-tile hears of the activation first; only its answer lets the rest run.
TEST_F(ApplicationActivationIntakeTest, TheSecondHalfWaitsUntilAutoTileHasNotedTheActivation) {
    holdAutoTileNotes = true;
    activate("Editor");
    // The loop does get its turn here, so the empty recordings show that the second half waits for
    // the answer and not just for the queue.
    runtime.runMainLoopFor(0.01);
    EXPECT_EQ(autoTileNotes, 1);
    EXPECT_TRUE(synchronized.empty());
    EXPECT_EQ(eventIDs, 0);

    ASSERT_EQ(heldAutoTileNotes.size(), 1u);
    // The loop is not run again after this: the second half runs inside the callback.
    heldAutoTileNotes[0](std::nullopt);
    EXPECT_EQ(synchronized.size(), 1u);
    EXPECT_EQ(eventIDs, 1);
}

// The first of two quick switches finds a newer delivery, or another
// application in front, and does nothing more.
TEST_F(ApplicationActivationIntakeTest, AnActivationSupersededBeforeItsSecondHalfDoesNothingMore) {
    activate("Editor");
    activate("Mail");
    runtime.runMainLoopFor(0.01);
    // Both activations are forwarded, since that happens at once, but only the second half of
    // Mail's goes through.
    EXPECT_EQ(forwarded.size(), 2u);
    EXPECT_EQ(synchronized.size(), 1u);
    EXPECT_EQ(eventIDs, 1);

    // Delivered directly, because activate would also bring Editor to the front. This is now the
    // newest delivery, so the check of the frontmost application is what has to stop it.
    processor.deliver(platform.applications->application(desktop.pid("Editor")));  // Mail stays in front
    runtime.runMainLoopFor(0.01);
    EXPECT_EQ(synchronized.size(), 1u);
}

// A hot key pressed after an activation waits while it is taken in: from
// when it is seen until the newest one has run its second half, or has
// been held longer than any taking-in lasts.
TEST_F(ApplicationActivationIntakeTest, AnActivationIsBeingTakenInUntilTheNewestHasRunItsSecondHalf) {
    // With the answers held, the test decides when each second half may run.
    holdAutoTileNotes = true;
    EXPECT_FALSE(beingTakenIn->isTakingIn());
    activate("Editor");
    activate("Mail");
    EXPECT_TRUE(beingTakenIn->isTakingIn());
    ASSERT_EQ(heldAutoTileNotes.size(), 2u);
    heldAutoTileNotes[0](std::nullopt);  // superseded by Mail's
    EXPECT_TRUE(beingTakenIn->isTakingIn());
    heldAutoTileNotes[1](std::nullopt);
    EXPECT_FALSE(beingTakenIn->isTakingIn());

    // This answer is not given at all, so the time limit alone can end the taking-in.
    activate("Editor");
    // After the first half of the limit the activation still counts; the two halves together reach
    // kLongestWait, and there it no longer does.
    runtime.runMainLoopFor(ActivationsBeingTakenIn::kLongestWait / 2);
    EXPECT_TRUE(beingTakenIn->isTakingIn());
    runtime.runMainLoopFor(ActivationsBeingTakenIn::kLongestWait / 2);
    EXPECT_FALSE(beingTakenIn->isTakingIn());
}

TEST_F(ApplicationActivationIntakeTest, AVerifiedClickOnTheApplicationsWindowIsReconciled) {
    const auto editor = ProcessInstanceIdentity::current(desktop.pid("Editor"), *platform.processServices);
    ASSERT_TRUE(editor);
    // Only the process is filled in, as it is the one part that the recentVisibleWindowClick
    // lambda compares.
    click = MouseFocusIntentEvidence{};
    click->clickedNativeIdentity.process = *editor;

    // The click belongs to Editor, so an activation of Mail must leave it alone even though it is
    // set.
    activate("Mail");
    runtime.runMainLoopFor(0.01);
    EXPECT_EQ(clicksReconciled, 0);

    activate("Editor");
    runtime.runMainLoopFor(0.01);
    EXPECT_EQ(clicksReconciled, 1);
}

// While a launcher interaction is unproven, activations wait: one re-run
// at most 0.02 s later routes whatever is then in front, once; the same
// deadline is traced once.
TEST_F(ApplicationActivationIntakeTest, ActivationsWaitForAnUnprovenLauncherInteraction) {
    // The deadline is well beyond the 0.02 s limit, so the re-run comes from the limit: of 0.5 and
    // 0.02 the smaller counts.
    arbiter->unprovenDeadline = runtime.uptime() + 0.5;
    activate("Editor");
    activate("Mail");

    EXPECT_TRUE(forwarded.empty());
    // Withholding stops the routing but not the registration: both processes are passed to the
    // registry.
    EXPECT_EQ(registry->registered.size(), 2u);
    // Formatted by the log's own function, so the expected text has the same digits as the trace.
    const std::string deadline = AppLog::shortestDecimalText(*arbiter->unprovenDeadline);
    // Mail was withheld under the same deadline, so Editor's line is the only one.
    EXPECT_EQ(traceEvents(systemLog, "workspace.logical-launch-handoff.activation-routing-withheld"),
              std::vector<std::string>{"event=workspace.logical-launch-handoff.activation-routing-withheld bundleIdentifier=com.example.editor pid=" +
                                       pidText("Editor") + " proofDeadline=" + deadline});

    // Cleared before the loop runs, so the re-run finds nothing unproven. The 0.05 s leave ample
    // room for a re-run due after at most 0.02 s.
    arbiter->unprovenDeadline.reset();
    runtime.runMainLoopFor(0.05);

    // The two notices and the re-run of the frontmost application.
    EXPECT_EQ(delivered, (std::vector<ProcessID>{desktop.pid("Editor"), desktop.pid("Mail"), desktop.pid("Mail")}));
    // Two notices were withheld but one re-run is shared between them, so Editor is not forwarded
    // afterwards.
    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(forwarded[0].pid, desktop.pid("Mail"));
    EXPECT_EQ(synchronized.size(), 1u);
}

// A withheld re-run leads to another one, so the intake meets a deadline several times. The first
// is 0.5 s after the start; the second is set at 0.03 s and lies at 0.73 s. Both are still ahead
// when the test ends at 0.06 s, and each gives one line, so two in all.
TEST_F(ApplicationActivationIntakeTest, EachNewProofDeadlineIsTracedOnce) {
    arbiter->unprovenDeadline = runtime.uptime() + 0.5;
    activate("Editor");
    runtime.runMainLoopFor(0.03);  // the re-run finds the same deadline
    arbiter->unprovenDeadline = runtime.uptime() + 0.7;
    runtime.runMainLoopFor(0.03);  // and then a new one

    EXPECT_EQ(traceEvents(systemLog, "workspace.logical-launch-handoff.activation-routing-withheld").size(), 2u);
    EXPECT_TRUE(forwarded.empty()) << "nothing is routed while the interaction is unproven";
}

TEST_F(ApplicationActivationIntakeTest, ADeadlineAlreadyDueIsLookedAtAgainAfterAMillisecond) {
    // One second in the past, so the time left is negative and the delay has to come from a lower
    // bound.
    arbiter->unprovenDeadline = runtime.uptime() - 1;
    activate("Editor");
    // Cleared after the activation was withheld, so the re-run is free to forward it.
    arbiter->unprovenDeadline.reset();

    // Half a millisecond is too early for the re-run; the next step brings the total to 1.5 ms,
    // past the 1 ms wait.
    runtime.runMainLoopFor(0.0005);
    EXPECT_TRUE(forwarded.empty());
    runtime.runMainLoopFor(0.001);
    EXPECT_EQ(forwarded.size(), 1u);
}

// With activation routing: the router and route handler of the start-up,
// over a recording layout, and the arbiter's policy as the test sets it.
class ApplicationActivationRoutingTest : public ApplicationActivationIntakeTest {
protected:
    // The base constructor has already installed an intake without routing. The members below are
    // initialised before this body runs, so the router, handler and tracker exist when they are
    // copied into the services.
    ApplicationActivationRoutingTest() {
        auto services = makeServices();
        services.routing = ApplicationActivationIntake::Routing{
            .router = router,
            .handler = handler,
            .intents = tracker,
            .isLauncher = [](const std::string&, const std::string&) { return false; },
            .captureTrackedWindows = [this](std::function<void(std::unordered_set<NativeWindowIdentity>)> onCaptured) {
                // Even with a delay of 0 the empty set arrives through the queue and not inside
                // the call, so routing goes on in a later turn.
                runtime.mainQueue()->asyncAfter(captureDelay, [onCaptured = std::move(onCaptured)] { onCaptured({}); });
            },
            .desktopShortcutOwnsActivation = [this](const std::optional<ActiveDesktopSelection>&) { return shortcutOwns; },
            .currentSelections = [] { return std::vector{ActiveDesktopSelection{"space-1", "display-1"}}; },
            .activationPolicy = [this](const ApplicationActivationIntake::PolicyRequest& request) {
                // The route is recorded when the policy is asked. An empty policyRoutes therefore
                // means that the activation did not get as far as the policy.
                policyRoutes.push_back(*request.route);
                return WorkAreaLaunchActivationPolicy{.routeAction = action, .directionalStateAction = directional};
            },
            .clearDirectionalIntent = [this](const DirectionalStateAction::ClearAll&) { ++directionalClears; },
            .launchAuthorizationTraceValue = [] { return std::string("direct-window"); },
            .attemptLaunchHandoff = [this] { handoffAttempts.push_back(runtime.uptime()); },
            .cursorContext = [this] { return cursor; },
            .pointerRelocation = [this](const ActiveDesktopSelection& selection, const CursorDisplayContext&) -> std::function<void(bool)> {
                // Asking for a relocation records nothing; the entry appears when the returned
                // function is called. The display is copied into it, because the selection is a
                // reference that may be gone by then.
                return [this, display = selection.displayIdentifier](bool reconciled) { relocations.emplace_back(display, reconciled); };
            },
            .withholdWindowClosureFallback = [this](const ProcessInstanceIdentity&) { return closureWithholds; },
            .withholdActivationBeforeWindowClosure =
                [this](const ProcessInstanceIdentity&, double heardAtUptime, const std::optional<NativeWindowIdentity>&) {
                    // Keeps the time that the intake passes in, so a test can tell the moment of
                    // hearing from the moment of routing.
                    heardAtAsked.push_back(heardAtUptime);
                    return focusedWindowClosedSinceHeard;
                },
            .ownedWindowClosureFocusActivation = [this](const ProcessInstanceIdentity&) { return closureOwns; }};
        install(std::move(services));
    }

    // The intake and the router share this tracker, so a request or interaction that a test
    // records in it is known to both. The UUID generators have fixed and different seeds, so the
    // IDs repeat from run to run.
    std::shared_ptr<ExternalActivationIntentTracker> tracker = std::make_shared<ExternalActivationIntentTracker>(
        ExternalActivationIntentTracker::Collaborators{.launchers = nullptr,
                                                       .builtInLaunchers = {},
                                                       .clock = runtime.clock(),
                                                       .uuids = std::make_shared<SeededUuidGenerator>(5),
                                                       .processIdentity = [](std::int32_t) { return std::nullopt; }},
        1.5, 3.0);
    // Starts on the selection that the currentSelection service reports, so a plain activation
    // counts as one on the visible Desktop.
    std::shared_ptr<WorkspaceFocusEventRouter> router =
        WorkspaceFocusEventRouter::make({.tracker = tracker,
                                         .uptime = [this] { return runtime.uptime(); },
                                         .scheduler = WorkspaceFocusRouteScheduler::dispatch(runtime),
                                         .uuids = std::make_shared<SeededUuidGenerator>(6)},
                                        {}, ActiveDesktopSelection{"space-1", "display-1"});
    std::shared_ptr<testing::RecordingFocusRouteLayoutOperations> layout = std::make_shared<testing::RecordingFocusRouteLayoutOperations>();
    // Built on the router that the intake also gets, and declared after the router and the layout
    // because it takes both.
    std::shared_ptr<WorkspaceFocusRouteHandler> handler =
        WorkspaceFocusRouteHandler::make({.router = router, .layout = layout, .mainQueue = runtime.mainQueue()});
    // By default a route is handled generically and the directional intent is kept, so
    // directionalClears stays at 0 until a test chooses clearAll.
    RouteAction action = RouteAction::handleGenerically();
    DirectionalStateAction directional = DirectionalStateAction::preserveLaunchAuthority();
    int directionalClears = 0;
    bool closureWithholds = false;
    // How long the tracked windows take to read: the model queue may be
    // busy with an earlier focus change.
    double captureDelay = 0;
    bool focusedWindowClosedSinceHeard = false;
    std::vector<double> heardAtAsked;
    // A value marks the activation as the closure's own; without one it is judged like other
    // activations.
    std::optional<FocusTransitionID> closureOwns;
    bool shortcutOwns = false;
    std::vector<WorkspaceFocusRoute> policyRoutes;
    std::vector<double> handoffAttempts;
    std::optional<CursorDisplayContext> cursor;
    std::vector<std::pair<std::string, bool>> relocations;
};

TEST_F(ApplicationActivationRoutingTest, AnUnownedActivationOnTheVisibleDesktopWaitsForAPossibleSpaceChange) {
    activate("Editor");
    runtime.runMainLoopFor(0.01);
    ASSERT_EQ(policyRoutes.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<WorkspaceFocusRoute::DeferPossibleSpaceChange>(policyRoutes[0].value));
    EXPECT_EQ(layout->calls, std::vector<std::string>{"beginPossibleSpaceChange"});
    // The deferred route settles on a timer. By 0.51 s in all the grace is over, and the later
    // tests run 0.6 s so that a deferred route would have shown itself.
    runtime.runMainLoopFor(0.5);
    EXPECT_EQ(layout->calls.back(), "sameDesktop") << "the grace ended on the same Desktop";
    // The layout was called at the start and at the end of the grace, but the activation is still
    // synchronized once and takes one event ID.
    EXPECT_EQ(synchronized.size(), 1u);
    EXPECT_EQ(eventIDs, 1);
}

TEST_F(ApplicationActivationRoutingTest, TheProgramsOwnActivationBypassesRouting) {
    const Uuid operation = Uuid::fromString("00000000-0000-4000-8000-0000000000c1").value();
    // Recorded before the activation, so that the tracker can match the pid when the notice comes
    // and give the operation's token to the trace.
    tracker->recordApplicationActivationRequest(ApplicationActivationRequestEvent::willRequest(operation, desktop.pid("Editor")));
    activate("Editor");
    runtime.runMainLoopFor(0.01);
    EXPECT_EQ(traceEvents(systemLog, "workspace.internal-activation.routing-bypassed"),
              std::vector<std::string>{"event=workspace.internal-activation.routing-bypassed operationToken=" + operation.uuidString() +
                                       " pid=" + pidText("Editor")});
    EXPECT_TRUE(policyRoutes.empty());
    EXPECT_TRUE(layout->calls.empty());
    EXPECT_EQ(synchronized.size(), 1u);
    EXPECT_EQ(autoTileNotes, 1) << "auto-tile still hears of it";
}

// The target of a launcher interaction, in front, is bound to it at once;
// a launcher itself never is.
TEST_F(ApplicationActivationRoutingTest, ALaunchersTargetIsBoundToItsInteractionAtIntake) {
    const Uuid interaction = Uuid::fromString("00000000-0000-4000-8000-0000000000e1").value();
    tracker->recordLauncherInteraction(desktop.pid("Mail"), "com.example.mail", "Mail", interaction);
    // Makes the arbiter accept the binding; the tracker supplies the interaction recorded for
    // Mail, and Editor is the application that then comes to the front.
    arbiter->bindsAtIntake = true;

    // The loop is not run after this, so the binding and its trace must both come from the first
    // half.
    activate("Editor");

    EXPECT_EQ(arbiter->intakeBindings, std::vector<Uuid>{interaction});
    EXPECT_EQ(traceEvents(systemLog, "workspace.logical-launch-handoff.activation-correlated-at-intake"),
              std::vector<std::string>{"event=workspace.logical-launch-handoff.activation-correlated-at-intake interactionID=" + interaction.uuidString() +
                                       " pid=" + pidText("Editor")});
}

TEST_F(ApplicationActivationRoutingTest, AWithheldActivationIsTracedAndTriesTheHandoffTwice) {
    const Uuid id = Uuid::fromString("00000000-0000-4000-8000-0000000000d1").value();
    // One ID serves for all three values, which is why interactionID and sessionID show the same
    // text in the expected line.
    action = RouteAction::withhold({id, id, id});
    activate("Editor");
    runtime.runMainLoopFor(0.01);
    EXPECT_EQ(traceEvents(systemLog, "workspace.logical-launch-handoff.activation-withheld"),
              std::vector<std::string>{"event=workspace.logical-launch-handoff.activation-withheld authorization=direct-window bundleIdentifier=com.example.editor"
                                       " interactionID=" + id.uuidString() + " pid=" + pidText("Editor") + " sessionID=" + id.uuidString()});
    // The route is not dropped: the router still holds it after the policy has withheld it.
    ASSERT_TRUE(router->withheldRoute());
    runtime.runMainLoopFor(0.2);
    ASSERT_EQ(handoffAttempts.size(), 2u);
    // The second attempt follows 0.1 s after the first, within the 0.2 s just run. The tolerance
    // allows for rounding in the uptimes.
    EXPECT_NEAR(handoffAttempts[1] - handoffAttempts[0], 0.1, 1e-9);
    EXPECT_TRUE(layout->calls.empty()) << "the route handler does not get a withheld route";
}

TEST_F(ApplicationActivationRoutingTest, AnActivationADesktopShortcutOwnsRoutesNothing) {
    shortcutOwns = true;
    activate("Editor");
    runtime.runMainLoopFor(0.6);
    EXPECT_TRUE(policyRoutes.empty());
    EXPECT_TRUE(layout->calls.empty());
    // Though nothing was routed, the router's acknowledged selection must still agree with the
    // current one, and the selection is synchronized as usual.
    EXPECT_EQ(router->sharedRouteState().acknowledgedSelection, (ActiveDesktopSelection{"space-1", "display-1"}));
    EXPECT_EQ(synchronized.size(), 1u);
}

TEST_F(ApplicationActivationRoutingTest, AClickReconciledOnTheActivatedApplicationSuppressesItsRoute) {
    const auto editor = ProcessInstanceIdentity::current(desktop.pid("Editor"), *platform.processServices);
    ASSERT_TRUE(editor);
    click = MouseFocusIntentEvidence{};
    click->clickedNativeIdentity.process = *editor;
    activate("Editor");
    runtime.runMainLoopFor(0.6);
    EXPECT_EQ(clicksReconciled, 1);
    ASSERT_EQ(policyRoutes.size(), 1u);
    // The click makes this a same-Desktop route at once, where an activation without a click gets
    // DeferPossibleSpaceChange. The policy still sees the route, but the layout gets no call.
    EXPECT_TRUE(std::holds_alternative<WorkspaceFocusRoute::SameDesktop>(policyRoutes[0].value));
    EXPECT_TRUE(layout->calls.empty()) << "suppressed: the click already moved focus";
}

// The system's fallback after a managed window closed is discarded and
// keeps the directional intent; the closure's own activation of its
// successor keeps it too, but is routed.
TEST_F(ApplicationActivationRoutingTest, ClosureActivationsKeepTheDirectionalIntent) {
    // With this policy an ordinary activation clears the intent, so a count that stands still
    // shows that a closure kept it.
    directional = DirectionalStateAction::clearAll(std::nullopt, 0);
    activate("Editor");
    runtime.runMainLoopFor(0.6);
    EXPECT_EQ(directionalClears, 1) << "an ordinary activation clears it";
    EXPECT_FALSE(layout->calls.empty());

    // The calls are emptied between the parts, but directionalClears runs on: it must stay at the
    // 1 from the ordinary activation.
    layout->calls.clear();
    closureWithholds = true;
    activate("Editor");
    runtime.runMainLoopFor(0.6);
    EXPECT_EQ(directionalClears, 1);
    EXPECT_TRUE(layout->calls.empty()) << "discarded as the closure's fallback";

    // Withholding is switched off again, so ownership is all that sets this part apart from the
    // first.
    closureWithholds = false;
    closureOwns = FocusTransitionID{7};
    activate("Editor");
    runtime.runMainLoopFor(0.6);
    EXPECT_EQ(directionalClears, 1);
    EXPECT_FALSE(layout->calls.empty()) << "the closure's own activation is still routed";
}

// An activation routed late, behind an earlier focus change, is judged by
// when it was heard: once the focused window of its process closed after
// that, it is discarded as the closure's and keeps the directional intent.
TEST_F(ApplicationActivationRoutingTest, AnActivationHeardBeforeItsFocusedWindowClosedIsDiscardedWhenRoutedAfterTheClose) {
    directional = DirectionalStateAction::clearAll(std::nullopt, 0);
    // Puts a quarter of a second between hearing the activation and routing it, so that the two
    // times can be told apart.
    captureDelay = 0.25;
    for (const bool closedSinceHeard : {true, false}) {
        SCOPED_TRACE(closedSinceHeard ? "the focused window closed since" : "nothing closed");
        focusedWindowClosedSinceHeard = closedSinceHeard;
        heardAtAsked.clear();
        layout->calls.clear();
        const double heard = runtime.uptime();
        activate("Editor");
        runtime.runMainLoopFor(0.6);
        ASSERT_EQ(heardAtAsked.size(), 1u);
        // The bound is 0.125 s. A time taken at routing would be at least 0.25 s after heard and
        // would fail.
        EXPECT_LT(heardAtAsked[0] - heard, captureDelay / 2) << "asked with when it was heard, not when it was routed";
        EXPECT_EQ(layout->calls.empty(), closedSinceHeard);
        // The counter is not reset between the rounds, so the order matters: the discarded
        // activation comes first and leaves 0, then the ordinary one makes it 1.
        EXPECT_EQ(directionalClears, closedSinceHeard ? 0 : 1);
    }
}

// A keyboard Desktop switch (Control held) onto another display's Desktop
// takes the pointer there once focus followed; on the same display (letter
// case aside) it stays.
TEST_F(ApplicationActivationRoutingTest, AControlActivationOnAnotherDisplayMovesThePointerOnceFocusFollowed) {
    input->setModifierFlags(modifier_flag::kControl);
    // The activated Desktop is on display-1. A pointer on display-2 has to move; DISPLAY-1 names
    // the same display once case is ignored, so there it stays.
    for (const auto& [pointerDisplay, moves] : {std::pair{"display-2", true}, std::pair{"DISPLAY-1", false}}) {
        SCOPED_TRACE(pointerDisplay);
        relocations.clear();
        cursor = CursorDisplayContext{.location = {10, 10}, .displayIdentifier = pointerDisplay, .displayFrame = Rect(0, 0, 100, 100)};
        activate("Editor");
        runtime.runMainLoopFor(0.6);
        using Relocations = std::vector<std::pair<std::string, bool>>;
        // The entry names the display the pointer goes to, not the one it leaves, and true says
        // that focus had followed.
        const Relocations expected = moves ? Relocations{{"display-1", true}} : Relocations{};
        EXPECT_EQ(relocations, expected);
        // Puts Mail in front again, so that the next round also starts with a switch to Editor.
        // Anything this activation records is cleared at the top of the loop.
        activate("Mail");
        runtime.runMainLoopFor(0.6);
    }
}

}  // namespace
}  // namespace corvane
