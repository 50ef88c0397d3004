#include <gtest/gtest.h>

#include "CorvaneCore/focus/WorkspaceFocusEffectTransactionRegistry.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;

enum class EffectOwner { explicitOperation, closure, automatic, observation };

const Uuid kEffectClosureTransaction = Uuid::fromString("CCCC0000-0000-4000-8000-000000000001").value();

struct LeaseWorld : LayoutWorld {
    explicit LeaseWorld(EffectOwner kind = EffectOwner::explicitOperation) : kind(kind) {
        transition = makeFocusTransitionCurrent(1);
        closure.setCurrentClosureAuthorityIDs({kEffectClosureTransaction});
        owner = makeOwner();
    }

    FocusTransitionOwnerMode makeOwner() {
        switch (kind) {
            case EffectOwner::explicitOperation: {
                const auto token = *operations.beginExplicitOperation();
                const auto authority = *operations.explicitAuthority(token);
                closure.invalidateForKnownIntent(WindowClosureFocusCoordinator::KnownIntentBinding{authority, arbitration.knownIntentRevision()});
                return FocusTransitionOwnerMode::explicitOperation({authority, *closure.explicitIntentAuthority(authority)});
            }
            case EffectOwner::closure:
                return FocusTransitionOwnerMode::closure(WindowClosureFocusEffectAuthority::transaction(
                    {.transactionID = kEffectClosureTransaction, .profileID = desktopID, .operationGeneration = operations.currentGeneration(),
                     .deadlineUptime = 1e9}));
            case EffectOwner::automatic:
                return FocusTransitionOwnerMode::automatic({*operations.automaticOperationLease(), arbitration.knownIntentRevision()});
            case EffectOwner::observation:
                return FocusTransitionOwnerMode::ordinaryObservation();
        }
        return FocusTransitionOwnerMode::ordinaryObservation();
    }

    // Whether the effect ran; a refusal must be the one "superseded" error.
    bool runs(std::set<std::string> profiles = {"D"}, std::optional<FocusTransitionID> id = std::nullopt) {
        bool ran = false;
        try {
            manager->modelFocusTransitions().withFocusTransitionLease(id.value_or(transition), owner, profiles, [&] { ran = true; });
        } catch (const DesktopProfileError& error) {
            EXPECT_EQ(error.code(), DesktopProfileError::Code::focusTransitionSuperseded);
            EXPECT_FALSE(ran);
        }
        return ran;
    }
    bool compensates(FocusTransitionID id, std::set<std::string> profiles = {"D"}) {
        bool ran = false;
        try {
            manager->modelFocusTransitions().withFocusTransitionCompensation(id, owner, profiles, [&] { ran = true; });
        } catch (const DesktopProfileError&) {
        }
        return ran;
    }

    EffectOwner kind;
    std::string desktopID = "D";
    FocusTransitionID transition;
    FocusTransitionOwnerMode owner = FocusTransitionOwnerMode::ordinaryObservation();
};

TEST(FocusEffectLeases, EachOwnerRunsOnlyUnderItsOwnAuthority) {
    const struct {
        const char* name;
        std::function<void(LeaseWorld&)> change;
        std::set<std::string> profiles;
        // explicit, closure, automatic, observation
        std::array<bool, 4> runs;
    } cases[] = {
        {"the current transition", [](LeaseWorld&) {}, {"D"}, {true, true, true, true}},
        {"a superseded transition", [](LeaseWorld& w) { w.makeFocusTransitionCurrent(2); }, {"D"}, {false, false, false, false}},
        {"another explicit operation is active", [](LeaseWorld& w) { w.operations.beginExplicitOperation(); }, {"D"}, {false, false, false, false}},
        {"an older operation generation",
         [](LeaseWorld& w) { w.operations.endExplicitOperation(*w.operations.beginExplicitOperation()); },
         {"D"},
         {false, false, false, true}},
        {"another known-intent revision", [](LeaseWorld& w) { w.closure.invalidateForKnownIntent(std::nullopt); }, {"D"}, {false, true, false, true}},
        {"no affected Desktop", [](LeaseWorld&) {}, {}, {false, false, false, false}},
    };
    const EffectOwner owners[] = {EffectOwner::explicitOperation, EffectOwner::closure, EffectOwner::automatic, EffectOwner::observation};
    for (const auto& testCase : cases) {
        for (std::size_t index = 0; index < 4; ++index) {
            SCOPED_TRACE(std::string(testCase.name) + ", owner " + std::to_string(index));
            LeaseWorld world(owners[index]);
            testCase.change(world);
            EXPECT_EQ(world.runs(testCase.profiles), testCase.runs[index]);
        }
    }
}

TEST(FocusEffectLeases, AnEffectsOwnErrorPassesUnchangedForEveryOwner) {
    for (const EffectOwner kind : {EffectOwner::explicitOperation, EffectOwner::closure, EffectOwner::automatic, EffectOwner::observation}) {
        LeaseWorld world(kind);
        EXPECT_THROW(world.manager->modelFocusTransitions().withFocusTransitionLease(world.transition, world.owner, {"D"}, [] { throw std::out_of_range("raise failed"); }),
                     std::out_of_range);
        EXPECT_EQ(world.focusTransitions.currentTransitionID(), world.transition);
    }
}

TEST(FocusEffectLeases, ATransitionsExplicitEffectsShareOneEntryForOneOwnerAndScope) {
    LeaseWorld world;
    EXPECT_TRUE(world.runs());
    EXPECT_TRUE(world.manager->modelFocusTransitions().focusEffectTransactions().hasEntry(world.transition));
    EXPECT_TRUE(world.runs()) << "the second effect reuses the entry";
    EXPECT_FALSE(world.runs({"D", "E"})) << "another set of Desktops";
    EXPECT_EQ(world.closure.state().snapshot().availableExplicitCompensationLeaseIDs.size(), 1u) << "each effect retires the earlier right to undo";
}

TEST(FocusEffectLeases, ACompensationRunsOnceAfterSupersessionAndNeverAfterTheOwnerFinished) {
    LeaseWorld superseded;
    ASSERT_TRUE(superseded.runs());
    superseded.makeFocusTransitionCurrent(2);
    EXPECT_FALSE(superseded.runs()) << "the forward lease refuses the old transition";
    EXPECT_TRUE(superseded.compensates(superseded.transition));
    EXPECT_FALSE(superseded.compensates(superseded.transition)) << "the entry is gone";

    LeaseWorld finished;
    ASSERT_TRUE(finished.runs());
    finished.manager->modelFocusTransitions().finishFocusTransition(finished.transition);
    EXPECT_FALSE(finished.compensates(finished.transition));
    EXPECT_TRUE(finished.closure.state().snapshot().availableExplicitCompensationLeaseIDs.empty()) << "the unused lease is withdrawn";
    EXPECT_FALSE(finished.manager->modelFocusTransitions().focusEffectTransactions().hasEntry(finished.transition));
}

TEST(FocusEffectLeases, ANonExplicitRollbackNeedsTheTransitionCurrent) {
    LeaseWorld world(EffectOwner::automatic);
    EXPECT_TRUE(world.compensates(world.transition));
    world.makeFocusTransitionCurrent(2);
    EXPECT_FALSE(world.compensates(world.transition));
}

}  // namespace
}  // namespace corvane
