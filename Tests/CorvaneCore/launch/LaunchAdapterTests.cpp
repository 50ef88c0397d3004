// The layout manager's launch adapters: target binding refuses what it
// cannot prove before asking the arbiter, the tracked-window test, the
// first window of a cold-launched application, and the entry into the
// handoff.

#include <gtest/gtest.h>

#include <algorithm>

#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/launch/LayoutManagerLaunchActivationRouting.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchHandoff.hpp"
#include "CorvaneCore/launch/LogicalLaunchFocusTransactionStore.hpp"
#include "CorvaneCore/launch/LogicalLaunchHandoffPerforming.hpp"
#include "CorvaneCore/layout/DirectionalIntentGeneration.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "LaunchTestRecords.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"
#include "Support/archive/FakeLaunchPlacementLatencyTracker.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "Support/system/FakeNativeSpaceProvider.hpp"

namespace corvane::testing {
namespace {

// Seconds since 1970. Windows made by the world and the running process identities it reports
// share this launch time, so they count as one process instance unless a test gives another time.
constexpr double kAdapterLaunchedAt = 1000;
const std::string kAdapterBundle = "com.example.terminal";

// The adapters' surroundings, with recording fakes where the tests need to see what was asked. Two
// Desktops share one display and the first is shown. Tests change the public fields, then call
// handoff() or routing(), whose closures read those fields at the time of the call.
struct LaunchAdapterWorld {
    LaunchAdapterWorld() {
        spaces->setSnapshot({.allSpaces = {space, otherSpace}, .currentSpaces = {space}, .selectedSpace = space});
        profile = DesktopProfile::make(1, space.key(), space.uuid, "display-a");
        other = DesktopProfile::make(2, otherSpace.key(), otherSpace.uuid, "display-a");
        auto workArea = std::make_shared<WorkArea>(1, 0, 0, 1, 1);
        // Window 601 of pid 60 sits in the active layer of the shown Desktop, which makes it the
        // tracked window a launch can reach.
        workArea->prepareInitialWindows({window(60, 601)}, 0, {});
        profile->setWorkAreas({{1, workArea}});
        arbiter->destination = launchDestination(launchUuid(1), 10);
        // Puts the launch destination on the shown Desktop. Authorisation depends on this match,
        // and tests break it by changing the snapshot of Spaces rather than the destination.
        arbiter->destination->nativeSpaceID = space.key();
        arbiter->destination->displayIdentifier = "DISPLAY-A";
    }

    // Windows are kept by pid and window id, so the bundle and launch time count just on the first
    // call for a pair. A test that wants pid 70 with another bundle or an earlier launch has to
    // use a new window id, as 701 and 702 do beside 700.
    std::shared_ptr<ManagedWindow> window(std::int32_t pid, std::int64_t windowID, std::string bundle = kAdapterBundle, double launchedAt = kAdapterLaunchedAt) {
        auto& made = windows[{pid, windowID}];
        if (!made) {
            // The tracking id comes from both numbers, so pid 60 with window 601 gives 60601 and
            // each window in these tests gets its own.
            made = ManagedWindow::make({.pid = pid,
                                        .bundleIdentifier = std::move(bundle),
                                        .role = "AXWindow",
                                        .subrole = "AXStandardWindow",
                                        .windowID = windowID,
                                        .processLaunchDate = Date::fromSecondsSince1970(launchedAt),
                                        .trackingID = launchUuid(static_cast<int>(pid * 1000 + windowID))});
        }
        return made;
    }

