/*
 * Checks how a focus visual intent, such as a WorkArea's light bar or a chip in a stack, travels
 * from the publisher to the overlay, and under which authorization. `publish` sends a target under
 * the fixture's transition, and the handler installed on the controller appends what arrives to
 * `delivered`. The tests compare that record and the published trace with the state of the layout
 * world. A lease filed for the same transition changes the authorization from the active Desktop's
 * to one for the visible WorkArea; without such a lease the active Desktop's is used.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/presentation/FocusVisualIntentPublisher.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "Support/layers/RecordingParkedFrontRestoration.hpp"
#include "VisibleTargetWorld.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/DesktopPresentationCurrency.hpp"

namespace corvane {
namespace {

// A Desktop of two halves, "Draft" in WorkArea 2, a running transition and
// an intent handler that records what reaches the overlay.
struct FocusVisualIntentTest : ::testing::Test {
    // All members exist before this body runs, including those declared further down, so
    // `controller`, `transition` and `delivered` can be used here.
    FocusVisualIntentTest() {
        world.layout(testing::halves());
        draft = world.open("Editor", "Draft");
        world.stack(2, {draft});
        // As the model publishes a change, for the checks off its queue.
        world.profile->publishSuccessfulMutation();
        // The application argument is ignored, so `delivered` tells what was handed over, not what
        // was drawn.
        controller->setFocusVisualIntentHandler(
            [this](const FocusVisualIntent& intent, const DesktopPresentationAuthorization& authorization, const FocusVisualIntentApplication&) {
                delivered.push_back({intent, authorization});
            });
        transition = world.makeFocusTransitionCurrent(4);
    }
    // Sends every target under the fixture's own transition. A test that wants a foreign owner
    // therefore files a lease under another ID and leaves this call unchanged.
    bool publish(const FocusVisualIntentTarget& target) { return publisher.publishFocusVisualIntent(target, *world.profile, transition); }
    // The transition holds an explicit lease on this Desktop.
    void holdExplicitLease(FocusTransitionID owner) {
        // The lease covers one Desktop. A failed assertion leaves just this helper, not the test
        // that called it; the intent would then go out under the active Desktop's scope, which the
        // scope check in the lease test catches.
        auto lease = world.manager->captureExplicitUndoTransactionLease({{world.profile->nativeSpaceID(), world.profile}});
        ASSERT_TRUE(lease.has_value());
        leases->set(owner, *lease);
    }

    // Keeps intent and authorization side by side, so a test can check that both belong to the
    // same delivery.
    struct Delivered {
        FocusVisualIntent intent;
        DesktopPresentationAuthorization authorization;
    };

    testing::LayoutWorld world;
    std::shared_ptr<ManagedWindow> draft;
    testing::RecordingParkedFrontRestoration parked;
    // Members are initialised in declaration order, so `world` and `parked` have to stay above
    // this one, and `snapshots`, `controller` and `targets` above `publisher`.
    WorkspacePresentationSnapshots snapshots{{world.applier(), world.closure, parked, [](const Uuid&) { return false; }}};
    std::shared_ptr<WorkspacePresentationController> controller = std::make_shared<WorkspacePresentationController>();
    std::shared_ptr<ExplicitVisibleProfileFocusTransactionStore> leases = std::make_shared<ExplicitVisibleProfileFocusTransactionStore>();
    // Shares the `leases` store with the tests: a lease set or removed there is seen by the next
    // publish without rebuilding anything. Whether a lease is still current is asked of the layout
    // manager at the time of the call.
    std::shared_ptr<VisiblePresentationTargets> targets = std::make_shared<VisiblePresentationTargets>(VisiblePresentationTargets::Collaborators{
        .targets = testing::visibleTargetCurrency(world),
        .explicitVisibleProfileFocusTransactions = leases,
        .explicitUndoCaptureLeaseIsCurrent = [this](const ExplicitUndoTransactionLease& lease) { return world.manager->explicitUndoCaptureLeaseIsCurrent(lease); },
    });
    FocusVisualIntentPublisher publisher{{
        .transitions = world.focusTransitions.coordinator(),
        .targets = targets,
        .snapshots = snapshots,
        .controller = controller,
        .activeDesktopPresentationAuthorization = [this] { return world.manager->presentationCurrency().activeDesktopPresentationAuthorization(); },
        .isCurrent = [this](const DesktopPresentationAuthorization& authorization) { return world.manager->isCurrent(authorization); },
        .isCurrentFocusVisualIntentDelivery =
            [this](const DesktopPresentationAuthorization& authorization) { return world.manager->presentationCurrency().isCurrentFocusVisualIntentDelivery(authorization); },
        .rows = [this] { return world.applier().snapshots(); },
        .authorityIDs = std::make_shared<SeededUuidGenerator>(21),
        .log = world.log,
    }};
    FocusTransitionID transition{};
    std::vector<Delivered> delivered;
};

TEST_F(FocusVisualIntentTest, ALightBarIntentReachesTheOverlayWithItsWorkAreaSelectedAndIsTraced) {
    // No lease is filed here, so this is the path that falls back to the active Desktop.
    ASSERT_TRUE(publish({FocusVisualIntentTarget::WorkAreaLightBar{2}}));
    ASSERT_EQ(delivered.size(), 1U);
    const auto& intent = delivered[0].intent;
    EXPECT_EQ(intent.profileID, world.profile->nativeSpaceID());
    EXPECT_EQ(intent.workspace.selectedWorkAreaID, 2);
    EXPECT_EQ(intent.authority, *world.focusTransitions.coordinator().presentationAuthority(transition));
    EXPECT_TRUE(delivered[0].authorization.scope.as<DesktopPresentationScope::ActiveDesktop>()) << "no lease: the active Desktop's authorization";
    const auto traces = world.traces("workspace.focus-visual-intent.published");
    ASSERT_EQ(traces.size(), 1U);
    EXPECT_NE(traces[0].find("target=\"workAreaLightBar(workAreaID: 2)\""), std::string::npos) << traces[0];
    EXPECT_NE(traces[0].find("profileID=\"" + world.profile->nativeSpaceID() + "\""), std::string::npos) << traces[0];
}

TEST_F(FocusVisualIntentTest, RefusesSilentlyWhatItCannotShowOrNoLongerOwns) {
    // Stacked in WorkArea 1, so the chip case, which asks for this window in WorkArea 2, names an
    // existing window in an existing WorkArea that do not belong together.
    const auto other = world.open("Editor", "Other");
    world.stack(1, {other});
    struct Case {
        const char* name;
        FocusVisualIntentTarget target;
        std::function<void()> before;
    };
    // The cases share one fixture and run in this order. Ending the transition cannot be undone
    // here, so it has to stay last; placed earlier, it would make the cases after it pass for the
    // wrong reason.
    const std::vector<Case> cases{
        {"a WorkArea the layer does not have", {FocusVisualIntentTarget::WorkAreaLightBar{9}}, [] {}},
        {"a chip of a window in another WorkArea", {FocusVisualIntentTarget::StackHUD{2, other->trackingID()}}, [] {}},
        {"after the transition ended", {FocusVisualIntentTarget::WorkAreaLightBar{2}}, [this] { world.endCurrentFocusTransition(); }},
    };
    for (const auto& c : cases) {
        c.before();
        EXPECT_FALSE(publish(c.target)) << c.name;
    }
    // Checked once after the loop, which covers all three cases: a refusal neither reaches the
    // handler nor leaves a trace.
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(world.traces("workspace.focus-visual-intent.published").empty());
}

TEST_F(FocusVisualIntentTest, TheTransitionsOwnVisibleTargetAuthorizesTheIntentAndAnotherTransitionsDoesNot) {
    holdExplicitLease(transition);
    ASSERT_TRUE(publish({FocusVisualIntentTarget::StackHUD{2, draft->trackingID()}}));
    ASSERT_EQ(delivered.size(), 1U);
    const auto* scope = delivered[0].authorization.scope.as<DesktopPresentationScope::VisibleWorkAreaIntent>();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->authority.workAreaID, 2);
    EXPECT_EQ(scope->authority.transition.id, transition);
    EXPECT_EQ(scope->authority.profileRevision, world.profile->revision());
    ASSERT_TRUE(delivered[0].authorization.supersessionAuthority);
    EXPECT_TRUE(delivered[0].authorization.supersessionAuthority->authorizationIsCurrent());

    leases->remove(transition);
    // The lease is now filed under transition 3 while `publish` still asks for transition 4, so
    // the lookup finds nothing for its own ID.
    holdExplicitLease(FocusTransitionID{3});
    ASSERT_TRUE(publish({FocusVisualIntentTarget::WorkAreaLightBar{1}}));
    ASSERT_EQ(delivered.size(), 2U);
    EXPECT_TRUE(delivered[1].authorization.scope.as<DesktopPresentationScope::ActiveDesktop>()) << "another transaction's lease is not ours";
}

}  // namespace
}  // namespace corvane
