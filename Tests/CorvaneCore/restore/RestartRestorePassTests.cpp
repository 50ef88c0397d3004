// Restart restore's passes on the model: the census of live windows, the
// restart placements a pass notes, the moves between Desktops, minimised
// windows, owed stack orders and the finish.

#include <gtest/gtest.h>

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/restore/RestartRestoreModelFixture.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvanePlatform/Applications.hpp"

namespace corvane::testing {
namespace {

// Returns a pointer into the census, valid while that census lives and its window list is
// unchanged. Null means the census left the window out, which the tests use as their sign of
// exclusion.
const RestartRestoreCensusWindow* censusWindow(const RestartRestoreRun::Census& census, std::int64_t windowID) {
    for (const auto& window : census.windows) {
        if (window.windowID == windowID) return &window;
    }
    return nullptr;
}

// Stacks are compared by window ID, so a test checks their order without depending on which record
// objects they hold.
std::vector<std::optional<std::int64_t>> windowIDsOf(const std::vector<std::shared_ptr<ManagedWindow>>& windows) {
    std::vector<std::optional<std::int64_t>> ids;
    for (const auto& window : windows) ids.push_back(window->windowID());
    return ids;
}

// The windows share one good frame and application where they can, and the rejected ones each
// depart from the counted ones in a single respect. A failure therefore points at one condition of
// the census.
TEST(RestartRestoreCensus, CountsOnlyWindowsAnApplicationCouldHaveReopened) {
    RestartRestoreModelWorld world;
    const Rect frame(100, 100, 640, 480);
    world.openOn("Mail", "Counted", 1, frame);
    world.openOn("Mail", "Transparent", 1, frame);
    // Alpha 0 rules a window out; the opaque one, set to 1 explicitly, shows that having an alpha
    // set is not itself the reason.
    world.world().setWindowAlpha(world.windowNumbers.at("Transparent"), 0.0);
    world.openOn("Mail", "Opaque", 1, frame);
    world.world().setWindowAlpha(world.windowNumbers.at("Opaque"), 1.0);
    // Ordinary height but 99 wide, so the width alone excludes it.
    world.openOn("Mail", "Narrow", 1, Rect(100, 100, 99, 480));
    // Opened with open instead of openOn, which leaves its Space membership unscripted.
    world.open("Mail", "Unknown Space", frame, 1);
    world.openOn("Mail", "Everywhere", 1, frame);
    // A window on both Desktops still counts, but no single Desktop can be named for it, so its
    // desktopKey is expected to be empty.
    world.membership->spacesByWindow[world.windowNumbers.at("Everywhere")] = {world.space.id64, world.space2.id64};
    const auto helper = world.world().launchApplication({.bundleIdentifier = std::nullopt, .name = "Helper"});
    const auto bundleless = world.world().openWindow({.pid = helper, .title = "Bundleless", .frame = frame});
    world.membership->spacesByWindow[bundleless] = {world.space.id64};
    const auto self = world.world().launchApplication({.pid = 1, .bundleIdentifier = std::string("com.example.self"), .name = "Self"});
    const auto own = world.world().openWindow({.pid = self, .title = "Own", .frame = frame});
    world.membership->spacesByWindow[own] = {world.space.id64};
    // Belongs to the same process as the counted windows and has the same frame; the window layer
    // 3 is what excludes it.
    const auto panel = world.world().openWindow({.pid = world.desktop.pid("Mail"), .title = "Panel", .frame = frame, .layer = 3});
    world.membership->spacesByWindow[panel] = {world.space.id64};

    // The census is taken on the run's queue, as in a real run, and comes back as an optional.
    const auto census = world.shadow->syncResult([&] { return world.restore->restartRestoreCensus(); });

    ASSERT_TRUE(census);
    std::set<std::string> counted;
    for (const auto& [title, number] : world.windowNumbers) {
        if (censusWindow(*census, number)) counted.insert(title);
    }
    EXPECT_EQ(counted, (std::set<std::string>{"Counted", "Opaque", "Everywhere"}));
    // The loop above sees the titles in windowNumbers. The total also catches windows opened
    // straight on the simulated server, such as Bundleless, Own and Panel.
    EXPECT_EQ(census->windows.size(), 3u);
    const auto* kept = censusWindow(*census, world.windowNumbers.at("Counted"));
    EXPECT_EQ(*kept, (RestartRestoreCensusWindow{world.windowNumbers.at("Counted"), world.pidOf("Counted"), "com.example.mail", frame,
                                                 world.space.key(), false}));
    EXPECT_EQ(censusWindow(*census, world.windowNumbers.at("Everywhere"))->desktopKey, std::nullopt);
    // Both Desktops are listed, in order and numbered 1 and 2, whether or not they are shown.
    EXPECT_EQ(census->spaces, (std::vector<RestartRestoreLiveSpace>{{world.space.key(), world.displayIdentifier, 1, true},
                                                                    {world.space2.key(), world.displayIdentifier, 2, true}}));
}

TEST(RestartRestoreCensus, AnApplicationRunningTwiceCountsItsLongerRunTimeAndNoProviderNoCensus) {
    RestartRestoreModelWorld world;
    const auto first = world.world().launchApplication({.bundleIdentifier = std::string("com.example.term"), .name = "Term"});
    // The first process has run 30 s when the second starts, and 5 s more pass before the census.
    // The two run times are 35 s and 5 s, and the bundle must report 35.
    world.runtime.advance(30);
    const auto second = world.world().launchApplication({.bundleIdentifier = std::string("com.example.term"), .name = "Term"});
    for (const auto pid : {first, second}) {
        const auto number = world.world().openWindow({.pid = pid, .title = "Term " + std::to_string(pid)});
        world.membership->spacesByWindow[number] = {world.space.id64};
    }
    world.runtime.advance(5);
    const double launched = *world.platform.applications->application(first)->launchDate();

    const auto census = world.shadow->syncResult([&] { return world.restore->restartRestoreCensus(); });
    ASSERT_TRUE(census);
    // Checked first against the first process's own launch date, then against the plain 35 s with
    // a small tolerance for clock arithmetic.
    EXPECT_DOUBLE_EQ(census->runTimes.at("com.example.term"), world.runtime.clock().wallClockSeconds() - launched);
    EXPECT_NEAR(census->runTimes.at("com.example.term"), 35.0, 1e-6);

    // The services are replaced as a whole, so restore is passed in again and the membership
    // provider is the part that goes away. Without it the census is an empty optional, not a
    // census with no windows.
    world.manager->setEnrollmentServices({.windowSpaceMembershipProvider = nullptr, .placementMemory = nullptr, .layers = nullptr,
                                          .restartRestore = world.restore, .focusLocation = nullptr, .requestLifecycleRefresh = {},
                                          .uuids = std::make_shared<SeededUuidGenerator>(3)});
    EXPECT_FALSE(world.shadow->syncResult([&] { return world.restore->restartRestoreCensus(); }));
}

TEST(RestartRestorePass, NotesEachRestartPlacementOnceAndAsksForAnUpdateOnlyWhenSomethingChanged) {
    RestartRestoreModelWorld world;
    world.openOn("Mail", "M", 1);
    // The slot names WorkArea 2 of the Desktop the window is already on, so the pass notes a
    // placement and has nothing to move.
    const RestartRestorePass pass{.matches = {world.match("M", world.slot("mail", 1, 2, 0), 1)}, .heldBundles = {"com.example.mail"}, .isClosed = false};
    world.applyPass(pass);
    const AutomaticWindowKey key{world.pidOf("M"), world.windowNumbers.at("M")};
    EXPECT_EQ(world.updates.size(), 1u);
    EXPECT_TRUE(world.placements->hasRestartPlacement(world.identityOf("M")));
    EXPECT_TRUE(world.onModelQueue([&] { return world.manager->enrollment().isInitializationRecoveryWindow(key, *world.profile); }));
    // The window is not in the model yet, so its place in the stack cannot be set. The order stays
    // owed until a later pass finds it enrolled.
    EXPECT_EQ(world.restore->stackOrdersOwed(), std::set<AutomaticWindowKey>{key});

    // Enrolled where its slot says: the order is right and no longer owed.
    world.stack(2, {world.record(world.windowNumbers.at("M"))});
    // The same pass again. The placement is already noted and the stack is already right, so the
    // count of updates stays at 1 while the owed order is settled.
    world.applyPass(pass);
    EXPECT_EQ(world.updates.size(), 1u);
    EXPECT_TRUE(world.restore->stackOrdersOwed().empty());
    world.applyPass(pass);
    EXPECT_EQ(world.updates.size(), 1u);
    EXPECT_TRUE(world.restore->stackOrdersOwed().empty());
}

// Both windows are on the Desktop their slot names and both slots were hidden by a layer. The one
// difference is that Desktop 1 is initialised and Desktop 2 is not.
TEST(RestartRestorePass, AHiddenSlotIsAdoptedAsHiddenOnlyOnADesktopNotInitialisedYet) {
    RestartRestoreModelWorld world;
    world.openOn("Mail", "Here", 1);
    world.openOn("Mail", "There", 2);
    auto hiddenHere = world.slot("mail", 1, 1, 0);
    hiddenHere.wasHiddenByLayer = true;
    auto hiddenThere = world.slot("mail", 2, 1, 0);
    hiddenThere.wasHiddenByLayer = true;
    world.applyPass({.matches = {world.match("Here", hiddenHere, 1), world.match("There", hiddenThere, 2)}, .heldBundles = {}, .isClosed = false});

    // The set is copied out under the lifecycle lock, so it can be compared afterwards without
    // holding it.
    const auto unresolved = world.modelRuntime->lifecycle().withLock(
        [](const WorkspaceModelRuntime::LifecycleState& state) { return state.unresolvedSavedHiddenWindowKeys; });
    // Keys are written as the pid, a colon and the window number.
    EXPECT_EQ(unresolved, std::set<std::string>{std::to_string(world.pidOf("There")) + ":" + std::to_string(world.windowNumbers.at("There"))});
}

TEST(RestartRestorePass, TheClosedPassFinishesThreeSecondsLaterEvenWhenRestoreWasSwitchedOff) {
    for (const bool switchedOff : {false, true}) {
        RestartRestoreModelWorld world;
        world.applyPass({.matches = {}, .heldBundles = {"com.example.mail"}, .isClosed = false});
        // Drops whatever the first pass asked for, so the counts below belong to the closed pass.
        world.updates.clear();
        // Switched off between the passes, when com.example.mail is already held. The closed pass
        // then has to release it and still schedule the finish.
        if (switchedOff) world.journal->setEnabled(false);
        world.applyPass({.matches = {}, .heldBundles = {"com.example.mail"}, .isClosed = true});
        if (switchedOff) {
            // Everything held is let go with one update.
            EXPECT_TRUE(world.restore->heldBundles().empty());
            EXPECT_EQ(world.updates.size(), 1u);
        } else {
            EXPECT_TRUE(world.updates.empty());
        }
        // 2.9 s and then 0.2 s more bring the clock to 3.1 s, so the finish must fall between the
        // two checks. The drain in applyPass does not use up any of that time.
        world.runtime.advance(2.9);
        EXPECT_FALSE(world.restore->isFinished()) << switchedOff;
        world.runtime.advance(0.2);
        EXPECT_TRUE(world.restore->isFinished()) << switchedOff;
    }
}

// Moves between Desktops.

struct MovesWorld : RestartRestoreModelWorld {
    // Four windows of four different applications wait on Desktop 2, and none is put in a stack,
    // so the model does not track them. Running an empty pass here uses up the first one, and
    // later calls are then free to move.
    MovesWorld() {
        openOn("Mail", "W", 2);
        openOn("Notes", "X", 2);
        openOn("Maps", "Y", 2);
        openOn("Music", "Z", 2);
        // The first pass runs while start-up waits: it moves nothing.
        applyPass({});
        systemLog.clear();
    }
    RestartRestorePass passOf(std::vector<std::string> titles, bool isClosed = false) {
        RestartRestorePass pass{.matches = {}, .heldBundles = {}, .isClosed = isClosed};
        // Each slot lies on Desktop 1 while the window is on Desktop 2, so needsMove is true. The
        // title also serves as the slot's app name, giving com.example.W, so the window is
        // identified by the number and pid in the match.
        for (const auto& title : titles) pass.matches.push_back(match(title, slot(title, 1, 1, 0), 2));
        return pass;
    }
    // The same pid and window number pair that restore uses for its pending moves and owed stack
    // orders.
    AutomaticWindowKey keyOf(const std::string& title) const { return {pidOf(title), windowNumbers.at(title)}; }
};

TEST(RestartRestoreMoves, TheFirstPassMovesNothingAndHoldsItsCandidates) {
    // Uses the plain world, because constructing MovesWorld would already have spent the first
    // pass.
    RestartRestoreModelWorld world;
    world.openOn("Mail", "W", 2);
    world.applyPass({.matches = {world.match("W", world.slot("mail", 1, 1, 0), 2)}, .heldBundles = {}, .isClosed = false});
    EXPECT_TRUE(world.mover->moves.empty());
    // No bundle is held in this pass, so the hold comes from the window's own waiting move.
    EXPECT_TRUE(world.restore->restartRestoreHolds(*world.record(world.windowNumbers.at("W"))));
}

TEST(RestartRestoreMoves, AMovedWindowIsReturnedAsPlacedOnItsSlotsDesktopAndTraced) {
    MovesWorld world;
    const auto moved = world.performMoves(world.passOf({"W"}));
    ASSERT_EQ(moved.size(), 1u);
    // The returned match is rewritten: it went in as being on Desktop 2 and needing a move, and
    // comes out on Desktop 1 with nothing left to do. Whoever places the window next can treat it
    // like one that was there from the start.
    EXPECT_EQ(moved[0].currentDesktopKey, world.space.key());
    EXPECT_FALSE(moved[0].needsMove);
    // The target is Space 1, and the accepted set holds that Space alone.
    EXPECT_EQ(world.mover->moves, (std::vector<ScriptedWindowMover::Move>{{world.windowNumbers.at("W"), 1, {1}}}));
    EXPECT_EQ(world.traces("restart-restore.moved"), (std::vector<std::string>{"event=restart-restore.moved attempt=1 targetDesktop=1"}));
    EXPECT_EQ(world.restore->moves().moved, 1);
}

// Each case must leave three things empty: the returned matches, the mover's record and the
// pending set. The last one separates these windows from a move that is merely put off, which
// would be tried again.
TEST(RestartRestoreMoves, WindowsTheModelTracksOrThatCannotGoAreLeftWhereTheyAre) {
    struct Case {
        const char* name;
        std::function<void(MovesWorld&)> arrange;
    };
    const std::vector<Case> cases{
        {"tracked by the model", [](MovesWorld& w) { w.stack(1, {w.record(w.windowNumbers.at("W"))}); }},
        {"destination is full screen",
         [](MovesWorld& w) {
             const auto full = fullScreenSpace(9, "FULL", w.displayIdentifier);
             w.spaces->setSnapshot({.allSpaces = {w.space, w.space2, full}, .currentSpaces = {w.space}, .selectedSpace = w.space});
         }},
        {"destination unmanaged", [](MovesWorld& w) { w.managementStore->setMode(DesktopManagementMode::unmanaged, *w.space.desktopManagementKey()); }},
        {"source unmanaged", [](MovesWorld& w) { w.managementStore->setMode(DesktopManagementMode::unmanaged, *w.space2.desktopManagementKey()); }},
        {"mover unusable", [](MovesWorld& w) { w.mover->usable = false; }},
    };
    // A new world for each case, since the arrangements change shared state such as management
    // modes and the Space snapshot.
    for (const auto& c : cases) {
        MovesWorld world;
        c.arrange(world);
        auto pass = world.passOf({"W"});
        // The arrange step can reach the world but not the pass, so the slot is redirected here.
        // The name is wrapped in a string because comparing two char pointers would compare
        // addresses.
        if (std::string(c.name) == "destination is full screen") pass.matches[0].slot.desktopKey = fullScreenSpace(9, "FULL", world.displayIdentifier).key();
        EXPECT_TRUE(world.performMoves(pass).empty()) << c.name;
        EXPECT_TRUE(world.mover->moves.empty()) << c.name;
        EXPECT_TRUE(world.restore->moves().pending.empty()) << c.name;
    }
}

TEST(RestartRestoreMoves, TypingInTheApplicationPutsTheMoveOffUntilInputIsIdle) {
    MovesWorld world;
    // Idle time matters here because the window's application is frontmost; a user at work in it
    // would be disturbed by the move.
    world.world().activateApplication(world.pidOf("W"));
    world.idle = 1.0;
    EXPECT_TRUE(world.performMoves(world.passOf({"W"})).empty());
    // Put off, not failed: the window waits in pending and is held meanwhile, so nothing else
    // places it on the wrong Desktop.
    EXPECT_EQ(world.restore->moves().pending, std::set<AutomaticWindowKey>{world.keyOf("W")});
    EXPECT_TRUE(world.restore->restartRestoreHolds(*world.record(world.windowNumbers.at("W"))));

    // A closed pass drops what it would put off.
    EXPECT_TRUE(world.performMoves(world.passOf({"W"}, true)).empty());
    EXPECT_TRUE(world.restore->moves().pending.empty());

    int refocused = 0;
    // Replaces the refocus with a counter, so this test sees the request itself and not the
    // delayed visit that normally follows.
    world.restore->setRefocus([&] { ++refocused; });
    world.idle = 3.0;
    // Being dropped by the closed pass did not cost the window an attempt: once the idle time is
    // 3.0, a further pass moves it.
    EXPECT_EQ(world.performMoves(world.passOf({"W"})).size(), 1u);
    EXPECT_TRUE(world.restore->moves().pending.empty());
    // The frontmost application's window moved: focus goes back to the Desktop shown.
    EXPECT_EQ(refocused, 1);
}

// Two limits are counted side by side: attempts for each window and failures in a row across
// windows. After the first call W has failed once, so the total is 1 and the row is 1, and W stays
// pending for its second attempt.
TEST(RestartRestoreMoves, AWindowGetsTwoAttemptsAndThreeFailuresInARowStopAllMoves) {
    MovesWorld world;
    world.mover->results = {false};
    EXPECT_TRUE(world.performMoves(world.passOf({"W"})).empty());
    EXPECT_EQ(world.restore->moves().pending, std::set<AutomaticWindowKey>{world.keyOf("W")});
    // A success between failures starts the run of failures again.
    world.mover->results = {false, true};
    world.performMoves(world.passOf({"W", "X"}));
    EXPECT_EQ(world.restore->moves().consecutiveFailures, 0);
    EXPECT_EQ(world.traces("restart-restore.move-failed"),
              (std::vector<std::string>{"event=restart-restore.move-failed attempt=1 targetDesktop=1",
                                        "event=restart-restore.move-failed attempt=2 targetDesktop=1"}));
    // W failed twice: no third attempt.
    world.mover->moves.clear();
    // W is skipped, so Y and Z take two of the three results. The total reaches 4 and the row 2,
    // one short of the limit. The unused third result is replaced by the next assignment.
    world.mover->results = {false, false, false};
    world.performMoves(world.passOf({"W", "Y", "Z"}));
    EXPECT_EQ(world.mover->moves.size(), 2u);
    EXPECT_FALSE(world.restore->moves().isDisabled);
    // The third failure in a row: Z is not tried after Y failed again.
    world.mover->moves.clear();
    // Y's second failure makes the total 5 and the row 3. Moves are disabled in the middle of the
    // pass, before Z is reached, and the pending set is emptied because nothing will be tried
    // again.
    world.mover->results = {false};
    world.performMoves(world.passOf({"Y", "Z"}));
    EXPECT_EQ(world.mover->moves.size(), 1u);
    const auto moves = world.restore->moves();
    EXPECT_TRUE(moves.isDisabled);
    EXPECT_EQ(moves.failed, 5);
    EXPECT_EQ(moves.moved, 1);
    EXPECT_TRUE(moves.pending.empty());
    world.mover->moves.clear();
    // Z has one attempt left, and the empty script would let a move succeed, so the empty record
    // shows that the disabled state alone stops it.
    world.performMoves(world.passOf({"Z"}));
    EXPECT_TRUE(world.mover->moves.empty());
}

// Minimised windows, stack orders and the finish.

TEST(RestartRestoreStacks, RestoredWindowsTakeTheirSavedIndicesAheadOfTheOthers) {
    RestartRestoreModelWorld world;
    const auto x = world.openOn("Mail", "X", 1);
    const auto r2 = world.openOn("Notes", "R2", 1);
    const auto r0 = world.openOn("Maps", "R0", 1);
    // The stack starts as X, R2, R0. The saved indices are 2 for R2 and 0 for R0, and X has none,
    // so the expected order is R0, R2, X.
    world.stack(1, {x, r2, r0});
    world.applyPass({.matches = {world.match("R2", world.slot("notes", 1, 1, 2), 1), world.match("R0", world.slot("maps", 1, 1, 0), 1)},
                     .heldBundles = {},
                     .isClosed = false});
    EXPECT_EQ(windowIDsOf(world.workArea(1)->windows()), windowIDsOf({r0, r2, x}));
    EXPECT_TRUE(world.restore->stackOrdersOwed().empty());

    // Already in order: nothing to commit.
    const auto revision = world.profile->revision();
    // Index 1 instead of 2 still puts R2 behind R0 and ahead of X, so the order asked for is the
    // one already there.
    world.applyPass({.matches = {world.match("R2", world.slot("notes", 1, 1, 1), 1)}, .heldBundles = {}, .isClosed = false});
    EXPECT_EQ(world.profile->revision(), revision);
    EXPECT_TRUE(world.restore->stackOrdersOwed().empty());
}

TEST(RestartRestoreStacks, AUserCommandWinsAndTheFinishTriesOnceMore) {
    RestartRestoreModelWorld world;
    const auto x = world.openOn("Mail", "X", 1);
    const auto r0 = world.openOn("Maps", "R0", 1);
    world.stack(1, {x, r0});
    // An explicit operation is open while the pass runs, so the pass must leave the stack as it is
    // and keep the order as owed.
    const auto command = world.operations.beginExplicitOperation();
    // This pass is closed, so no later pass will settle the owed order. The finish three seconds
    // on is the last chance.
    world.applyPass({.matches = {world.match("R0", world.slot("maps", 1, 1, 0), 1)}, .heldBundles = {}, .isClosed = true});
    EXPECT_EQ(windowIDsOf(world.workArea(1)->windows()), windowIDsOf({x, r0}));
    EXPECT_EQ(world.restore->stackOrdersOwed().size(), 1u);
    world.operations.endExplicitOperation(*command);
    // Just past the three-second mark. The command has ended by then, so the retry succeeds and
    // turns X, R0 into R0, X.
    world.runtime.advance(3.1);
    EXPECT_TRUE(world.restore->isFinished());
    EXPECT_EQ(windowIDsOf(world.workArea(1)->windows()), windowIDsOf({r0, x}));
    // The finish forgets the restart placements of the windows the model holds.
    EXPECT_FALSE(world.placements->hasRestartPlacement(world.identityOf("R0")));
    EXPECT_TRUE(world.restore->stackOrdersOwed().empty());
}

TEST(RestartRestoreStacks, AThrowingMutationIsRolledBackAndTraced) {
    RestartRestoreModelWorld world;
    const auto revision = world.profile->revision();
    // The mutation throws before changing anything. The commit must catch that on the model queue
    // and report it as false, with the profile's revision unchanged and the exception's text
    // quoted in the trace.
    const bool committed = world.onModelQueue(
        [&] { return world.restore->commitRestartRestoreMutation(world.profile, [] { throw std::runtime_error("stack is gone"); }); });
    EXPECT_FALSE(committed);
    EXPECT_EQ(world.profile->revision(), revision);
    EXPECT_EQ(world.traces("restart-restore.commit-failed"), (std::vector<std::string>{"event=restart-restore.commit-failed reason=\"stack is gone\""}));
}

TEST(RestartRestoreMinimized, AWindowALayerHadHiddenComesBackIntoItsLayerAndWorkAreaStillHidden) {
    struct Case {
        const char* name;
        std::int64_t savedWorkArea;
        std::int64_t enrolledInto;
    };
    // A saved WorkArea 2 exists and is used. There is no WorkArea 7, so the window goes into the
    // selected one, which is set to 1 below.
    for (const auto& c : {Case{"saved WorkArea", 2, 2}, Case{"saved WorkArea gone: the selected one", 7, 1}}) {
        RestartRestoreModelWorld world;
        world.openOn("Mail", "Shown", 1);
        world.openOn("Mail", "Hidden", 1);
        world.world().setWindowMinimized(world.windowNumbers.at("Hidden"), true);
        // Set explicitly, so the fallback has a known answer and does not depend on what the
        // layout selected by itself.
        world.profile->activeLayer()->setSelectedWorkAreaID(1);
        // A pass with no hidden slot asks Accessibility nothing.
        world.accessibility->resetCounts();
        world.applyPass({.matches = {world.match("Shown", world.slot("mail", 1, 1, 0), 1)}, .heldBundles = {}, .isClosed = false});
        EXPECT_EQ(world.accessibility->callCount(), 0) << c.name;

        // The slot lies in the main layer: the store gives the main flag.
        auto slot = world.slot("mail", 1, c.savedWorkArea, 0);
        slot.wasHiddenByLayer = true;
        world.applyPass({.matches = {world.match("Hidden", slot, 1)}, .heldBundles = {}, .isClosed = false});
        // Shown was matched by the earlier pass but not enrolled by it. The one window expected
        // here, and in the whole profile at the end, is therefore Hidden.
        const auto stack = world.workArea(c.enrolledInto)->windows();
        ASSERT_EQ(stack.size(), 1u) << c.name;
        EXPECT_EQ(stack[0]->windowID(), world.windowNumbers.at("Hidden")) << c.name;
        // Coming back into a stack must not count as being shown again: the layer still has to own
        // the hiding, or it could not bring the window back later.
        EXPECT_TRUE(world.modelRuntime->isLayerHidden(stack[0]->trackingID())) << c.name;
        // Enrolled once: the next pass finds it tracked.
        world.applyPass({.matches = {world.match("Hidden", slot, 1)}, .heldBundles = {}, .isClosed = false});
        EXPECT_EQ(world.profile->allWindows().size(), 1u) << c.name;
    }
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// Passes on the run's queue, enrollment notes on the model queue, a seal
// from the main thread and a user command, interleaved by the scheduler:
// no lock or queue is taken against its rank and nothing waits forever.
TEST(RestartRestoreConcurrency, PassesEnrollmentSealAndUserCommandsInterleaveSafely) {
    // Runs the scenario under 20 seeds, each giving the simulated scheduler another order for the
    // work on the two queues. The seed is added to the failure messages so that a bad order can be
    // repeated.
    forEachSeed(20, [](std::uint64_t seed) {
        RestartRestoreModelWorld world(true, seed);
        const auto x = world.openOn("Mail", "X", 1);
        const auto r0 = world.openOn("Maps", "R0", 1);
        world.openOn("Notes", "Away", 2);
        world.stack(1, {x, r0});
        // Uses up the first pass, so that the two below are past the start-up wait.
        world.applyPass({});
        const RestartRestorePass pass{.matches = {world.match("R0", world.slot("maps", 1, 1, 0), 1), world.match("Away", world.slot("notes", 1, 2, 0), 2)},
                                      .heldBundles = {"com.example.notes"},
                                      .isClosed = false};
        auto closing = pass;
        closing.isClosed = true;
        // The blocks capture locals by reference, so they have to run before this scope ends; the
        // drain below sees to that. The two passes share a serial queue, so the closing one comes
        // second whatever the seed.
        world.shadow->async([&] { world.restore->applyRestartRestorePass(pass); });
        world.shadow->async([&] { world.restore->applyRestartRestorePass(closing); });
        world.modelRuntime->queue()->async([&] { world.restore->noteRestartRestoreEnrollment(*r0); });
        // The command is open while the seal is made from this thread. A pass that meets it has to
        // leave R0's order owed, to be settled later.
        const auto command = world.operations.beginExplicitOperation();
        world.restore->sealRestartRestoreJournalForPowerOff(0.5);
        world.operations.endExplicitOperation(*command);
        // Ten seconds take in the finish three seconds after the closed pass, so every seed must
        // end finished and with no stack order owed.
        world.runtime.runUntilIdle(10);
        EXPECT_TRUE(world.restore->isFinished()) << seed;
        EXPECT_TRUE(world.restore->stackOrdersOwed().empty()) << seed;
    });
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// After a move of the frontmost application's focused window, the Desktop
// shown is visited 1.5 s later only while the user still leaves it alone.
TEST(RestartRestoreMoves, TheDelayedRefocusVisitsTheShownDesktopOnlyWhileTheUserLeavesItAlone) {
    struct Case {
        const char* name;
        // Runs between the move and the delayed visit, and changes one thing the visit depends on.
        std::function<void(MovesWorld&)> meanwhile;
        bool visits;
    };
    const std::vector<Case> cases{
        {"left alone", [](MovesWorld&) {}, true},
        {"another application came to the front", [](MovesWorld& w) { w.world().activateApplication(w.pidOf("X")); }, false},
        {"a command runs", [](MovesWorld& w) { w.operations.beginExplicitOperation(); }, false},
        {"the user typed", [](MovesWorld& w) { w.idle = 1.0; }, false},
    };
    for (const auto& c : cases) {
        MovesWorld world;
        // Makes W's application frontmost and leaves the user idle long enough, so the move goes
        // ahead and the refocus is requested. MovesWorld sets no refocus of its own, so the
        // built-in one is under test.
        world.world().activateApplication(world.pidOf("W"));
        world.idle = 3.0;
        ASSERT_EQ(world.performMoves(world.passOf({"W"})).size(), 1u) << c.name;
        c.meanwhile(world);
        // Counted after the interruption, so a transition that the interruption itself starts is
        // not taken for the visit.
        const auto before = world.traces("transition.begin").size();
        // 1.4 s and then 0.2 s more make 1.6 s. Nothing may begin before the 1.5 s mark, and a
        // visit, where one is expected, must have begun by the second check.
        world.runtime.advance(1.4);
        EXPECT_EQ(world.traces("transition.begin").size(), before) << c.name;
        world.runtime.advance(0.2);
        EXPECT_EQ(world.traces("transition.begin").size() > before, c.visits) << c.name;
    }
}

}  // namespace
}  // namespace corvane::testing
