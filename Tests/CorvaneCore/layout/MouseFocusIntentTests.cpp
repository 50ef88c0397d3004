/*
 * Follows a mouse press from the evidence it leaves to the focus it gives the model. A press looks
 * up the window under the point and stores evidence of it, or clears the stored evidence if it
 * hits nothing. Reconciling takes that evidence, checks it against the system and the model,
 * commits the focus in a transition of its own and consumes it. The tests cover the hit rules, the
 * reasons a click is withheld, two queues reconciling one click, and how clicks and keys after a
 * Desktop switch decide what the user chose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "CorvaneCore/focus/MouseFocusIntentEvidenceStore.hpp"
#include "CorvaneCore/layout/FocusModelTestWorld.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"
#include "CorvaneCore/focus/LayoutManagerMouseFocusIntent.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"

namespace corvane {
namespace {

// "Editor - Draft" in WorkArea 1 and "Mail - Inbox" (frontmost, focused in
// the model) in WorkArea 2 of the shown Desktop.
struct ClickWorld : testing::FocusModelWorld {
    // The frames span x 40 to 440 and 760 to 1160, so they never overlap and a window's centre
    // hits that window alone until a case adds another. The seed is handed on to the base world
    // for the test that runs under many of them.
    explicit ClickWorld(std::uint64_t seed = 0) : FocusModelWorld({}, seed) {
        draft = open("Editor", "Draft", Rect(40, 100, 400, 300));
        inbox = open("Mail", "Inbox", Rect(760, 100, 400, 300));
        stack(1, {draft});
        stack(2, {inbox});
        profile->setInitialized(true);
        profile->setFocusedWorkAreaID(2);
        profile->setFocusedWindowTrackingID(inbox->trackingID());
        // Brings the system's focus in line with the model's, so that a later disagreement comes
        // from the test's own click or change.
        world().focusWindow(windowNumbers.at("Inbox"));
    }
    DebugWindowSnapshot row(const std::string& title) const {
        for (const auto& candidate : DebugWindows::snapshots(*platform.windowServer)) {
            if (candidate.windowID == static_cast<std::int64_t>(windowNumbers.at(title))) return candidate;
        }
        // ADD_FAILURE does not leave the function, unlike the fatal assertions, which need a void
        // return type. The test is marked failed and goes on with an empty row.
        ADD_FAILURE() << "no row for " << title;
        return {};
    }
    Point centreOf(const std::string& title) const {
        const Rect bounds = row(title).bounds.rect();
        return {bounds.minX() + bounds.width() / 2, bounds.minY() + bounds.height() / 2};
    }
    // Both timestamps come from the virtual clock at the moment of the call, so the callback
    // appears to arrive without delay. The result is empty when the press hits no window that
    // counts.
    std::optional<MouseFocusIntentEvidence> press(std::optional<Point> at, std::int64_t button = 0) {
        return model->mouseFocusIntent().noteMouseFocusIntentEvidence(
            {.eventType = 1, .buttonNumber = button, .location = at, .eventTimestampUptime = now(), .callbackReceivedAtUptime = now()});
    }
    // The user clicks Draft and the system brings Editor forward.
    MouseFocusIntentEvidence clickDraft() {
        // The press comes first, while Mail is still in front, and only then does Editor come
        // forward. The evidence is dereferenced unchecked, so Draft must be the window hit at its
        // own centre.
        const auto evidence = press(centreOf("Draft"));
        world().focusWindow(windowNumbers.at("Draft"));
        return *evidence;
    }
    bool reconcile(const MouseFocusIntentEvidence& evidence) { return model->mouseFocusIntent().reconcileExactMouseFocusIntentIfVerified(evidence); }
    std::string lastMouseTrace() const {
        // Returns the first event of this list that was traced at all, in list order and not by
        // time. The answer is unambiguous only while a world has reconciled once, which is why the
        // tests that use it build a new world for each case.
        for (const auto* event : {"reconciled", "reconciliation-withheld", "verification-withheld", "already-reconciled", "consumed-without-current-owner"}) {
            if (!traces(std::string("workspace.mouse-focus-intent.") + event).empty()) return event;
        }
        return "none";
    }

    std::shared_ptr<ManagedWindow> draft;
    std::shared_ptr<ManagedWindow> inbox;
};

TEST(MouseFocusIntent, APressRecordsTheFrontmostWindowOfAnotherApplicationUnderThePoint) {
    const struct {
        const char* name;
        // May change the world before naming the point, so a case can put another window over
        // Draft first.
        std::function<std::optional<Point>(ClickWorld&)> setUp;
        std::optional<std::string> clicked;
    } cases[] = {
        {"a window alone under the point", [](auto& w) -> std::optional<Point> { return w.centreOf("Draft"); }, "Draft"},
        {"the nearer of two windows",
         [](auto& w) -> std::optional<Point> {
             // Notes takes exactly Draft's frame and opens later, so it lies in front. Draft's
             // centre is then also the centre of Notes, and the nearer window is recorded.
             w.open("Editor", "Notes", Rect(40, 100, 400, 300));
             return w.centreOf("Draft");
         },
         "Notes"},
        {"a panel of another layer on top hides nothing",
         [](auto& w) -> std::optional<Point> {
             // The panel covers Draft completely but lies on layer 3, so the search passes over
             // it. It opens unfocused, which leaves the system's focus where it was.
             w.world().openWindow({.pid = w.desktop.pid("Mail"), .title = "Panel", .frame = Rect(40, 100, 400, 300), .layer = 3, .focused = false});
             return w.centreOf("Draft");
         },
         "Draft"},
        {"the minimum edges are inside",
         [](auto& w) -> std::optional<Point> {
             const auto bounds = w.row("Draft").bounds.rect();
             // Bounds are half open: the corner at x 40, y 100 belongs to Draft, while x 440 does
             // not.
             return Point{bounds.minX(), bounds.minY()};
         },
         "Draft"},
        {"the maximum edges are outside",
         [](auto& w) -> std::optional<Point> {
             const auto bounds = w.row("Draft").bounds.rect();
             // Only x is on an edge here; y is halfway down, so the maximum x alone makes this a
             // miss.
             return Point{bounds.maxX(), bounds.minY() + bounds.height() / 2};
         },
         std::nullopt},
        {"the empty desktop", [](auto&) -> std::optional<Point> { return Point{600, 850}; }, std::nullopt},
        {"no location", [](auto&) { return std::optional<Point>{}; }, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ClickWorld world;
        // An earlier click leaves evidence behind. The cases that hit nothing then show that a
        // miss clears it, which an empty store could not show.
        world.press(world.centreOf("Inbox"));
        const auto at = testCase.setUp(world);
        const auto evidence = world.press(at);
        const auto state = world.model->mouseFocusIntent().mouseFocusIntentEvidence().snapshot();
        if (!testCase.clicked) {
            EXPECT_FALSE(evidence);
            EXPECT_FALSE(state.pending) << "the earlier click on Inbox is cleared";
            EXPECT_FALSE(state.latestVisibleWindowClick);
            continue;
        }
        ASSERT_TRUE(evidence);
        EXPECT_EQ(evidence->clickedNativeIdentity.windowID, static_cast<std::int64_t>(world.windowNumbers.at(*testCase.clicked)));
        // The store keeps the very evidence that was returned, so the caller can later reconcile
        // or consume it by value.
        EXPECT_EQ(state.pending, evidence);
    }
}

TEST(MouseFocusIntent, AVerifiedClickBecomesTheModelsFocusInItsOwnTransition) {
    ClickWorld world;
    const auto evidence = world.clickDraft();

    // The model moves from Inbox in WorkArea 2 to Draft in WorkArea 1. Window and active WorkArea
    // have to change together.
    EXPECT_TRUE(world.reconcile(evidence));

    EXPECT_EQ(world.lastMouseTrace(), "reconciled");
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.draft->trackingID());
    EXPECT_EQ(world.profile->activeWorkAreaID(), 1);
    EXPECT_FALSE(world.model->mouseFocusIntent().mouseFocusIntentEvidence().snapshot().pending) << "consumed";
    // Consuming removes only the pending evidence; the latest visible click stays on record.
    EXPECT_TRUE(world.model->mouseFocusIntent().mouseFocusIntentEvidence().snapshot().latestVisibleWindowClick);
    EXPECT_FALSE(world.focusTransitions.currentTransitionID()) << "finished";
    EXPECT_EQ(world.presentation->observed.size(), 1u);
}

TEST(MouseFocusIntent, AClickIsCommittedOnlyWhenEverythingStillAgrees) {
    const struct {
        const char* name;
        std::function<void(ClickWorld&)> change;
        std::string trace;
        // Tells how far the attempt got. The first two cases are turned down before a transition
        // begins, the last two only after one has begun, and in all four the model keeps Inbox.
        bool transitionBegun;
    } cases[] = {
        {"the clicked application is not frontmost yet", [](auto& w) { w.world().focusWindow(w.windowNumbers.at("Inbox")); }, "verification-withheld", false},
        {"management is paused", [](auto& w) { w.managementState->setPaused(true); }, "reconciliation-withheld", false},
        {"the window is on two Spaces",
         [](auto& w) {
             auto membership = std::make_shared<testing::ScriptedWindowSpaceMembership>();
             // Draft is reported both on the shown Space and on a second one, so its place is
             // ambiguous and the click is not committed.
             membership->spacesByWindow[*w.draft->windowID()] = {w.space.id64, 9};
             LayoutManager::EnrollmentServices services{};
             services.windowSpaceMembershipProvider = membership;
             w.model->setEnrollmentServices(std::move(services));
         },
         "reconciliation-withheld", true},
        {"the window is in no WorkArea", [](auto& w) { w.stack(1, {}); }, "reconciliation-withheld", true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ClickWorld world;
        const auto evidence = world.clickDraft();
        // The change falls between the click and its reconciliation, so the evidence was good when
        // taken and must be checked again now.
        testCase.change(world);
        EXPECT_FALSE(world.reconcile(evidence));
        EXPECT_EQ(world.lastMouseTrace(), testCase.trace);
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.inbox->trackingID());
        // Both sides are negated: a case that expects a transition needs the list of begin traces
        // not to be empty.
        EXPECT_EQ(world.traces("transition.begin").empty(), !testCase.transitionBegun);
    }
}

TEST(MouseFocusIntent, AConsumedClickCountsOnlyWhenTheModelAlreadyFocusesIt) {
    for (const bool modelFocusesDraft : {true, false}) {
        SCOPED_TRACE(modelFocusesDraft);
        ClickWorld world;
        const auto evidence = world.clickDraft();
        // Consumes the evidence without touching the model, as if another caller had already dealt
        // with the click. Reconciling then succeeds only if the model already focuses Draft, and
        // commits nothing new otherwise.
        world.model->mouseFocusIntent().mouseFocusIntentEvidence().consume(evidence);
        if (modelFocusesDraft) {
            world.profile->setFocusedWorkAreaID(1);
            world.profile->setFocusedWindowTrackingID(world.draft->trackingID());
        }
        EXPECT_EQ(world.reconcile(evidence), modelFocusesDraft);
        EXPECT_EQ(world.lastMouseTrace(), modelFocusesDraft ? "already-reconciled" : "consumed-without-current-owner");
    }
}

// The pointer handler and the auto-tile retry reconcile the same click at
// once: it is committed once; the other call finds it already current or,
// when it checked before the commit, is withheld.
TEST(MouseFocusIntent, AClickReconciledFromTwoQueuesCommitsOnce) {
    forEachSeed(24, [](std::uint64_t seed) {
        ClickWorld world(seed);
        // Set before any work is queued, so both reconciliations run with the same mutex in the
        // explicit controller.
        world.explicitController->serializing = world.runtime.makeMutex("corvane.explicit-operation-gate");
        const auto evidence = world.clickDraft();
        // Read before either call runs. One commit raises the sequence by exactly one, so a second
        // commit would show up as two.
        const auto revision = world.profile->revision();
        // Both queues add to it, hence atomic. The lambdas hold references to locals, so
        // runUntilIdle has to drain the two queues before this scope ends.
        std::atomic<int> reconciled{0};
        world.runtime.mainQueue()->async([&] { reconciled += world.reconcile(evidence) ? 1 : 0; });
        world.runtime.makeSerialQueue("corvane.autotile", QualityOfService::userInitiated)->async([&] {
            reconciled += world.reconcile(evidence) ? 1 : 0;
        });
        ASSERT_TRUE(world.runtime.runUntilIdle(60));
        EXPECT_TRUE(world.runtime.faults().empty());
        // Both 1 and 2 are right, depending on the interleaving: the later call returns true if it
        // finds the click already current and false if it is withheld. Only the number of commits
        // is fixed.
        EXPECT_GE(reconciled.load(), 1);
        EXPECT_EQ(world.traces("workspace.mouse-focus-intent.reconciled").size(), 1u);
        EXPECT_EQ(world.profile->revision().sequence, revision.sequence + 1) << "one commit";
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.draft->trackingID());
    });
}

// The user's latest input against a focus this program restores on its own
// for Mail's Inbox (a Desktop visit's saved front) after a Desktop switch: a
// key made since the switch chose the window that has the keyboard; the key
// that made the switch, one long ago, or one with no switch known chose
// nothing; of a click and a key, the later is the choice.
TEST(MouseFocusIntent, TheUsersLatestClickOrKeySinceTheSwitchNamesTheirChoice) {
    struct Case {
        const char* name;
        // Seconds after the switch; none for no such input.
        std::optional<double> keyAt;
        std::optional<double> clickOnDraftAt;
        // The window that has the keyboard when the question is asked. A key names no window
        // itself, so its meaning is taken from here, whereas a click carries its own window.
        std::string keyboardIn;
        double askedAt;
        bool switchKnown;
        bool choosesEditor;
    };
    // A key at 0.05 counts when asked at 0.1, but keys at 0.0 and -0.05 do not, so it must come
    // strictly after the switch. Asked at 3.1, the same key is 3.05 seconds old and no longer
    // counts. In the last case the click is later than the key, so Draft is chosen although the
    // keyboard is in Inbox.
    const Case cases[] = {
        {"a key since the switch, the keyboard in Draft", 0.05, std::nullopt, "Draft", 0.1, true, true},
        {"the key that made the switch", -0.05, std::nullopt, "Draft", 0.1, true, false},
        {"a key seen with the switch", 0.0, std::nullopt, "Draft", 0.1, true, false},
        {"a key into the saved front itself", 0.05, std::nullopt, "Inbox", 0.1, true, false},
        {"a key long ago", 0.05, std::nullopt, "Draft", 3.1, true, false},
        {"no switch known", 0.05, std::nullopt, "Draft", 0.1, false, false},
        {"a click on Draft, then a key into Inbox", 0.05, 0.02, "Inbox", 0.1, true, false},
        {"a key, then a click on Draft", 0.02, 0.05, "Inbox", 0.1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickWorld world;
        // Early enough for a key before it.
        const double switched = world.now() + 1.0;
        // Turns an offset from the switch into the distance still to go from now. Time only moves
        // forward, so the offsets must be visited in rising order.
        const auto advanceTo = [&](double sinceSwitch) { world.runtime.advance(switched + sinceSwitch - world.now()); };
        std::vector<std::pair<double, std::function<void()>>> inputs;
        // The time is read when the input is played and not when it is listed, so the press is
        // stamped with the offset the case asks for.
        if (c.keyAt) inputs.emplace_back(*c.keyAt, [&] { world.model->mouseFocusIntent().mouseFocusIntentEvidence().noteKeyPress(world.now()); });
        if (c.clickOnDraftAt) inputs.emplace_back(*c.clickOnDraftAt, [&] { ASSERT_TRUE(world.press(world.centreOf("Draft"))); });
        // The key is listed before the click whatever their times, yet one case has the click at
        // 0.02 and the key at 0.05. Sorting by the time alone is needed because std::function has
        // no ordering.
        std::ranges::sort(inputs, {}, &std::pair<double, std::function<void()>>::first);
        for (auto& [at, input] : inputs) {
            advanceTo(at);
            input();
        }
        // Set after all inputs, so it overrides whatever they did to the system's focus.
        world.world().focusWindow(world.windowNumbers.at(c.keyboardIn));
        advanceTo(c.askedAt);

        // The answer is the process of the chosen application. It is empty when the choice is
        // Inbox itself, the window about to be restored, or when there is no choice.
        const auto chosen = world.model->mouseFocusIntent().userChoiceOtherThan(*world.inbox, c.switchKnown ? std::optional(switched) : std::nullopt);
        EXPECT_EQ(chosen, c.choosesEditor ? std::optional(world.desktop.pid("Editor")) : std::nullopt);
    }
}

}  // namespace
}  // namespace corvane
