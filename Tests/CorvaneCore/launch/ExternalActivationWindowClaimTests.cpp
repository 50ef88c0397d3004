// The external activation window claim: the decision a look at the world
// gives, which on-screen windows are candidates, and the polling chain of a
// registered claim in the runtime's virtual time.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/launch/LayoutManagerExternalActivationClaim.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "Support/system/FakeNativeSpaceProvider.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"

namespace corvane::testing {
namespace external_activation_claim_tests {

using Decision = ExternalActivationWindowClaim::Decision;

const NativeSpaceInfo kVisited = nativeSpace(1, "SPACE-1", "display-a");

// The fixed side of the decision table. An observation agrees with it while its input revision is
// 4, its last transition is 3 and its time has not passed 13.
ExternalActivationWindowClaim terminalClaim() {
    return {.pid = 60, .bundleIdentifier = "com.example.terminal", .space = kVisited, .visitTransactionID = FocusTransitionID{3},
            .inputRevision = 4, .deadline = 13};
}

// Each row changes a calm observation and names the decision that must follow. Rows that break two
// conditions at once pin the order of the checks, so reordering decide() fails here even if each
// check is right by itself.
TEST(ExternalActivationWindowClaim, decidesByTheFirstCauseThatHolds) {
    // On its own this leads to raising window 21: time 11 is before the deadline of 13, revision,
    // Space and transition match the claim, and pid 40 in front is not the claim's pid 60.
    const ExternalActivationWindowClaim::Observation calm{.now = 11,
                                                          .inputRevision = 4,
                                                          .activeNativeSpaceID = kVisited.key(),
                                                          .lastTransitionID = FocusTransitionID{3},
                                                          .frontmostPID = 40,
                                                          .targetWindowIDs = {21}};
    struct Row {
        const char* name;
        std::function<void(ExternalActivationWindowClaim::Observation&)> change;
        Decision decision;
    };
    // The paired changes show which cause wins. Revision 5 with no Space gives user-input, not
    // desktop-changed; transition 4 at time 20 is superseded, not expired; no window at 13.01 is
    // expired rather than a wait; two windows with pid 60 in front are ambiguous, not
    // already-frontmost. A missing last transition or frontmost pid does not stop the raise.
    const std::vector<Row> rows{
        {"management paused, whatever else", [](auto& o) { o.isPaused = true, o.inputRevision = 5; }, Decision::cancel("management-paused")},
        {"the user's input", [](auto& o) { o.inputRevision = 5, o.activeNativeSpaceID.reset(); }, Decision::cancel("user-input")},
        {"no selected Space", [](auto& o) { o.activeNativeSpaceID.reset(); }, Decision::cancel("desktop-changed")},
        {"another Desktop", [](auto& o) { o.activeNativeSpaceID = "display:any|space-uuid:SPACE-2"; }, Decision::cancel("desktop-changed")},
        {"a newer focus transition", [](auto& o) { o.lastTransitionID = FocusTransitionID{4}, o.now = 20; }, Decision::cancel("superseded-by-focus-transition")},
        {"past the deadline", [](auto& o) { o.now = 13.01, o.targetWindowIDs.clear(); }, Decision::cancel("expired")},
        {"the visit's own transition still running", [](auto& o) { o.transitionInProgress = true; }, Decision::wait()},
        {"no window yet", [](auto& o) { o.targetWindowIDs.clear(); }, Decision::wait()},
        {"two windows, one in front", [](auto& o) { o.targetWindowIDs = {21, 22}, o.frontmostPID = 60; }, Decision::cancel("ambiguous")},
        {"the application already in front", [](auto& o) { o.frontmostPID = 60; }, Decision::cancel("already-frontmost")},
        {"no transition issued yet", [](auto& o) { o.lastTransitionID.reset(); }, Decision::raise(21)},
        {"frontmost unknown", [](auto& o) { o.frontmostPID.reset(); }, Decision::raise(21)},
        {"the one window", [](auto&) {}, Decision::raise(21)},
    };
    for (const auto& row : rows) {
        // A fresh copy for each row keeps one row's change from leaking into the next.
        auto observation = calm;
        row.change(observation);
        EXPECT_EQ(terminalClaim().decide(observation), row.decision) << row.name;
    }
}

// The terminal (pid 60) was activated from outside onto Desktop SPACE-1,
// visited in transition 3; the on-screen list and the Spaces of windows are
// the test's.
struct ClaimWorld : LayoutWorld {
    // With polling off a test calls the check itself and sees one decision at a time; with polling
    // on, the chain runs as the runtime's virtual time advances.
    explicit ClaimWorld(bool polling = true) {
        spaces->setSnapshot({.allSpaces = {space, nativeSpace(2, "SPACE-2", displayIdentifier)}, .currentSpaces = {space}, .selectedSpace = space});
        // Transition 3 is begun and ended, so it is the last one issued and none is running. That
        // matches the default visit of registerClaim(); left open, it would make a check answer
        // wait.
        makeFocusTransitionCurrent(3);
        endCurrentFocusTransition();
        // The store reads the revision through this closure, so a test plays the user's input by
        // changing inputRevision after registering.
        claims = std::make_shared<ExternalActivationClaimStore>([this] { return inputRevision; }, polling);
        concern = LayoutManagerExternalActivationClaim::make({.layoutManager = manager,
                                                              .runtime = modelRuntime,
                                                              .dispatch = runtime,
                                                              .accessibility = windows,
                                                              .focusTransitions = focusTransitions,
                                                              .spaces = spaces,
                                                              .membership = membership,
                                                              .snapshotsProvider =
                                                                  [this] {
                                                                      // Counts each read of the window list, including one
                                                                      // made for a trace. The polling test uses the count
                                                                      // to measure how long the chain ran.
                                                                      ++listReads;
                                                                      return rows;
                                                                  },
                                                              .uptime = [this] { return runtime.uptime(); },
                                                              .log = log},
                                                             claims);
        // Drops what the setup logged, so that traces() counts just what the test causes.
        systemLog.clear();
    }
    // The defaults describe the terminal on the visited Desktop. A test that opens a simulated
    // window passes that application's own pid and bundle instead, since the claim looks for
    // windows of the pid given here.
    void registerClaim(FocusTransitionID visit = FocusTransitionID{3}, std::int32_t pid = 60, std::string bundle = "com.example.terminal") {
        ExternalActivationIntent intent;
        intent.targetProcessIdentifier = pid;
        intent.targetBundleIdentifier = std::move(bundle);
        concern->registerExternalActivationWindowClaim(intent, *profile, visit);
    }
    // The window server's own row of an opened window, on the visited Desktop alone.
    void showOpened(const std::string& title) {
        // The row is copied from the simulated window server rather than made up, so its window id
        // and owner fit the window that a raise will later have to find. An opened window is no
        // candidate until this has listed it.
        const auto number = static_cast<std::int64_t>(windowNumbers.at(title));
        for (const auto& row : DebugWindows::snapshots(*windowServer)) {
            if (row.windowID == number) rows.push_back(row);
        }
        membership->spacesByWindow[number] = {1};
    }
    // A layer-0 window of the terminal, on the visited Desktop alone.
    void show(std::int64_t windowID, std::int64_t width = 400, std::int64_t layer = 0, std::set<std::uint64_t> onSpaces = {1}) {
        // The order is the number of rows so far, so windows are listed in the order they were
        // shown. The pid is the default claim's 60, which makes width, layer and Spaces the points
        // on which a window can fail.
        rows.push_back({.order = static_cast<std::int64_t>(rows.size()), .windowID = windowID, .ownerPID = 60, .ownerName = "Terminal", .layer = layer,
                        .bounds = {100, 100, width, 300}});
        membership->spacesByWindow[windowID] = std::move(onSpaces);
    }