    // Built on first use and then kept, so what one call stages or remembers is there for the
    // next. Fields handed over by value, such as the arbiter pointer, have to be settled before
    // the first call; those read through closures can change later.
    LayoutManagerLogicalLaunchHandoff& handoff() {
        if (!handoff_) {
            // Whatever the pid, the process answers as running, launched at the shared time and
            // belonging to the terminal's bundle. A refusal therefore comes from the window, the
            // event or the Desktop that the test arranged. With rulePlaced empty, no window counts
            // as placed by a rule.
            handoff_ = std::make_unique<LayoutManagerLogicalLaunchHandoff>(LayoutManagerLogicalLaunchHandoff::Collaborators{
                .arbiter = arbiter,
                .knownProfiles = [this] { return std::vector{profile, other}; },
                .spaces = spaces,
                .modelQueue = modelQueue,
                .focusedWindow = [this](std::int32_t pid) { return focused.contains(pid) ? focused.at(pid) : nullptr; },
                .frontmostPID = [this] { return frontmost; },
                .currentProcessIdentity = [](std::int32_t pid) -> std::optional<ProcessInstanceIdentity> { return launchProcess(pid, kAdapterLaunchedAt); },
                .runningBundleIdentifier = [](std::int32_t) -> std::optional<std::string> { return kAdapterBundle; },
                .isWindowRulePlaced = [this](const NativeWindowIdentity& identity) { return rulePlaced == identity; },
                .explicitGate = gate,
                .handoff = std::make_shared<RecordingLogicalLaunchHandoff>(),
                .placementLatency = latency,
                .focusTransactions = focusTransactions,
                .finishFocusTransition = [this](FocusTransitionID transition) { finished.push_back(transition); },
                .requestAccessibilityUpdate = [this] { ++accessibilityUpdates; },
                .clock = clock,
                .log = log});
        }
        return *handoff_;
    }

    // Returns a new object on each call, unlike handoff(). Its closures capture this world, so it
    // must not outlive it.
    LayoutManagerLaunchActivationRouting routing() {
        return LayoutManagerLaunchActivationRouting({.arbiter = arbiter,
                                                     .knownProfiles = [this] { return std::vector{profile, other}; },
                                                     .spaces = spaces,
                                                     .directionalGeneration = directional,
                                                     .modelQueue = modelQueue,
                                                     .mainQueue = runtime.mainQueue(),
                                                     .focusedWindow = [this](std::int32_t pid) { return focused.contains(pid) ? focused.at(pid) : nullptr; },
                                                     .uptime = [this] { return clock.uptime(); }});
    }

    std::size_t traced(const std::string& event) const {
        std::size_t count = 0;
        // Adds one for each trace line that holds the text after "event=". It is a substring test,
        // so an event whose name merely starts with the given one is counted too.
        for (const auto& line : systemLog.traceLines()) count += line.find("event=" + event) != std::string::npos;
        return count;
    }
    // Gives the first line that contains the text anywhere, so the tail of an event name is
    // enough. Without a match the result is an empty string, in which a later search for a field
    // fails as it should.
    std::string tracedLine(const std::string& event) const {
        for (const auto& line : systemLog.traceLines()) {
            if (line.find(event) != std::string::npos) return line;
        }
        return {};
    }

