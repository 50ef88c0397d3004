/*
 * Exercises the focus commands and the Desktop visit through the model, with recording fakes
 * standing in for focus execution, navigation, launch state and pending enrollment. A command
 * first resolves its target Desktop, from an explicit key or from the active one, and a refused
 * target stops it before the focus executor is called. A visit is different in that it takes a
 * transition that must still be current, and it either initialises the Desktop, restores saved
 * fronts or adopts an outside focus. Many checks are about order, which the tests observe through
 * callbacks that fire in the middle of a command.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "ExplicitModelWorld.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceCoordinator.hpp"
#include "Support/focus/RecordingFocusAdoption.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"

namespace corvane {
namespace {

using testing::ExplicitModelWorld;

// Desktop 1 on the world's display and Desktop 3 on a second one.
struct TwoDisplayWorld : ExplicitModelWorld {
    // The base class and the members are initialised before this body runs, so `second` is ready
    // for use here although it is declared further down. Both Spaces are current, one per display,
    // but the first stays selected and is therefore the active Desktop.
    TwoDisplayWorld() {
        spaces->setSnapshot(NativeSpaceSnapshot{.allSpaces = {space, second}, .currentSpaces = {space, second}, .selectedSpace = space});
        secondProfile = modelRuntime->components().profileStore->profile(second);
        testing::shape(*secondProfile, testing::halves());
        secondProfile->setInitialized(true);
    }
    NativeSpaceInfo second = testing::nativeSpace(3, "SPACE-3", displayIdentifier + "-2");
    std::shared_ptr<DesktopProfile> secondProfile;
};

TEST(ExplicitFocusCommands, ANamedDesktopOnTheSecondDisplayRunsWhileTheActiveOneIsUnmanaged) {
    TwoDisplayWorld world;
    // Just the active Desktop is made unmanaged. The second keeps its own mode, so the two calls
    // below differ in their answer because of the key alone.
    world.managementStore->setMode(DesktopManagementMode::unmanaged, *world.space.desktopManagementKey());
    FocusTransitionID seen{};
    // The lease can be seen only from inside the call, so the callback remembers the transition's
    // ID and the test looks it up again once the command has returned.
    world.focusExecutor->onCall = [&] {
        seen = world.focusExecutor->transitions.back();
        EXPECT_TRUE(world.focusLeases->lease(seen)) << "the lease lives as long as the transition";
    };

    EXPECT_EQ(world.outcome([&](auto& m, const auto& c) { return m.explicitFocusNext(2, world.secondProfile->nativeSpaceID(), c); }), "Focused.");
    EXPECT_EQ(world.focusExecutor->calls, (std::vector<std::string>{"next 2 " + world.secondProfile->nativeSpaceID()}));
    // Both the lease and the current transition must be gone afterwards; a leftover transition
    // would still count as current for later work.
    EXPECT_FALSE(world.focusLeases->lease(seen));
    EXPECT_FALSE(world.focusTransitions.currentTransitionID());

    // Without a key the active Desktop's management decides.
    EXPECT_NE(world.outcome([&](auto& m, const auto& c) { return m.explicitFocusNext(2, std::nullopt, c); }), "Focused.");
    // The count is still 1 from the first call: the refused command did not reach the executor.
    EXPECT_EQ(world.focusExecutor->calls.size(), 1u);
}

// The focused window's WorkArea normally decides, but an empty selected WorkArea takes precedence
// over it. In the first case Draft has focus in WorkArea 2 and the answer is 2; in the second
// Draft has focus too, but the selected WorkArea 1 is empty, so the answer is 1.
TEST(ExplicitFocusCommands, CyclingPicksTheSelectedWorkAreaWhenItIsEmptyOrTheFocusedWindowIsInNone) {
    const struct Case {
        const char* name;
        std::function<void(ExplicitModelWorld&)> arrange;
        std::string expected;
    } cases[] = {
        {"focused window in WorkArea 2", [](ExplicitModelWorld& w) { w.world().focusWindow(w.windowNumbers.at("Draft")); }, "next 2"},
        {"selected WorkArea empty", [](ExplicitModelWorld& w) {
             w.modelRuntime->queue()->sync([&] { w.stack(1, {}); });
             w.world().focusWindow(w.windowNumbers.at("Draft"));
         },
         "next 1"},
        {"focused window in no WorkArea",
         [](ExplicitModelWorld& w) {
             // The new window is opened in the simulation without being put in a stack, so it has
             // focus but no WorkArea, and the choice falls back to the selected one.
             w.open("Editor", "Loose", Rect(300, 300, 200, 200));
             w.world().focusWindow(w.windowNumbers.at("Loose"));
         },
         "next 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExplicitModelWorld world;
        c.arrange(world);
        world.command([](auto& m, const auto& cap) { return m.explicitCycleFocusInActiveWorkArea(StackCycleDirection::next, cap); });
        // This must be a fatal check, because calling `front()` on an empty vector on the next
        // line would be undefined.
        ASSERT_EQ(world.focusExecutor->calls.size(), 1u);
        EXPECT_EQ(world.focusExecutor->calls.front(), std::string(c.expected) + " " + world.profile->nativeSpaceID());
    }
}

TEST(ExplicitFocusCommands, TakeInAPendingEnrollmentFirstAndPublishTheWorkAreaAsLaunchDestination) {
    ExplicitModelWorld world;
    // The executor has no verified window yet, so this command takes in the pending enrollment but
    // has no destination to publish.
    world.command([](auto& m, const auto& c) { return m.explicitFocusNext(2, std::nullopt, c); });
    EXPECT_EQ(world.pendingEnrollment->adoptions, 1);
    EXPECT_TRUE(world.launchDestinations->published.empty()) << "nothing verified, nothing published";

    world.focusExecutor->verifiedFocusedWindow = world.draft;
    world.command([](auto& m, const auto& c) { return m.explicitFocusPrevious(2, std::nullopt, c); });
    // Inbox is given focus before the command runs. The fake executor still reports Draft as
    // verified, yet the third command publishes WorkArea 1, marked as known from before the focus.
    world.world().focusWindow(world.windowNumbers.at("Inbox"));
    world.command([](auto& m, const auto& c) { return m.explicitFocusActive(1, c); });
    EXPECT_EQ(world.launchDestinations->published, (std::vector<std::string>{"2 verified", "1 pre-focus verified"}));
    // Three commands make three adoptions and three resets of the launch state, including the
    // first one, which published nothing.
    EXPECT_EQ(world.pendingEnrollment->adoptions, 3);
    EXPECT_EQ(world.launchArbiter->userAuthoredFocusBegins, 3);
}

TEST(ExplicitFocusCommands, DirectionalFocusGetsTheLaunchDestinationReadBeforeTheReset) {
    ExplicitModelWorld world;
    const WorkAreaLaunchDestination pending{.revision = {}, .nativeSpaceID = world.profile->nativeSpaceID(), .displayIdentifier = world.displayIdentifier,
                                            .workAreaID = 2, .sourceProcessIdentity = std::nullopt, .sourceWindowIdentity = std::nullopt};
    world.launchArbiter->destination = pending;
    // The fake drops its destination when it is cleared, as a real reset would. If the command
    // read it after the reset, navigation would be handed nothing and the comparison with
    // `pending` would fail.
    world.launchArbiter->onClear = [&] { world.launchArbiter->destination.reset(); };

    EXPECT_EQ(world.outcome([](auto& m, const auto& c) { return m.explicitFocusWorkArea(WorkAreaFocusDirection::left, c); }), "Moved.");
    ASSERT_EQ(world.navigation->handedDestinations.size(), 1u);
    EXPECT_EQ(world.navigation->handedDestinations.front(), pending);
    EXPECT_EQ(world.launchArbiter->userAuthoredFocusBegins, 1);
}

TEST(ExplicitFocusCommands, AMoveWithoutAnUndoRecordKeepsTheSlotAndOneWithARecordReplacesIt) {
    ExplicitModelWorld world;
    world.explicitController->storedUndo = testing::namedUndo("Earlier");
    // Taken as a baseline, so the later check holds whatever the set-up itself may have counted.
    const int resetsBefore = world.launchArbiter->userAuthoredFocusBegins;
    world.command([](auto& m, const auto& c) { return m.explicitAssignFocusedWindow(WorkAreaFocusDirection::right, c); });
    EXPECT_EQ(world.explicitController->storedUndo->name, "Earlier");
    EXPECT_EQ(world.launchArbiter->userAuthoredFocusBegins, resetsBefore) << "moving a window leaves the launch state alone";

    // From here on navigation reports an undo record with its move, and that record takes the
    // place of the earlier step.
    world.navigation->assignmentUndo = testing::namedUndo("Move Window");
    world.command([](auto& m, const auto& c) { return m.explicitAssignFocusedWindow(WorkAreaFocusDirection::right, c); });
    EXPECT_EQ(world.explicitController->storedUndo->name, "Move Window");
}

TEST(ExplicitCommandTarget, ANamedDesktopMustStillBeShownOnItsDisplayAndManaged) {
    const struct Case {
        const char* name;
        std::function<void(TwoDisplayWorld&)> arrange;
        std::string expected;
    } cases[] = {
        {"the user switched that display to another Desktop",
         [](TwoDisplayWorld& w) {
             // The second Space is still in `allSpaces` but no longer in `currentSpaces`: it
             // exists, yet is not shown, and that is enough to refuse the command.
             w.spaces->setSnapshot(NativeSpaceSnapshot{.allSpaces = {w.space, w.second, w.hidden}, .currentSpaces = {w.space, w.hidden}, .selectedSpace = w.space});
         },
         "The active Desktop changed while the command palette was open."},
        {"its Space moved to another display",
         [](TwoDisplayWorld& w) {
             // A copy is changed, so the world's own `second` keeps its old display. The Space is
             // still current and has the same identity; the refusal comes from the display alone.
             NativeSpaceInfo moved = w.second;
             moved.displayIdentifier = "THIRD";
             w.spaces->setSnapshot(NativeSpaceSnapshot{.allSpaces = {w.space, moved}, .currentSpaces = {w.space, moved}, .selectedSpace = w.space});
         },
         "The active Desktop changed while the command palette was open."},
        {"paused", [](TwoDisplayWorld& w) { w.managementState->setPaused(true); },
         "Corvane is paused. Resume management before using window commands."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoDisplayWorld world;
        c.arrange(world);
        EXPECT_EQ(world.outcome([&](auto& m, const auto& cap) { return m.explicitFocusPrevious(1, world.secondProfile->nativeSpaceID(), cap); }), c.expected);
        // The message alone would not show that focus was left untouched, so the executor's record
        // is checked too.
        EXPECT_TRUE(world.focusExecutor->calls.empty());
    }
}

// A visit runs inside a focus transition its caller began.
std::string visit(ExplicitModelWorld& world, const std::optional<ExternalActivationIntent>& intent = std::nullopt) {
    // The new ID is one above the current one, or 1 when none is current (0 + 1). A test can
    // therefore visit repeatedly, and each visit holds the newest transition.
    const FocusTransitionID transition = world.makeFocusTransitionCurrent(world.focusTransitions.currentTransitionID().value_or(FocusTransitionID{0}).rawValue + 1);
    return world.outcome([&](auto& m, const auto& c) { return m.explicitVisitActiveDesktopProfile(intent, transition, c).message; });
}

TEST(ExplicitVisit, AFirstVisitInitialisesTheDesktopThenLaterVisitsOnlyRestoreFocus) {
    ExplicitModelWorld world;
    // The Space snapshot, the tracked active Desktop and the simulated screen are three separate
    // sources. All three have to be switched, or the visit would see a Desktop that disagrees with
    // itself.
    world.showTopology({world.hidden});
    world.desktopTracking->activeNativeSpaceID = world.hidden.key();
    world.world().showSpace(world.desktop.desktop(2));
    world.open("Mail", "Second", Rect(100, 100, 300, 200), 2);

    const std::string first = visit(world);
    EXPECT_TRUE(first.starts_with("Initialized Desktop ")) << first;
    EXPECT_TRUE(first.ends_with(" visible window(s). Focused Desktop 1, WorkArea 1: Mail - Inbox.")) << first;
    // The second visit finds the Desktop initialised and so takes the other branch. The sentence
    // about focus is the same in both messages; the words before it tell the branches apart.
    EXPECT_EQ(visit(world), "Visited Desktop 2; saved fronts restored. Focused Desktop 1, WorkArea 1: Mail - Inbox.");
}

// The user switches Desktops while the start-up's automatic pass still
// holds the windows it read on the first Desktop: the visit builds the new
// Desktop's model from what the new Desktop shows, each window where it
// sits, and none of the first Desktop's windows.
TEST(ExplicitVisit, AFirstVisitDuringTheStartUpPassTakesTheWindowsShownNotThoseThePassRead) {
    ExplicitModelWorld world;
    const auto destination = world.modelRuntime->components().profileStore->profile(world.hidden);
    testing::shape(*destination, testing::halves());
    // The snapshots are read here, while Desktop 1 is still shown, and the switch comes after.
    // Moving this line below it would give the pass the new Desktop's windows and the test would
    // prove nothing.
    world.automatic->scriptedContext = {.eventID = 1, .snapshots = world.manager->currentSnapshots(), .windowObservation = std::nullopt};
    world.showTopology({world.hidden});
    world.desktopTracking->activeNativeSpaceID = world.hidden.key();
    world.world().showSpace(world.desktop.desktop(2));
    // The Desktop is split in halves, so a window at x = 40 belongs to WorkArea 1 and one at x =
    // 900 to WorkArea 2.
    world.open("Term", "Visited left", Rect(40, 60, 300, 200), 2);
    world.open("Term", "Visited right", Rect(900, 60, 300, 200), 2);

    const std::string message = visit(world);
    EXPECT_TRUE(message.starts_with("Initialized Desktop " + std::to_string(destination->id()) + " with 2 visible window(s).")) << message;
    std::map<std::string, std::optional<std::int64_t>> workAreaByTitle;
    for (const auto& [id, window] : destination->activeLayer()->runtimeWindowRegistry()->windowsByID()) {
        const auto placement = destination->activeLayer()->runtimeWindowRegistry()->placementsByID().at(id);
        workAreaByTitle[window->title()] = placement.isAssigned() ? std::optional(placement.asAssigned()->workAreaID) : std::nullopt;
    }
    // Comparing the whole map also rules out extra entries: a window from Desktop 1 would add a
    // title, and an unassigned window would show as an empty value.
    EXPECT_EQ(workAreaByTitle, (std::map<std::string, std::optional<std::int64_t>>{{"Visited left", 1}, {"Visited right", 2}}));
}

// A window mapped after the fronts were saved, focused and still waiting
// for its enrollment, is the user's latest: it is taken in before the
// saved fronts come back, so they do not come back over it.
TEST(ExplicitVisit, AFocusedNewWindowWaitingForItsEnrollmentIsTakenInBeforeTheSavedFrontsComeBack) {
    ExplicitModelWorld world;
    std::vector<std::size_t> frontsRestoredBeforeAdoption;
    // Each adoption notes how many Desktops had their fronts restored by then, which turns the
    // order of the two steps into a number.
    world.pendingEnrollment->onAdoption = [&] { frontsRestoredBeforeAdoption.push_back(world.visitFocus->profiles.size()); };
    EXPECT_EQ(visit(world), "Visited Desktop 1; saved fronts restored. Focused Desktop 1, WorkArea 1: Mail - Inbox.");
    // The braces make a list with one element of value 0: one adoption, made before any restore.
    // With parentheses it would be an empty vector.
    EXPECT_EQ(frontsRestoredBeforeAdoption, std::vector<std::size_t>{0});
    EXPECT_EQ(world.visitFocus->profiles.size(), 1u);
}

TEST(ExplicitVisit, APendingSpaceTransferDefersOnlyAVisitWithoutOutsideIntent) {
    ExplicitModelWorld world;
    world.spaceTransfers->pending = true;
    // A deferred visit answers with the same text as a superseded one, so the trace entry is what
    // shows that the transfer was the cause.
    EXPECT_EQ(visit(world), "A newer focus transition superseded this operation.");
    ASSERT_EQ(world.traces("space.visit.transfer-deferred").size(), 1u);
    EXPECT_TRUE(world.visitFocus->profiles.empty());

    // An outside activation is not held back by it, and its focus is adopted.
    auto adoption = std::make_shared<testing::RecordingFocusAdoption>();
    world.manager->setSpaceChangeServices(
        {.navigation = nullptr, .layerVisibility = nullptr, .focusAdoption = adoption, .observedFocusPresentation = nullptr, .scheduleTraceDump = {}});
    const ExternalActivationIntent intent{.id = {}, .targetProcessIdentifier = world.inbox->pid(), .targetBundleIdentifier = std::nullopt,
                                          .targetAppName = std::nullopt, .provenance = ExternalActivationIntent::Provenance::launcher,
                                          .interactionID = std::nullopt, .createdAtUptime = 0};
    // The transfer is still pending here. The intent is the one thing that changed in the request,
    // and the trace count staying at 1 shows that this visit was not deferred.
    EXPECT_EQ(visit(world, intent), "Visited Desktop 1; external focus adopted. Adopted.");
    EXPECT_EQ(world.traces("space.visit.transfer-deferred").size(), 1u);
    // Neither a deferred visit nor an adopted focus takes in a pending enrollment.
    EXPECT_EQ(world.pendingEnrollment->adoptions, 0);
}

TEST(ExplicitVisit, ASupersededTransitionChangesNothing) {
    ExplicitModelWorld world;
    // The `visit` helper would begin a newer transition of its own, so this test makes two by hand
    // and passes the older one.
    const FocusTransitionID old = world.makeFocusTransitionCurrent(1);
    world.makeFocusTransitionCurrent(2);
    EXPECT_EQ(world.outcome([&](auto& m, const auto& c) { return m.explicitVisitActiveDesktopProfile(std::nullopt, old, c).message; }),
              "A newer focus transition superseded this operation.");
    EXPECT_TRUE(world.visitFocus->profiles.empty());
}

}  // namespace
}  // namespace corvane
