/*
 * Checks the overlay shown when the logical focus rests on a WorkArea without a window. The world
 * files a logical focus that matches the present generations, and the structural publisher hands
 * its result to a controller whose handler records it in `published`. One test follows that path
 * to the end and checks the content and its authorization. The other breaks one condition at a
 * time in a fresh world and expects neither a presentation nor a delivery.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/presentation/FocusPresentationApplicationGate.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/presentation/LogicalWorkAreaOverlayPresentations.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "Support/layers/RecordingParkedFrontRestoration.hpp"
#include "VisibleTargetWorld.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"

namespace corvane {
namespace {

// The logical focus on empty WorkArea 2 of the shown, managed Desktop.
struct LogicalOverlayWorld {
    // The order matters: the layout and the target currency are set up first, so that the
    // generations and the profile revision recorded below describe the finished world.
    LogicalOverlayWorld() {
        world.layout(testing::halves());
        // The returned currency is not needed; the call is made for what it sets up in the world.
        static_cast<void>(testing::visibleTargetCurrency(world));
        // Carries the generations as they are now. The overlay depends on them still matching
        // later, which one of the refusal cases uses by advancing the counter.
        world.logicalFocus->set(LogicalWorkAreaFocus{.nativeSpaceID = world.profile->nativeSpaceID(),
                                                     .displayIdentifier = world.displayIdentifier,
                                                     .workAreaID = 2,
                                                     .spaceGeneration = world.desktopShortcutAuthority->generation(),
                                                     .geometryGeneration = world.geometryGate.systemLayoutGeneration()});
        // The baseline is filed under the Desktop's ID and holds the profile revision in force at
        // this point, after the layout was applied.
        closure->state().withLock([&](WindowClosureFocusCoordinator::State& state) {
            state.acceptedFocusClearBaselinesByProfileID[world.profile->nativeSpaceID()] = {world.profile->nativeSpaceID(), world.profile->revision()};
        });
        // The transition's number arrives here as the transaction ID: publishing for transition 6
        // records 6.
        controller->setStructuralHandler([this](const WorkspaceOverlayContent& content, std::uint64_t transactionID,
                                                const DesktopPresentationAuthorization& authorization, const FocusStructuralPresentationAuthorization&) {
            published.push_back({content, transactionID, authorization});
        });
    }

    struct Published {
        WorkspaceOverlayContent content;
        std::uint64_t transactionID;
        DesktopPresentationAuthorization authorization;
    };

    testing::LayoutWorld world;
    // A coordinator of this world's own, separate from `world.closure`. `snapshots` and
    // `structural` both use this one, so the baseline filed in the constructor is the one they
    // see.
    std::shared_ptr<FakeWindowClosureFocusCoordinator> closure = std::make_shared<FakeWindowClosureFocusCoordinator>(
        world.runtime, world.gate, std::make_shared<FocusPresentationApplicationGate>(world.runtime, world.log), std::make_shared<SeededUuidGenerator>(3));
    testing::RecordingParkedFrontRestoration parked;
    WorkspacePresentationSnapshots snapshots{{world.applier(), *closure, parked, [](const Uuid&) { return false; }}};
    std::shared_ptr<WorkspacePresentationController> controller = std::make_shared<WorkspacePresentationController>();
    // Neither of the two optional sources supplies anything here, so what is published comes from
    // the logical focus.
    StructuralPresentationPublisher structural{{world.operations, closure, snapshots, controller, [] { return std::nullopt; },
                                                [] { return nullptr; }, [this] { return world.applier().snapshots(); }}};
    // Counts how often an authorization is checked. Since that check agrees every time, a refusal
    // in these tests has to come from another condition.
    int validations = 0;
    // Has to stay below `snapshots`, `structural` and `controller`, which its initialiser uses.
    // The profile lookup answers for a single Desktop and gives null for other IDs.
    LogicalWorkAreaOverlayPresentations presentations{{
        .logicalWorkAreaFocus = world.logicalFocus,
        .desktopShortcutAuthority = world.desktopShortcutAuthority,
        .geometryGate = world.geometryGate,
        .profile = [this](const std::string& nativeSpaceID) { return nativeSpaceID == world.profile->nativeSpaceID() ? world.profile : nullptr; },
        .displayGeometry = world.modelRuntime->components().displayGeometryProvider,
        .managementStore = world.managementStore,
        .spaces = world.spaces,
        .snapshots = snapshots,
        .structural = structural,
        .controller = controller,
        .rows = [this] { return world.applier().snapshots(); },
        .isCurrent =
            [this](const DesktopPresentationAuthorization&) {
                ++validations;
                return true;
            },
        .authorityIDs = std::make_shared<SeededUuidGenerator>(4),
    }};
    std::vector<Published> published;
};

// The world is a separate base so that the refusal test can build one per case without the
// fixture.
struct LogicalOverlayTest : ::testing::Test, LogicalOverlayWorld {};

TEST_F(LogicalOverlayTest, PublishesTheLogicalWorkAreaSelectedUnderItsBoundAuthorization) {
    // Transition 6 was never made current in this world; the number is just carried through to the
    // handler.
    presentations.publishLogicalWorkAreaStructuralPresentation(FocusTransitionID{6});
    ASSERT_EQ(published.size(), 1U);
    EXPECT_EQ(published[0].transactionID, 6U);
    EXPECT_EQ(published[0].content.selectedWorkAreaID, 2);
    const auto& authorization = published[0].authorization;
    EXPECT_EQ(authorization.nativeSpaceID, world.profile->nativeSpaceID());
    const auto* scope = authorization.scope.as<DesktopPresentationScope::VisibleLogicalWorkArea>();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->focus, *world.logicalFocus->focus());
    ASSERT_TRUE(authorization.supersessionAuthority);
    EXPECT_TRUE(authorization.supersessionAuthority->authorizationIsCurrent());
    // One check in total, counting both the publication and the question to the supersession
    // authority above.
    EXPECT_EQ(validations, 1);
}

TEST(LogicalOverlay, NothingIsPresentedOnceTheFocusOrItsDesktopNoLongerHolds) {
    struct Case {
        const char* name;
        std::function<void(LogicalOverlayWorld&)> change;
    };
    // Each change touches one condition and leaves the stored focus as it was, apart from the
    // first, which clears it. The single-WorkArea layout, for example, has WorkArea 1 alone, while
    // the focus still names WorkArea 2.
    const std::vector<Case> cases{
        {"no logical focus", [](LogicalOverlayWorld& w) { w.world.logicalFocus->clear(); }},
        {"the WorkArea vanished from the layer", [](LogicalOverlayWorld& w) { w.world.layout(testing::configuration(1, {{1, 0, 0, 1, 1}}, "one")); }},
        {"the Desktop is unmanaged",
         [](LogicalOverlayWorld& w) { w.world.managementStore->setMode(DesktopManagementMode::unmanaged, w.world.profile->nativeSpaceID()); }},
        {"the Desktop waits to resume",
         [](LogicalOverlayWorld& w) { w.world.managementStore->markPendingReconciliation(w.world.profile->nativeSpaceID()); }},
        {"the Space generation advanced", [](LogicalOverlayWorld& w) { w.world.desktopShortcutAuthority->currentGeneration += 1; }},
        {"the Desktop is not shown", [](LogicalOverlayWorld& w) { w.world.spaces->setSnapshot({}); }},
    };
    for (const auto& c : cases) {
        // Built anew for each case, since the changes are not undone.
        LogicalOverlayWorld w;
        c.change(w);
        EXPECT_FALSE(w.presentations.logicalWorkAreaOverlayPresentation()) << c.name;
        // Asks the publishing path too, so that a case cannot be refused by the query and still
        // reach the overlay.
        w.presentations.publishLogicalWorkAreaStructuralPresentation(FocusTransitionID{1});
        EXPECT_TRUE(w.published.empty()) << c.name;
    }
}

}  // namespace
}  // namespace corvane