    // The order of these fields matters, as members are built from top to bottom. The queue and
    // the focus transaction store need the runtime, the log needs the clock, system log and health
    // monitor, and the gate needs the operation coordinator.
    DeterministicRuntime runtime{deterministicTestOptions(1)};
    std::shared_ptr<DispatchQueue> modelQueue = runtime.makeSerialQueue("corvane.layout");
    TestClock clock{20, 0};
    RecordingSystemLog systemLog;
    SessionHealthMonitor health;
    AppLog log{clock, systemLog, health};
    NativeSpaceInfo space{.id64 = 1, .managedSpaceID = 1, .uuid = "SPACE-A", .displayIdentifier = "DISPLAY-A", .desktopIndex = 1};
    NativeSpaceInfo otherSpace{.id64 = 2, .managedSpaceID = 2, .uuid = "SPACE-B", .displayIdentifier = "DISPLAY-A", .desktopIndex = 2};
    std::shared_ptr<FakeNativeSpaceProvider> spaces = std::make_shared<FakeNativeSpaceProvider>();
    std::shared_ptr<RecordingLaunchArbiter> arbiter = std::make_shared<RecordingLaunchArbiter>();
    std::shared_ptr<DesktopProfile> profile, other;
    std::map<std::pair<std::int32_t, std::int64_t>, std::shared_ptr<ManagedWindow>> windows;
    std::map<std::int32_t, std::shared_ptr<ManagedWindow>> focused;
    std::optional<std::int32_t> frontmost;
    std::optional<NativeWindowIdentity> rulePlaced;
    WorkspaceOperationCoordinator operations;
    std::shared_ptr<RecordingExplicitLayoutController> gate = std::make_shared<RecordingExplicitLayoutController>(operations);
    std::shared_ptr<FakeLaunchPlacementLatencyTracker> latency = std::make_shared<FakeLaunchPlacementLatencyTracker>();
    std::shared_ptr<LogicalLaunchFocusTransactionStore> focusTransactions = std::make_shared<LogicalLaunchFocusTransactionStore>(runtime);
    DirectionalIntentGeneration directional;
    std::vector<FocusTransitionID> finished;
    int accessibilityUpdates = 0;

private:
    // Declared last and so destroyed first, while the log, clock and stores it was given still
    // exist.
    std::unique_ptr<LayoutManagerLogicalLaunchHandoff> handoff_;
};

// Each call has one thing wrong: an empty bundle, process 0, no process at all, or a window of pid
// 61 offered for process 60. The arbiter's records at the end show that the adapter itself turned
// them away.
TEST(LaunchAdapters, TargetBindingRefusesWhatItCannotProveWithoutAskingTheArbiter) {
    LaunchAdapterWorld world;
    auto& adapters = world.handoff();
    EXPECT_FALSE(adapters.joinProvisionalLogicalWorkAreaLaunchTarget("", launchProcess(60)));
    EXPECT_FALSE(adapters.joinProvisionalLogicalWorkAreaLaunchTarget(kAdapterBundle, launchProcess(0)));
    EXPECT_FALSE(adapters.joinProvisionalLogicalWorkAreaLaunchTarget(kAdapterBundle, std::nullopt));
    EXPECT_FALSE(adapters.authorizeBoundLogicalWorkAreaLaunchTarget("", launchProcess(60), launchWindow(60, 601)));
    // Process and window agree on pid 0 here, so the refusal is due to the zero and not to a
    // mismatch between them.
    EXPECT_FALSE(adapters.authorizeBoundLogicalWorkAreaLaunchTarget(kAdapterBundle, launchProcess(0), launchWindow(0, 601)));
    EXPECT_FALSE(adapters.authorizeBoundLogicalWorkAreaLaunchTarget(kAdapterBundle, launchProcess(60), launchWindow(61, 601)));
    EXPECT_FALSE(adapters.authorizeLogicalWorkAreaLaunchTargetActivation("", launchProcess(60)));
    EXPECT_FALSE(adapters.authorizeLogicalWorkAreaLaunchTargetActivation(kAdapterBundle, std::nullopt));
    EXPECT_EQ(world.arbiter->provisionalJoins, 0);
    EXPECT_TRUE(world.arbiter->targetAuthorizations.empty());
}

TEST(LaunchAdapters, OnlyTheTargetsOwnFocusedWindowOnAProvenDestinationIsAuthorised) {
    struct Case {
        const char* name;
        std::function<void(LaunchAdapterWorld&)> arrange;
        bool authorised;
    };
    // The first row leaves the arrangement alone and must succeed, which shows that the others
    // fail by their own change. The earlier instance has the right pid and bundle but was launched
    // at 950 instead of 1000, so a reused pid is not enough.
    const std::vector<Case> cases{
        {"the target's running instance", [](LaunchAdapterWorld&) {}, true},
        {"a relaunched application's earlier instance",
         [](LaunchAdapterWorld& world) { world.focused[70] = world.window(70, 701, kAdapterBundle, kAdapterLaunchedAt - 50); }, false},
        {"another bundle's window", [](LaunchAdapterWorld& world) { world.focused[70] = world.window(70, 702, "com.example.other"); }, false},
        {"the Desktop shown on two displays",
         [](LaunchAdapterWorld& world) {
             // The destination's Desktop is listed twice among the current Spaces. It is shown,
             // but not in one definite place, and that ambiguity is refused just like a Desktop
             // that is not shown.
             world.spaces->setSnapshot({.currentSpaces = {world.space, world.space}, .selectedSpace = world.space});
         },
         false},
        {"the Desktop not shown", [](LaunchAdapterWorld& world) { world.spaces->setSnapshot({.currentSpaces = {world.otherSpace}}); }, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new world for each row, because the arbiter's authorisations add up and the snapshot
        // and focused window would carry over.
        LaunchAdapterWorld world;
        // The good window is set before the row's change, so a row need name only what differs.
        world.focused[70] = world.window(70, 700);
        row.arrange(world);
        EXPECT_EQ(world.handoff().authorizeLogicalWorkAreaLaunchTargetActivation(kAdapterBundle, launchProcess(70)), row.authorised);
        EXPECT_EQ(world.arbiter->targetAuthorizations.size(), row.authorised ? 1u : 0u) << "the arbiter is asked only for a proven target";
    }
}

TEST(LaunchAdapters, ALaunchCannotTargetAWindowTrackedWhereItCannotReach) {
    LaunchAdapterWorld world;
    auto hidden = DesktopLayer::make(launchUuid(900), "Back", false, world.profile->nativeSpaceID());
    auto hiddenArea = std::make_shared<WorkArea>(1, 0, 0, 1, 1);
    hiddenArea->prepareInitialWindows({world.window(62, 621)}, 0, {});
    hidden->setWorkAreas({{1, hiddenArea}});
    // Adds the second layer while the first stays active, so window 621 is tracked on the shown
    // Desktop but not visible there.
    world.profile->installLayers({world.profile->activeLayer(), hidden}, world.profile->activeLayerID());
    auto elsewhere = std::make_shared<WorkArea>(1, 0, 0, 1, 1);
    elsewhere->prepareInitialWindows({world.window(63, 631)}, 0, {});
    world.other->setWorkAreas({{1, elsewhere}});
    auto routing = world.routing();
    struct Case {
        const char* name;
        NativeWindowIdentity window;
        bool selected;
        bool cannot;
    };
    // True means that the launch must not take the window. Window 601 appears twice, reachable
    // with a selected Desktop and refused without one. Window 641 is in no layer or Desktop, and
    // being untracked does not rule it out.
    for (const Case& row : {Case{"on the active layer", launchWindow(60, 601), true, false}, Case{"on a hidden layer", launchWindow(62, 621), true, true},
                            Case{"on another Desktop", launchWindow(63, 631), true, true}, Case{"with no Desktop shown", launchWindow(60, 601), false, true},
                            Case{"not tracked", launchWindow(64, 641), true, false}}) {
        SCOPED_TRACE(row.name);
        // The Space stays among the current ones in each row and just the selection goes, so it is
        // the missing selection that makes the window unreachable.
        world.spaces->setSnapshot({.currentSpaces = {world.space}, .selectedSpace = row.selected ? std::optional(world.space) : std::nullopt});
        EXPECT_EQ(routing.launchCannotTargetTrackedWindow(row.window), row.cannot);
    }
}

// An application launched cold: its first window arrives with its activation.
struct ColdLaunch {
    LaunchAdapterWorld world;
    RestrictedWindowCandidate candidate;
    ManagedWindowEvent event;

    // Builds a candidate and an event that agree with each other and with the session, so that a
    // test spoils one point at a time. The process start is the varying part, given on the uptime
    // scale to compare directly with the session's start at 19.0 and the event at 19.5.
    explicit ColdLaunch(double processStartedAtUptime, ManagedWindow::Init overrides = {}) {
        world.clock.set(20);
        // Turns the uptime into a date, since a window carries its process launch as a date.
        // Uptime now is 20, so a start at 19.2345 lies 0.7655 s before the present wall clock
        // time.
        const double launchedAt = world.clock.wallClockSeconds() - (20 - processStartedAtUptime);
        // Role, subrole and modality are the only overrides taken, with an empty text meaning the
        // standard value. Other fields set in the overrides have no effect.
        ManagedWindow::Init init{.pid = 80,
                                 .bundleIdentifier = kAdapterBundle,
                                 .role = overrides.role.empty() ? "AXWindow" : overrides.role,
                                 .subrole = overrides.subrole.empty() ? "AXStandardWindow" : overrides.subrole,
                                 .windowID = 801,
                                 .windowIDEvidence = CGWindowBindingEvidence::axPrivateDirect,
                                 .isModal = overrides.isModal,
                                 .processLaunchDate = Date::fromSecondsSince1970(launchedAt),
                                 .trackingID = launchUuid(8801)};
        auto window = ManagedWindow::make(init);
        // The identity is dereferenced without a test, which holds because pid, window id and
        // launch date are all set above. Candidate and window must share it to be taken for the
        // same window.
        const NativeWindowIdentity identity = *window->nativeWindowIdentity();
        candidate.key = AutomaticWindowKey{80, 801};
        candidate.nativeIdentity = identity;
        candidate.runtimeWindow = window;
        candidate.commitClassification = RestrictedCandidateCommitClassification::newOwnership;
        candidate.geometryBasis = RestrictedCandidateGeometryBasis::exactWindowIdentity;
        // The observation time 19.5 appears both in the event and in its launch context, and the
        // two have to agree for the window to be recorded.
        event = ManagedWindowEvent{.kind = ManagedWindowEventKind::applicationActivated,
                                   .pid = 80,
                                   .observedAtUptime = 19.5,
                                   .launchContext = WorkAreaLaunchEventContext{.sessionID = launchUuid(2),
                                                                               .destinationRevision = launchUuid(1),
                                                                               .sessionStartedAtUptime = 19.0,
                                                                               .eventObservedAtUptime = 19.5}};
        world.arbiter->keepsCreations = true;
    }
    // Drops the returned value; the tests judge by what the arbiter recorded and what was traced.
    void stage() { world.handoff().stageLogicalWorkAreaLaunchCandidateIfNeeded(candidate, event); }
};

TEST(LaunchAdapters, AColdLaunchedWindowIsRecordedOnlyWhenItsProcessStartedInsideTheSession) {
    struct Case {
        const char* name;
        double processStartedAt;
        bool recorded;
    };
    // The accepted span runs from the session's start at 19.0, which is included, to the event at
    // 19.5. A start at 19.6 is already past on the clock of 20, yet it is refused because the
    // process cannot have started after the event that reported it.
    for (const Case& row : {Case{"inside", 19.2345, true}, Case{"at the session's start", 19.0, true}, Case{"before the session", 18.9, false},
                            Case{"after the event", 19.6, false}}) {
        SCOPED_TRACE(row.name);
        ColdLaunch launch(row.processStartedAt);
        launch.stage();
        EXPECT_EQ(launch.world.arbiter->recordedCreations.size(), row.recorded ? 1u : 0u);
        EXPECT_EQ(launch.world.traced("workspace.logical-launch-handoff.cold-process-creation-observed"), row.recorded ? 1u : 0u);
    }
    ColdLaunch launch(19.2345);
    launch.stage();
    // The age is measured to the clock's 20 and not to the event at 19.5: 20 - 19.2345 is 765.5
    // ms, written as 765. The space after the number in the search text keeps a fraction or a
    // further digit from matching.
    EXPECT_NE(launch.world.tracedLine("cold-process-creation-observed").find("processAgeMs=765 "), std::string::npos)
        << "whole milliseconds: " << launch.world.tracedLine("cold-process-creation-observed");
    ASSERT_EQ(launch.world.arbiter->recordedCreations.size(), 1u);
    // The window was bound with direct evidence, and the recorded creation must keep that strength
    // in its routing hint.
    EXPECT_EQ(launch.world.arbiter->recordedCreations[0].routingHint.evidence, WindowCandidateRoutingEvidence::axPrivateDirect);
    EXPECT_TRUE(launch.world.arbiter->recordedCreations[0].standardWindowAtCreation);
}

TEST(LaunchAdapters, AColdLaunchedWindowThatIsNotPlainlyTheLaunchsIsNotRecorded) {
    struct Case {
        const char* name;
        ManagedWindow::Init overrides;
        std::function<void(ColdLaunch&)> arrange;
    };
    // Each row spoils one point of a launch that would otherwise be recorded. A match by frame is
    // weaker than a match by exact identity, and a context observed at 19.4 does not belong to an
    // event observed at 19.5. A moved window says nothing about a launch, even if the rest fits.
    const std::vector<Case> cases{
        {"a modal window", {.isModal = true}, [](ColdLaunch&) {}},
        {"not a standard window", {.subrole = "AXDialog"}, [](ColdLaunch&) {}},
        {"matched by frame", {}, [](ColdLaunch& launch) { launch.candidate.geometryBasis = RestrictedCandidateGeometryBasis::frameAgreement; }},
        {"another observation time", {}, [](ColdLaunch& launch) { launch.event.launchContext->eventObservedAtUptime = 19.4; }},
        {"a window event", {}, [](ColdLaunch& launch) { launch.event.kind = ManagedWindowEventKind::windowMoved; }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A start at 19.2 lies inside the session, so the process time cannot be the reason for a
        // refusal.
        ColdLaunch launch(19.2, row.overrides);
        row.arrange(launch);
        launch.stage();
        EXPECT_TRUE(launch.world.arbiter->recordedCreations.empty());
    }
}

TEST(LaunchAdapters, AWindowARulePlacedIsNeverStagedAndTheSkipIsTracedOnce) {
    ColdLaunch launch(19.2);
    // The rule names exactly the candidate's identity. Without this the launch would qualify, as
    // its process started inside the session, so the rule is what keeps it from being staged.
    launch.world.rulePlaced = launch.candidate.nativeIdentity;
    EXPECT_EQ(launch.world.handoff().stageLogicalWorkAreaLaunchCandidateIfNeeded(launch.candidate, launch.event), std::nullopt);
    EXPECT_EQ(launch.world.traced("window-rule.placement.launch-handoff-skipped"), 1u);
    EXPECT_NE(launch.world.tracedLine("launch-handoff-skipped").find("pid=80 windowID=801"), std::string::npos);
}

TEST(LaunchAdapters, AHandoffTheGateRefusesCommitsNothingAndCountsOneFailure) {
    LaunchAdapterWorld world;  // the gate has no closure hook: it refuses
    // The candidate carries the id the world's destination was made with and the terminal's
    // bundle, so it is the gate that stops it.
    const auto candidate = launchCandidate(launchUuid(2), launchUuid(1), launchWindow(70, 700), 19.5, 19.6, kAdapterBundle);
    EXPECT_EQ(world.handoff().applyLogicalLaunchHandoffWithCompletion(candidate), std::nullopt);
    // The refusal is counted as a failed placement, while the arbiter is given no terminal
    // resolution.
    EXPECT_EQ(world.latency->failedCount, 1u);
    EXPECT_TRUE(world.arbiter->terminalResolutions.empty());
}

TEST(LaunchAdapters, AnEventNamingAnotherProcessesWindowOpensAndRecordsNothing) {
    LaunchAdapterWorld world;
    // Source process, frontmost application and event all say pid 40. The routing hint alone
    // points to pid 41, so the refusals below come from that disagreement.
    world.arbiter->destination->sourceProcessIdentity = launchProcess(40);
    world.frontmost = 40;
    ManagedWindowEvent event{.kind = ManagedWindowEventKind::windowCreated,
                             .pid = 40,
                             .observedAtUptime = 19.9,
                             .launchContext = WorkAreaLaunchEventContext{.sessionID = launchUuid(2), .eventObservedAtUptime = 19.9},
                             .routingHint = WindowCandidateRoutingHint{.pid = 41,
                                                                       .process = launchProcess(41),
                                                                       .address = WindowServerAddress{41, 411},
                                                                       .evidence = WindowCandidateRoutingEvidence::axWindowNumber},
                             .standardWindowAtCreation = true};
    EXPECT_EQ(world.handoff().captureDirectWindowCreationContext(event), std::nullopt);
    EXPECT_FALSE(world.handoff().retainLogicalWorkAreaLaunchCreationObservation(event));
    // Focus authorisation is tried with a focus event in place of the creation event. The hint
    // still names the other process, so it is refused for the same reason as the two calls above.
    event.kind = ManagedWindowEventKind::focusedWindowChanged;
    EXPECT_FALSE(world.handoff().authorizeStagedLogicalWorkAreaLaunchCandidateFocus(event));
    EXPECT_TRUE(world.arbiter->recordedCreations.empty());
}

// While a launch presentation is on screen, another window taking focus
// fails that attempt once; the presented window's own focus does nothing
// without a retry.
TEST(LaunchAdapters, AnotherWindowTakingFocusFailsTheLaunchPresentationOnce) {
    LaunchAdapterWorld world;
    // The presented window and transition 42 are all this test sets. Arming has to succeed first,
    // because without an armed presentation a focus event would have nothing to fail.
    LogicalLaunchFocusTransactionLease lease;
    lease.launchClaim.candidate.nativeIdentity = launchWindow(70, 700);
    ASSERT_TRUE(world.focusTransactions->armInitialPresentation(lease, FocusTransitionID{42}));

    world.handoff().handleLogicalLaunchPresentationFocusEvent(launchWindow(70, 700));
    EXPECT_TRUE(world.finished.empty()) << "the presented window's own focus";

    // Another window's focus ends the attempt: transition 42 is finished a single time and one
    // accessibility update is requested.
    world.handoff().handleLogicalLaunchPresentationFocusEvent(launchWindow(71, 710));
    EXPECT_EQ(world.finished, std::vector<FocusTransitionID>{FocusTransitionID{42}});
    EXPECT_EQ(world.accessibilityUpdates, 1);
    const std::string failed = world.tracedLine("workspace.logical-launch-handoff.presentation-failed");
    // The trace names window 700, the one being presented, and not window 710, which took the
    // focus.
    EXPECT_NE(failed.find("transaction=42 attempt=1 outcome=supersededByNewerEpoch windowID=700"), std::string::npos) << failed;
    const auto onAutoTile = world.systemLog.messages("autotile");
    EXPECT_TRUE(std::ranges::any_of(onAutoTile, [](const std::string& line) { return line.find("presentation-failed") != std::string::npos; }))
        << "on the auto-tile category";
}

TEST(LaunchAdapters, ANewWindowOfTheSourceApplicationIsNoLaunchWhileAnotherApplicationIsInFront) {
    LaunchAdapterWorld world;
    world.arbiter->destination->sourceProcessIdentity = launchProcess(40);
    world.arbiter->destination->sourceWindowIdentity = launchWindow(40, 401);
    world.arbiter->destination->sourceBundleIdentifier = kAdapterBundle;
    // The focused window 402 differs from the source window 401, so by itself it looks like a new
    // window of the source application.
    world.focused[40] = world.window(40, 402);
    // Process, bundle, focused window and routing hint all point to pid 40, so the application in
    // front is the one thing against the launch. A window that appears behind another application
    // is not taken for its result.
    world.frontmost = 41;
    const ManagedWindowEvent event{.kind = ManagedWindowEventKind::windowCreated,
                                   .pid = 40,
                                   .observedAtUptime = 19.9,
                                   .routingHint = WindowCandidateRoutingHint{.pid = 40,
                                                                             .process = launchProcess(40),
                                                                             .address = WindowServerAddress{40, 402},
                                                                             .evidence = WindowCandidateRoutingEvidence::axWindowNumber},
                                   .standardWindowAtCreation = true};
    EXPECT_EQ(world.handoff().captureDirectWindowCreationContext(event), std::nullopt);
}

}  // namespace
}  // namespace corvane::testing
