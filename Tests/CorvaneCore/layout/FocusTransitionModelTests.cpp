#include <gtest/gtest.h>

#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "Support/focus/RecordingFocusTransitionLeaseStore.hpp"
#include "Support/navigation/RecordingLogicalWorkAreaFocusClearing.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/layout/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;

using Clearing = RecordingLogicalWorkAreaFocusClearing::Clearing;

struct TransitionWorld : LayoutWorld {
    TransitionWorld() {
        // Each lease kind gets its own store, so a test can tell whether all four were told to
        // drop a transition. This has to happen before the first begin.
        manager->modelFocusTransitions().setFocusTransitionServices({.logicalWorkAreaFocus = logicalClearing,
                                                                     .configuredDesktopShortcutTransactions = shortcutLeases,
                                                                     .explicitVisibleProfileFocusTransactions = undoLeases,
                                                                     .visibleWorkAreaMoveTransactions = moveLeases,
                                                                     .logicalLaunchFocusTransactions = launchLeases});
        // The handler captures this, so the world must stay at its address for as long as
        // transitions can finish.
        manager->modelFocusTransitions().setFocusTransitionsBecameIdleHandler([this] { ++idleCalls; });
    }
    // The process number comes earlier here than in the manager's call, so that tests can omit
    // source and destination. Check the order when passing several optional values.
    FocusTransitionSnapshot begin(const FocusTransitionCause& cause, std::optional<std::int32_t> pid = std::nullopt,
                                  std::optional<std::string> source = std::nullopt, std::optional<std::string> destination = std::nullopt) {
        return manager->modelFocusTransitions().beginFocusTransition(cause, source, destination, pid);
    }
    // Gives one list per store in fixed order, each with its ids in order of removal. Repeated
    // removals stay visible.
    std::vector<std::vector<FocusTransitionID>> removedLeases() const {
        return {shortcutLeases->removed(), undoLeases->removed(), moveLeases->removed(), launchLeases->removed()};
    }

    std::shared_ptr<RecordingLogicalWorkAreaFocusClearing> logicalClearing = std::make_shared<RecordingLogicalWorkAreaFocusClearing>();
    std::shared_ptr<RecordingFocusTransitionLeaseStore> shortcutLeases = std::make_shared<RecordingFocusTransitionLeaseStore>();
    std::shared_ptr<RecordingFocusTransitionLeaseStore> undoLeases = std::make_shared<RecordingFocusTransitionLeaseStore>();
    std::shared_ptr<RecordingFocusTransitionLeaseStore> moveLeases = std::make_shared<RecordingFocusTransitionLeaseStore>();
    std::shared_ptr<RecordingFocusTransitionLeaseStore> launchLeases = std::make_shared<RecordingFocusTransitionLeaseStore>();
    int idleCalls = 0;
};

// The reason is the cause's text between "new-" and "-transition", and the flag says whether a
// launch handoff is preserved. External activation and the handoff itself preserve it, while
// directional navigation clears nothing at all.
TEST(FocusTransitionsOfTheModel, ANewTransitionClearsLogicalFocusNamingItsCause) {
    const struct {
        FocusTransitionCause cause;
        std::vector<Clearing> clearings;
    } cases[] = {
        {FocusTransitionCause::workAreaSelection, {{"new-workAreaSelection-transition", false}}},
        {FocusTransitionCause::other("layer-creation"), {{"new-other(\"layer-creation\")-transition", false}}},
        {FocusTransitionCause::externalActivation, {{"new-externalActivation-transition", true}}},
        {FocusTransitionCause::logicalLaunchHandoff, {{"new-logicalLaunchHandoff-transition", true}}},
        {FocusTransitionCause::windowClosure, {{"new-windowClosure-transition", false}}},
        {FocusTransitionCause::directionalWorkAreaNavigation, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.cause.text());
        // A new world per cause keeps the recorded clearings down to this single begin.
        TransitionWorld world;
        world.begin(testCase.cause);
        EXPECT_EQ(world.logicalClearing->clearings(), testCase.clearings);
    }
}

