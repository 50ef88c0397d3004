/*
 * Checks that after a failed focus attempt the model adopts the window the system really focuses,
 * or leaves the profile alone when the caller may not change focus. Each case starts with the
 * model on Draft, moves the fake system's focus elsewhere, and reconciles on the model queue.
 * Results are read from the profile, the trace lines and the recorded presentation clears.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/focus/LayoutManagerFocusFailureReconciliation.hpp"
#include "CorvaneCore/layout/FocusModelTestWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"

namespace corvane {
namespace {

// WorkArea 1 holds "Editor - Draft", WorkArea 2 "Editor - Notes"; the
// model focuses Draft, transition 1 is current and owned by an automatic
// update.
struct FailureWorld : testing::FocusModelWorld {
    FailureWorld() {
        draft = open("Editor", "Draft");
        notes = open("Editor", "Notes");
        stack(1, {draft});
        stack(2, {notes});
        profile->setInitialized(true);
        profile->setFocusedWorkAreaID(1);
        profile->setFocusedWindowTrackingID(draft->trackingID());
        transition = makeFocusTransitionCurrent(1);
        // The lease is dereferenced unchecked, so operations must be able to hand one out here,
        // before a case starts anything else.
        owner = FocusTransitionOwnerMode::automatic({*operations.automaticOperationLease(), closure.knownIntentRevision()});
    }
    // Without an id the world's own transition is used; a case passes one to act for a stale
    // transition. The queue call is synchronous, so the captured references stay valid and results
    // can be read on return.
    void reconcile(std::optional<FocusTransitionID> id = std::nullopt) {
        onModelQueue([&] { model->focusFailureReconciliation().reconcileModelWithObservedFocusAfterFailure(profile, id.value_or(transition), "focus-active", owner); });
    }
    std::vector<std::string> reconciledTraces() const { return traces("model.focus.reconciled-after-failure"); }

    std::shared_ptr<ManagedWindow> draft;
    std::shared_ptr<ManagedWindow> notes;
    FocusTransitionID transition{};
    FocusTransitionOwnerMode owner = FocusTransitionOwnerMode::ordinaryObservation();
};

TEST(FocusFailureReconciliation, TheModelFollowsTheWindowTheSystemFocuses) {
    FailureWorld world;
    world.world().focusWindow(world.windowNumbers.at("Notes"));

    world.reconcile();

    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.notes->trackingID());
    EXPECT_EQ(world.profile->activeWorkAreaID(), 2) << "the selection follows";
    const auto lines = world.reconciledTraces();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("context=focus-active"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("trackingID=" + world.notes->trackingID().uuidString()), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("workArea=2"), std::string::npos) << lines[0];
}

// Inbox is open but stacked in no WorkArea, so the system's focus has no slot the model could
// adopt. Both focus fields must end empty rather than keep Draft.
TEST(FocusFailureReconciliation, AFocusWithoutAPlaceOnTheDesktopClearsTheAcceptedFocus) {
    FailureWorld world;
    world.open("Mail", "Inbox");
    world.world().focusWindow(world.windowNumbers.at("Inbox"));

    world.reconcile();

    EXPECT_FALSE(world.profile->focusedWindowTrackingID());
    EXPECT_FALSE(world.profile->focusedWorkAreaID());
    const auto lines = world.reconciledTraces();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("trackingID=unresolved"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("workArea=unresolved"), std::string::npos) << lines[0];
    EXPECT_EQ(world.presentation->clears, std::vector<std::string>{world.profile->nativeSpaceID()}) << "presented after the lease";
}

TEST(FocusFailureReconciliation, DoesNothingWithoutTheRightToChangeFocus) {
    const struct {
        const char* name;
        std::function<std::optional<FocusTransitionID>(FailureWorld&)> change;
    } cases[] = {
        {"a newer transition is current",
         [](auto& w) {
             // The new id is not stored, so w.transition still names 1 while 2 is current, which
             // makes the request stale.
             w.makeFocusTransitionCurrent(2);
             return std::optional(w.transition);
         }},
        {"no transition is current",
         [](auto& w) {
             w.endCurrentFocusTransition();
             return std::optional(w.transition);
         }},
        {"a closure preflight owns the transition",
         [](auto& w) {
             // Transition 1 stays current here; the owner alone is swapped, so currency is not
             // enough to permit the change.
             w.owner = FocusTransitionOwnerMode::closure(WindowClosureFocusEffectAuthority::preflight(
                 {.id = Uuid::fromString("CCCC0000-0000-4000-8000-0000000000F1").value(), .profileID = w.profile->nativeSpaceID()}));
             return std::optional<FocusTransitionID>{};
         }},
        {"the Desktop is no longer the destination",
         [](auto& w) {
             w.desktopTracking->activeNativeSpaceID = "elsewhere";
             return std::optional<FocusTransitionID>{};
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FailureWorld world;
        world.world().focusWindow(world.windowNumbers.at("Notes"));
        // Read before the case's change runs, so that change must leave the profile's revision
        // alone as well.
        const auto revision = world.profile->revision();
        // The argument is evaluated first, so reconcile already sees an owner or Desktop replaced
        // by the case. An empty result falls back to the world's own transition.
        world.reconcile(testCase.change(world));
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.draft->trackingID());
        EXPECT_EQ(world.profile->revision(), revision);
        EXPECT_TRUE(world.reconciledTraces().empty());
    }
}

}  // namespace
}  // namespace corvane
