/*
 * Checks the rules by which FocusTransitionCoordinator keeps at most one focus transition current.
 * Beginning a transition replaces the one before it, and operations that carry the replaced id are
 * then refused. A transition's presentation capability stays valid until the transition is
 * replaced or ended, or the capability is revoked directly. Callbacks tied to revocation or to the
 * idle state are collected and run later, so several tests append to a shared list and compare its
 * order.
 */
#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

const Uuid kCoordinatorWindow = Uuid::fromString("AAAAAAAA-0000-4000-8000-000000000001").value();

// The runtime is declared first because the coordinator is built from it. The seeded generator
// yields the same sequence of ids on each run, which keeps results repeatable.
struct CoordinatorWorld {
    DeterministicRuntime runtime{deterministicTestOptions()};
    FocusTransitionCoordinator coordinator{runtime, std::make_shared<SeededUuidGenerator>(3)};

    // Begins without a hook and replaces a transition that is still current, so calling it twice
    // in a row is how tests bring about a supersession.
    FocusTransitionSnapshot begin(const FocusTransitionTarget& target = {}) {
        return coordinator.beginSuperseding(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, target, {});
    }
};

// Follows three transitions: 1 is replaced by 2, 2 is ended normally, and 3 begins from idle. Ids
// keep growing in both situations, so an old id can never match a later transition.
TEST(FocusTransitionCoordinator, IdsGrowAcrossSupersessionAndTheSupersededTransitionIsGoneForEveryone) {
    CoordinatorWorld world;
    std::vector<std::string> hooks;
    const auto first = world.begin();
    EXPECT_EQ(first.id, FocusTransitionID{1});
    EXPECT_EQ(first.phase, FocusTransitionPhase::requested);
    const auto firstCapability = world.coordinator.presentationCapability(first.id);
    ASSERT_TRUE(firstCapability);
    // The authority is taken while the first transition is current, so the later checks show that
    // holding on to it is of no use once the transition has been replaced.
    const auto firstAuthority = firstCapability->authority();

    // The hook runs in the middle of the begin: the first transition is already withdrawn and the
    // second is not yet current, so currentTransitionID is empty there. Code in such a hook must
    // take the new id from the snapshot it receives.
    const auto second = world.coordinator.beginSuperseding(FocusTransitionCause::desktopNavigation, "a", "b", {}, [&](const auto& snapshot) {
        hooks.push_back("begin " + snapshot.id.traceText());
        // Inside the begin the replaced transition is already withdrawn.
        EXPECT_FALSE(firstCapability->authorizes(firstAuthority));
        EXPECT_FALSE(world.coordinator.currentTransitionID());
    });
    EXPECT_EQ(second.id, FocusTransitionID{2});
    EXPECT_FALSE(firstCapability->authorizes(firstAuthority));
    EXPECT_FALSE(world.coordinator.presentationAuthority(first.id));
    EXPECT_FALSE(world.coordinator.endTransition(first.id, [&] { hooks.push_back("end 1"); })) << "its end hook never runs";
    EXPECT_EQ(world.coordinator.currentSnapshot(), second);

    EXPECT_TRUE(world.coordinator.endTransition(second.id, [&] { hooks.push_back("end 2"); }));
    EXPECT_EQ(world.begin().id, FocusTransitionID{3});
    EXPECT_EQ(hooks, (std::vector<std::string>{"begin 2", "end 2"}));
}

TEST(FocusTransitionCoordinator, TheIdleOnlyBeginChangesNothingWhileATransitionIsCurrent) {
    CoordinatorWorld world;
    const auto current = world.begin();
    bool hookRan = false;
    // An empty result is how the caller learns that nothing was begun. The hook must stay silent
    // too, since it would otherwise announce a transition that does not exist.
    EXPECT_FALSE(world.coordinator.beginWhenIdle(FocusTransitionCause::systemReconciliation, "s", "s", {}, [&](const auto&) { hookRan = true; }));
    EXPECT_FALSE(hookRan);
    EXPECT_EQ(world.coordinator.currentSnapshot(), current);
}