TEST(FocusTransitionsOfTheModel, BeginningTracesTheResolvedDescriptorsAndUnknownPlaceholders) {
    TransitionWorld world;
    // Neither source nor destination is given, yet the trace below names the selected Desktop for
    // both.
    const auto selected = world.begin(FocusTransitionCause::workAreaSelection, 412);
    EXPECT_EQ(selected.sourceDescriptor, world.space.key());
    EXPECT_EQ(selected.target, FocusTransitionTarget::process(412));

    // With an empty snapshot there is no Desktop to fall back on. The descriptors stay empty and
    // the trace prints a bare unknown, whereas a known key is quoted.
    world.spaces->setSnapshot({});
    const auto unknown = world.begin(FocusTransitionCause::desktopNavigation);
    EXPECT_FALSE(unknown.sourceDescriptor || unknown.destinationDescriptor);
    EXPECT_EQ(unknown.target.descriptor, "unresolved");
    EXPECT_EQ(world.traces("transition.begin"),
              (std::vector<std::string>{"event=transition.begin transaction=1 cause=workAreaSelection destinationSpace=\"" + world.space.key() +
                                            "\" sourceSpace=\"" + world.space.key() + "\" targetPID=412",
                                        "event=transition.begin transaction=2 cause=desktopNavigation destinationSpace=unknown "
                                        "sourceSpace=unknown targetPID=unknown"}));
}

// Beginning the second transition drops the first one's leases, and each finish drops leases again
// even when it is stale. The calls begin 1, begin 2, finish 1, finish 2, finish 2 therefore leave
// 1, 1, 2, 2 in each store.
TEST(FocusTransitionsOfTheModel, AReplacedTransitionLosesItsLeasesAndASecondFinishIsIgnored) {
    TransitionWorld world;
    const auto first = world.begin(FocusTransitionCause::workAreaSelection).id;
    // Four empty lists: with no predecessor there is nothing to remove.
    EXPECT_EQ(world.removedLeases(), std::vector<std::vector<FocusTransitionID>>(4));
    const auto second = world.begin(FocusTransitionCause::workAreaSelection).id;
    EXPECT_EQ(world.removedLeases(), std::vector<std::vector<FocusTransitionID>>(4, {first}));

    world.manager->modelFocusTransitions().finishFocusTransition(first);
    EXPECT_EQ(world.idleCalls, 0) << "a stale finish wakes nobody";
    world.manager->modelFocusTransitions().finishFocusTransition(second);
    world.manager->modelFocusTransitions().finishFocusTransition(second);
    EXPECT_EQ(world.idleCalls, 1);
    EXPECT_EQ(world.traces("transition.completed"), std::vector<std::string>{"event=transition.completed transaction=2"});
    EXPECT_EQ(world.traces("transition.completion-ignored-stale"),
              (std::vector<std::string>{"event=transition.completion-ignored-stale transaction=1",
                                        "event=transition.completion-ignored-stale transaction=2"}));
    EXPECT_EQ(world.removedLeases(), std::vector<std::vector<FocusTransitionID>>(4, {first, first, second, second}));
    EXPECT_FALSE(world.focusTransitions.currentTransitionID());
}

TEST(FocusTransitionsOfTheModel, AnAutomaticTransitionBeginsOnlyWhenIdleAndNoExplicitOperationRuns) {
    TransitionWorld world;
    // No transition is current yet, so the refusal that follows can come only from the running
    // explicit operation.
    const auto token = world.operations.beginExplicitOperation();
    EXPECT_FALSE(world.manager->modelFocusTransitions().beginAutomaticFocusTransitionIfIdle(FocusTransitionCause::systemReconciliation));
    world.operations.endExplicitOperation(*token);
    const auto automatic = world.manager->modelFocusTransitions().beginAutomaticFocusTransitionIfIdle(FocusTransitionCause::systemReconciliation);
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->sourceDescriptor, world.space.key());
    EXPECT_EQ(automatic->target.descriptor, "unresolved");
    // The explicit operation has ended, but the automatic transition just begun is still current
    // and blocks another.
    EXPECT_FALSE(world.manager->modelFocusTransitions().beginAutomaticFocusTransitionIfIdle(FocusTransitionCause::systemReconciliation));
    // Unlike an ordinary begin, the automatic one writes no begin trace and leaves logical focus
    // alone.
    EXPECT_TRUE(world.traces("transition.begin").empty());
    EXPECT_TRUE(world.logicalClearing->clearings().empty());
}