    std::uint64_t inputRevision = 4;
    std::vector<DebugWindowSnapshot> rows;
    int listReads = 0;
    std::shared_ptr<ScriptedWindowSpaceMembership> membership = std::make_shared<ScriptedWindowSpaceMembership>();
    std::shared_ptr<ExternalActivationClaimStore> claims;
    std::shared_ptr<LayoutManagerExternalActivationClaim> concern;
};

// Windows 21 to 24 each miss one condition: 99 wide, layer 3, on Spaces 1 and 2, and on Space 2
// instead of the visited 1. None counts as a candidate, so the answer is the same wait as for no
// window at all, and the claim stays registered.
TEST(ExternalActivationWindowClaim, narrowWindowsOtherLayersAndWindowsOnSeveralSpacesAreNoCandidates) {
    ClaimWorld world(/*polling=*/false);
    world.show(21, /*width=*/99);
    world.show(22, 400, /*layer=*/3);
    world.show(23, 400, 0, /*onSpaces=*/{1, 2});
    world.show(24, 400, 0, /*onSpaces=*/{2});
    world.registerClaim();
    EXPECT_EQ(world.concern->checkExternalActivationWindowClaim(), Decision::wait());
    world.show(25);
    // Window 25 would qualify by size, layer and Space. Erasing its entry leaves the membership
    // without an answer, and unknown Spaces do not count as the visited one.
    world.membership->spacesByWindow.erase(25);
    EXPECT_EQ(world.concern->checkExternalActivationWindowClaim(), Decision::wait()) << "a window whose Spaces cannot be read";

    world.inputRevision = 5;
    EXPECT_EQ(world.concern->checkExternalActivationWindowClaim(), Decision::cancel("user-input"));
    EXPECT_FALSE(world.claims->current()) << "a cancelled claim is gone";
    // With no claim registered the check returns an empty optional, which differs from a decision
    // to wait.
    EXPECT_FALSE(world.concern->checkExternalActivationWindowClaim());
    const auto cancelled = world.traces("external-activation.claim.cancelled");
    ASSERT_EQ(cancelled.size(), 1u);
    // The trace lists the terminal's windows whether or not they qualify, each as id, layer, size
    // and Spaces. A reader can tell from it why targetWindowIDs is empty: 21 shows its 99x300 and
    // 25 its unknown Spaces.
    EXPECT_NE(cancelled[0].find("targetOnScreenWindows=\"21:layer0:99x300:spaces1;22:layer3:400x300:spaces1;23:layer0:400x300:spaces1+2;"
                                "24:layer0:400x300:spaces2;25:layer0:400x300:spacesunknown\""),
              std::string::npos)
        << cancelled[0];
    EXPECT_NE(cancelled[0].find("cause=user-input"), std::string::npos);
    EXPECT_NE(cancelled[0].find("targetWindowIDs=\"\""), std::string::npos) << "no candidate";
    EXPECT_NE(cancelled[0].find("visitTransactionID=3"), std::string::npos);
}

TEST(ExternalActivationWindowClaim, aDesktopWhoseSpaceIsNotInTheSnapshotRegistersNothing) {
    ClaimWorld world;
    // Space 7 is not among the snapshot's two Spaces, so the profile cannot be matched to a
    // Desktop. Nothing is stored or traced, and no polling chain has a claim to examine.
    const auto elsewhere = world.modelRuntime->components().profileStore->profile(nativeSpace(7, "SPACE-7", "display-a"));
    ExternalActivationIntent intent;
    intent.targetProcessIdentifier = 60;
    world.concern->registerExternalActivationWindowClaim(intent, *elsewhere, FocusTransitionID{3});
    EXPECT_FALSE(world.claims->current());
    EXPECT_TRUE(world.traces("external-activation.claim.registered").empty());
}

TEST(ExternalActivationWindowClaim, aNewRegistrationEndsTheEarlierChainAndAClaimWithoutAWindowExpiresAfterAboutThirtyPolls) {
    ClaimWorld world;
    world.registerClaim();
    // Lets virtual time pass between the two registrations, so the second meets a chain that has
    // already been started.
    world.runtime.sleep(0.05);
    world.registerClaim();
    // Reaching idle shows that the chain ends by itself; one that polled for ever would never get
    // there.
    ASSERT_TRUE(world.runtime.runUntilIdle());
    EXPECT_EQ(world.traces("external-activation.claim.registered").size(), 2u);
    const auto cancelled = world.traces("external-activation.claim.cancelled");
    // The replaced claim leaves no cancelled trace, so two registrations stand against one
    // cancellation.
    ASSERT_EQ(cancelled.size(), 1u) << "only the second claim is examined";
    EXPECT_NE(cancelled[0].find("cause=expired"), std::string::npos) << cancelled[0];
    // One chain: about 30 waits, the cancelling look and its trace.
    EXPECT_GE(world.listReads, 30);
    // The upper bound guards the replacement: an earlier chain still polling beside the new one
    // would add its own reads and exceed it.
    EXPECT_LE(world.listReads, 33);
    EXPECT_TRUE(world.runtime.faults().empty()) << ::testing::PrintToString(world.runtime.faults());
}

TEST(ExternalActivationWindowClaim, waitsForTheVisitsOwnTransitionAndGivesWayToANewerOne) {
    ClaimWorld world(/*polling=*/false);
    world.show(21);
    // Transition 5 is left running, so the check waits although window 21 is already the one
    // candidate.
    const auto visit = world.makeFocusTransitionCurrent(5);
    world.registerClaim(visit);
    EXPECT_EQ(world.concern->checkExternalActivationWindowClaim(), Decision::wait());
    // Transition 6 is ended before the check so that nothing is in progress. What cancels the
    // claim is that the last transition is now 6 and the claim's visit is 5.
    world.makeFocusTransitionCurrent(6);
    world.endCurrentFocusTransition();
    EXPECT_EQ(world.concern->checkExternalActivationWindowClaim(), Decision::cancel("superseded-by-focus-transition"));

    world.registerClaim(FocusTransitionID{6});
    // The new claim matches transition 6 and window 21 is still listed, so the switch to SPACE-2
    // is the one thing that has changed.
    world.spaces->show(nativeSpace(2, "SPACE-2", world.displayIdentifier));
    EXPECT_EQ(world.concern->checkExternalActivationWindowClaim(), Decision::cancel("desktop-changed"));
}

TEST(ExternalActivationWindowClaim, aRaiseThatIsNotConfirmedIsTracedAndNotRetried) {
    ClaimWorld world(/*polling=*/false);
    const auto shell = world.open("Terminal", "Shell");
    const auto inbox = world.open("Mail", "Inbox", Rect(600, 100, 400, 300));
    // Mail has to be in front first; with the terminal there already, the claim would end as
    // already-frontmost and nothing would be raised.
    world.world().focusWindow(world.windowNumbers.at("Inbox"));
    // The terminal never comes to the front, so its focus is never confirmed.
    world.world().configureApplication(shell->pid(), [](SimApplication& application) { application.activationDelay.reset(); });
    world.showOpened("Shell");
    world.registerClaim(FocusTransitionID{3}, shell->pid(), shell->bundleIdentifier());

    // Starts empty so that a completion that never ran can be told from one that reported false.
    // The value is checked right after the call, so the completion has to have run by the time it
    // returns.
    std::optional<bool> confirmed;
    const auto decision = world.concern->checkExternalActivationWindowClaim([&](bool result) { confirmed = result; });
    const auto number = static_cast<std::int64_t>(world.windowNumbers.at("Shell"));
    // The decision tells what was attempted, not whether it worked; the outcome comes through the
    // completion and the trace.
    EXPECT_EQ(decision, Decision::raise(number));
    EXPECT_EQ(confirmed, false);
    const auto raised = world.traces("external-activation.claim.raised");
    ASSERT_EQ(raised.size(), 1u) << ::testing::PrintToString(world.traces("external-activation.claim.raise-unavailable"));
    EXPECT_NE(raised[0].find("confirmed=false"), std::string::npos) << raised[0];
    EXPECT_NE(raised[0].find("windowID=" + std::to_string(number)), std::string::npos) << raised[0];
    EXPECT_FALSE(world.focusTransitions.currentSnapshot()) << "the raise's transition is finished";
    EXPECT_FALSE(world.concern->checkExternalActivationWindowClaim()) << "not retried";
}

// The counterpart of the unconfirmed raise: the same arrangement, but the terminal keeps its
// normal activation and does come to the front.
TEST(ExternalActivationWindowClaim, raisesAndFocusesTheOneWindowOfTheApplication) {
    ClaimWorld world(/*polling=*/false);
    const auto shell = world.open("Terminal", "Shell");
    world.open("Mail", "Inbox", Rect(600, 100, 400, 300));
    world.world().focusWindow(world.windowNumbers.at("Inbox"));
    world.showOpened("Shell");
    world.registerClaim(FocusTransitionID{3}, shell->pid(), shell->bundleIdentifier());
    std::optional<bool> confirmed;
    world.concern->checkExternalActivationWindowClaim([&](bool result) { confirmed = result; });
    EXPECT_EQ(confirmed, true);
    // Frontmost application and focused window are read from the simulated desktop itself, so the
    // test does not rest on the completion's own word that the raise worked.
    EXPECT_EQ(world.world().frontmostPID(), shell->pid());
    EXPECT_EQ(world.world().focusedWindow(shell->pid()), world.windowNumbers.at("Shell"));
    ASSERT_EQ(world.traces("external-activation.claim.raised").size(), 1u);
    EXPECT_NE(world.traces("external-activation.claim.raised")[0].find("confirmed=true"), std::string::npos);
}

}  // namespace external_activation_claim_tests
}  // namespace corvane::testing