// Phases may be skipped going forward, but a step to the same or an earlier phase returns false
// and leaves the phase alone. A caller can therefore report a phase late or twice without undoing
// progress.
TEST(FocusTransitionCoordinator, PhasesOnlyMoveForward) {
    const struct {
        const char* name;
        FocusTransitionPhase from;
        FocusTransitionPhase to;
        bool changes;
    } cases[] = {
        {"straight from requested to verifying", FocusTransitionPhase::requested, FocusTransitionPhase::verifying, true},
        {"to the same phase", FocusTransitionPhase::applyingWindowFocus, FocusTransitionPhase::applyingWindowFocus, false},
        {"back to an earlier phase", FocusTransitionPhase::restoringFrontWindows, FocusTransitionPhase::awaitingDestinationSpace, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CoordinatorWorld world;
        const auto id = world.begin().id;
        // A new transition already starts in requested, and advancing to the same phase returns
        // false, so this setup step would fail its assertion for that case.
        if (testCase.from != FocusTransitionPhase::requested) {
            ASSERT_TRUE(world.coordinator.advance(id, testCase.from));
        }
        EXPECT_EQ(world.coordinator.advance(id, testCase.to), testCase.changes);
        EXPECT_EQ(world.coordinator.currentSnapshot()->phase, testCase.changes ? testCase.to : testCase.from);
        EXPECT_FALSE(world.coordinator.advance(FocusTransitionID{id.rawValue + 1}, FocusTransitionPhase::verifying)) << "another id";
    }
    // Raw values are converted with a check: 3 names a phase, while 6 gives an empty result
    // instead of an invalid phase.
    EXPECT_FALSE(focusTransitionPhase(6));
    EXPECT_EQ(focusTransitionPhase(3), FocusTransitionPhase::applyingWindowFocus);
}

// Authorization depends on the transition id, the capability id and, when a window is named, the
// current target. Each of these is varied in turn while the others are kept.
TEST(FocusTransitionCoordinator, TheCapabilityAuthorizesOnlyItsOwnAuthorityAndTarget) {
    CoordinatorWorld world;
    const auto id = world.begin(FocusTransitionTarget{.pid = 4, .trackingID = kCoordinatorWindow, .descriptor = "pid:4"}).id;
    const auto capability = world.coordinator.presentationCapability(id);
    const auto authority = capability->authority();
    EXPECT_TRUE(capability->authorizes(authority, kCoordinatorWindow));
    // The transition id is right here and only the capability id differs, so knowing the current
    // transition is not enough to be authorized.
    EXPECT_FALSE(capability->authorizes({id, Uuid::fromString("AAAAAAAA-0000-4000-8000-0000000000FF").value()})) << "another capability id";

    EXPECT_FALSE(world.coordinator.updateTarget(FocusTransitionID{9}, FocusTransitionTarget::unresolved())) << "a stale id";
    EXPECT_TRUE(capability->authorizes(authority, kCoordinatorWindow));
    EXPECT_TRUE(world.coordinator.updateTarget(id, FocusTransitionTarget::process(4)));
    EXPECT_EQ(world.coordinator.currentSnapshot()->target, FocusTransitionTarget::process(4));
    // Once the target is process 4, a question about a specific window is refused, both for the
    // former window and for a default Uuid. The same authority without a window still passes,
    // because changing the target does not revoke the capability.
    for (const Uuid& any : {kCoordinatorWindow, Uuid{}}) EXPECT_FALSE(capability->authorizes(authority, any));
    EXPECT_TRUE(capability->authorizes(authority));
}

TEST(FocusTransitionCoordinator, ARevocationDuringAPublicationRunsItsCallbacksOnceAfterIt) {
    CoordinatorWorld world;
    const auto id = world.begin().id;
    const auto capability = world.coordinator.presentationCapability(id);
    std::vector<std::string> events;
    ASSERT_TRUE(capability->registerRevocationCallback([&] { events.push_back("plain callback"); }));
    // The second argument is a publication that runs during the registration. Ending the
    // transition inside it revokes the capability at once, so authorizes is already false, but
    // both callbacks wait until the publication has returned and then run in order of
    // registration. The registration still returns true.
    ASSERT_TRUE(capability->registerRevocationCallback([&] { events.push_back("publication callback"); },
                                                       [&] {
                                                           events.push_back("publishing");
                                                           world.coordinator.endTransition(id, {});
                                                           events.push_back("revoked while publishing");
                                                           EXPECT_FALSE(capability->authorizes(capability->authority()));
                                                       }));
    EXPECT_EQ(events, (std::vector<std::string>{"publishing", "revoked while publishing", "plain callback", "publication callback"}));
    capability->revoke();
    EXPECT_EQ(events.size(), 4u) << "a second revocation does nothing";
    bool published = false;
    // After revocation a registration returns false and the publication is not run. The caller
    // must check the result, since the callback was not kept and will never fire.
    EXPECT_FALSE(capability->registerRevocationCallback([] {}, [&] { published = true; }));
    EXPECT_FALSE(published);
    EXPECT_FALSE(capability->registerRevocationCallback([] {}));
}

// Idle means that no transition is current, so replacing one by another does not count. Callbacks
// 1 and 2 are registered under the first transition and 3 under the second; all of them run when
// the second ends.
TEST(FocusTransitionCoordinator, IdleCallbacksWaitThroughSupersessionAndRunInOrderWhenTheNewTransitionEnds) {
    CoordinatorWorld world;
    std::vector<int> ran;
    EXPECT_FALSE(world.coordinator.registerIdleCallback([&] { ran.push_back(0); })) << "idle: the caller runs its work itself";
    const auto first = world.begin().id;
    EXPECT_TRUE(world.coordinator.registerIdleCallback([&] { ran.push_back(1); }));
    EXPECT_TRUE(world.coordinator.registerIdleCallback([&] { ran.push_back(2); }));
    const auto second = world.begin().id;
    // Ending the replaced transition is refused and must not release the waiting callbacks,
    // because the second transition is still current.
    EXPECT_FALSE(world.coordinator.endTransition(first, {}));
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(world.coordinator.registerIdleCallback([&] { ran.push_back(3); }));
    EXPECT_TRUE(world.coordinator.endTransition(second, {}));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(FocusTransitionCoordinator, EnteringTheCoordinatorFromInsideItIsAFaultNotAHang) {
    CoordinatorWorld world;
    const auto id = world.begin().id;
    // The body runs while the coordinator is already entered, so even a read such as
    // currentSnapshot is a forbidden second entry. It throws RuntimeFault, which passes out
    // through withCurrentTransition, and the coordinator remains usable afterwards.
    EXPECT_THROW(world.coordinator.withCurrentTransition(id, [&] { world.coordinator.currentSnapshot(); }), RuntimeFault);
    EXPECT_EQ(world.coordinator.currentTransitionID(), id) << "the faulting body left the transition current";
}

// Two causes of the other kind are equal only if their texts agree, so the text is part of the
// identity and not just a label.
TEST(FocusTransitionCause, TheTextFormNamesTheCaseAndQuotesTheOtherText) {
    EXPECT_EQ(FocusTransitionCause::workAreaSelection.text(), "workAreaSelection");
    EXPECT_EQ(FocusTransitionCause::other("layer-creation").text(), "other(\"layer-creation\")");
    EXPECT_NE(FocusTransitionCause::other("layer-creation"), FocusTransitionCause::other("layer-deletion"));
}

}  // namespace
}  // namespace corvane