TEST(FocusTransitionsOfTheModel, RetargetingIsTracedWhetherOrNotTheTransitionIsCurrent) {
    TransitionWorld world;
    const auto window = world.open("Editor", "Draft");
    const auto id = world.begin(FocusTransitionCause::workAreaSelection).id;
    world.manager->modelFocusTransitions().updateFocusTransitionTarget(id, *window);
    // The target is read through the current snapshot, so this check has to come before the
    // finish.
    EXPECT_EQ(world.focusTransitions.currentSnapshot()->target.trackingID, window->trackingID());
    world.manager->modelFocusTransitions().finishFocusTransition(id);
    // Nothing is current any more, yet the call still writes the same trace line a second time.
    world.manager->modelFocusTransitions().updateFocusTransitionTarget(id, *window);
    const std::string expected = "event=transition.target transaction=1 targetPID=" + std::to_string(window->pid()) +
                                 " trackingID=" + window->trackingID().uuidString();
    EXPECT_EQ(world.traces("transition.target"), (std::vector<std::string>{expected, expected}));
}

// Desktop B on a second display is selected; the launch was made from the
// focused window and waits for its WorkArea on B.
struct ConvergenceWorld : TransitionWorld {
    ConvergenceWorld() {
        launchWindow = open("Editor", "Draft");
        // The launch destination below records this window as its source, so the system focus must
        // be on it for the baseline case to pass.
        world().focusWindow(windowNumbers.at("Draft"));
        // Both Desktops are shown at once, each on its own display, with B selected as the
        // navigation's destination.
        spaces->setSnapshot({.allSpaces = {space, other}, .currentSpaces = {space, other}, .selectedSpace = other});
        modelRuntime->components().profileStore->profile(other);
        launchArbiter->destination = WorkAreaLaunchDestination{.nativeSpaceID = other.key(),
                                                               .displayIdentifier = other.displayIdentifier,
                                                               .workAreaID = 1,
                                                               .sourceProcessIdentity = launchWindow->nativeWindowIdentity()->process,
                                                               .sourceWindowIdentity = launchWindow->nativeWindowIdentity()};
    }
    // Begins a navigation to B and reads the flag of the latest clearing. If nothing was cleared,
    // the answer is false.
    bool preserves() {
        // Lets main loop work that is already due run before the transition begins.
        runtime.runMainLoopFor(0);
        begin(FocusTransitionCause::desktopNavigation, std::nullopt, space.key(), other.key());
        const auto clearings = logicalClearing->clearings();
        return !clearings.empty() && clearings.back().preservingLaunchHandoff;
    }

    NativeSpaceInfo other = testing::nativeSpace(2, "SPACE-2", "DISPLAY-TWO");
    std::shared_ptr<ManagedWindow> launchWindow;
};

// The first row is the passing baseline, and each later row spoils one condition. Raising the
// recorded window number by one, for example, means the focused window no longer matches the
// launch's source.
TEST(FocusTransitionsOfTheModel, ADesktopNavigationKeepsTheLaunchHandoffOnlyWhenItConvergesOnTheLaunchDisplay) {
    const struct {
        const char* name;
        std::function<void(ConvergenceWorld&)> change;
        bool preserves;
    } cases[] = {
        {"every test passes", [](ConvergenceWorld&) {}, true},
        {"no launch destination", [](ConvergenceWorld& w) { w.launchArbiter->destination.reset(); }, false},
        {"the destination waits on another Desktop", [](ConvergenceWorld& w) { w.launchArbiter->destination->nativeSpaceID = w.space.key(); }, false},
        {"the destination Desktop is not selected",
         [](ConvergenceWorld& w) { w.spaces->setSnapshot({.allSpaces = {w.space, w.other}, .currentSpaces = {w.space, w.other}, .selectedSpace = w.space}); },
         false},
        {"the source Desktop is shown twice",
         [](ConvergenceWorld& w) {
             // The copy differs only in its display, so the source Desktop no longer points to a
             // single display.
             auto twin = w.space;
             twin.displayIdentifier = "DISPLAY-THREE";
             w.spaces->setSnapshot({.allSpaces = {w.space, w.other}, .currentSpaces = {w.space, twin, w.other}, .selectedSpace = w.other});
         },
         false},
        {"both Desktops on one display",
         [](ConvergenceWorld& w) {
             auto moved = w.space;
             // The lower-case spelling must count as the same display as B's DISPLAY-TWO. A
             // case-sensitive comparison would see two displays and wrongly keep the handoff.
             moved.displayIdentifier = "display-two";
             w.spaces->setSnapshot({.allSpaces = {moved, w.other}, .currentSpaces = {moved, w.other}, .selectedSpace = w.other});
         },
         false},
        {"the arbiter no longer holds it current", [](ConvergenceWorld& w) { w.launchArbiter->destinationIsCurrent = false; }, false},
        {"another window has focus", [](ConvergenceWorld& w) { w.launchArbiter->destination->sourceWindowIdentity->windowID += 1; }, false},
        {"the launch process shows no such window", [](ConvergenceWorld& w) { w.launchArbiter->destination->sourceProcessIdentity->pid += 1; }, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ConvergenceWorld world;
        // The change must come after construction, which sets up the baseline, and before the
        // navigation begins.
        testCase.change(world);
        EXPECT_EQ(world.preserves(), testCase.preserves);
    }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Begins, effects, publications and finishes from the main queue, the model
// queue and a concurrent queue: none deadlocks, an effect always runs in its
// own current transition, and every revocation callback runs exactly once.
TEST(FocusTransitionsOfTheModel, ConcurrentTransitionsKeepOneCurrentAndRunEachCallbackOnce) {
    // The seed goes into the world's runtime, so the 48 runs can explore different interleavings
    // of the same work.
    forEachSeed(48, [](std::uint64_t seed) {
        LayoutWorld world({}, seed);
        // Atomic because the callbacks and effects may run on any of the three queues.
        std::atomic<int> violations{0}, registered{0}, revoked{0}, published{0}, idle{0};
        world.manager->modelFocusTransitions().setFocusTransitionsBecameIdleHandler([&] { ++idle; });
        // Takes one transition through begin, leased effect, callback registration and finish,
        // count times. Other queues run the same loop, so every step after begin must tolerate
        // that began.id has already been replaced.
        const auto transitions = [&](int count) {
            for (int round = 0; round < count; ++round) {
                const auto began = world.manager->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, std::nullopt);
                try {
                    // A replaced transition can be refused its lease with DesktopProfileError,
                    // which is an expected outcome here and is swallowed. If the effect does run,
                    // its own transition must still be current.
                    world.manager->modelFocusTransitions().withFocusTransitionLease(began.id, FocusTransitionOwnerMode::ordinaryObservation(), {"D"}, [&] {
                        if (world.focusTransitions.currentTransitionID() != began.id) ++violations;
                    });
                } catch (const DesktopProfileError&) {
                }
                // The capability may be gone and the registration may be refused. Only accepted
                // registrations are counted, since only those are owed their callbacks.
                if (const auto capability = world.focusTransitions.coordinator().presentationCapability(began.id)) {
                    if (capability->registerRevocationCallback([&] { ++revoked; }, [&] { ++published; })) ++registered;
                }
                // Runs whether or not the lease was granted. For a replaced transition this is a
                // stale finish, which is ignored.
                world.manager->modelFocusTransitions().finishFocusTransition(began.id);
            }
        };
        // Three queues with four rounds each give twelve transitions per seed.
        world.runtime.mainQueue()->async([&] { transitions(4); });
        world.modelRuntime->queue()->async([&] { transitions(4); });
        world.runtime.makeConcurrentQueue("focus-transition-workers", 2, QualityOfService::userInteractive)->async([&] { transitions(4); });
        // The queued work refers to locals of this lambda and the totals are final only once it is
        // done, so a run that does not become idle stops here.
        ASSERT_TRUE(world.runtime.runUntilIdle(60));
        EXPECT_TRUE(world.runtime.faults().empty());
        EXPECT_EQ(violations.load(), 0);
        // Equal totals mean that no accepted callback was lost or repeated, whether its transition
        // was finished or replaced.
        EXPECT_EQ(revoked.load(), registered.load());
        EXPECT_EQ(published.load(), registered.load());
        // A replaced transition never completes, so idle calls are compared with completions and
        // not with the twelve begins.
        EXPECT_EQ(static_cast<std::size_t>(idle.load()), world.traces("transition.completed").size());
        // Each loop finishes what it began, so the transition begun last is ended too and none
        // remains current.
        EXPECT_FALSE(world.focusTransitions.currentTransitionID());
    });
}

}  // namespace
}  // namespace corvane
