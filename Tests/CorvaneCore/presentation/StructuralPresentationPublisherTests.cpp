#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/presentation/FocusPresentationApplicationGate.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/presentation/StructuralPresentationPublisher.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "Support/layers/RecordingParkedFrontRestoration.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane {
namespace {

struct StructuralPresentationTest : ::testing::Test {
    StructuralPresentationTest() {
        world.layout(testing::halves());
        world.profile->setSelectedWorkAreaID(2);
        // The Desktop was initialised without a focused window: its accepted
        // focus is clear at its revision.
        closure->state().withLock([&](WindowClosureFocusCoordinator::State& state) {
            state.acceptedFocusClearBaselinesByProfileID[world.profile->nativeSpaceID()] = {world.profile->nativeSpaceID(), world.profile->revision()};
        });
        controller->setStructuralHandler([this](const WorkspaceOverlayContent& content, std::uint64_t transactionID,
                                                const DesktopPresentationAuthorization&, const FocusStructuralPresentationAuthorization& structural) {
            published.push_back({content, transactionID, structural});
        });
    }
    DesktopPresentationAuthorization authorizationFor(const std::string& nativeSpaceID) const {
        return {nativeSpaceID, {}, DesktopPresentationScope::ActiveDesktop{}, nullptr};
    }

    struct Published {
        WorkspaceOverlayContent content;
        std::uint64_t transactionID;
        FocusStructuralPresentationAuthorization structural;
    };

    testing::LayoutWorld world;
    std::shared_ptr<FakeWindowClosureFocusCoordinator> closure = std::make_shared<FakeWindowClosureFocusCoordinator>(
        world.runtime, world.gate, std::make_shared<FocusPresentationApplicationGate>(world.runtime, world.log), std::make_shared<SeededUuidGenerator>(3));
    testing::RecordingParkedFrontRestoration parked;
    WorkspacePresentationSnapshots snapshots{{world.applier(), *closure, parked, [](const Uuid&) { return false; }}};
    std::shared_ptr<WorkspacePresentationController> controller = std::make_shared<WorkspacePresentationController>();
    std::optional<DesktopPresentationAuthorization> active = authorizationFor(world.profile->nativeSpaceID());
    StructuralPresentationPublisher publisher{{world.operations, closure, snapshots, controller, [this] { return active; },
                                               [this] { return world.profile; }, [this] { return world.applier().snapshots(); }}};
    std::vector<Published> published;
};

TEST_F(StructuralPresentationTest, PublishesTheActiveDesktopsStructureWithItsSelectedWorkArea) {
    publisher.publishStructuralPresentation(*world.profile, world.applier().snapshots(), FocusTransitionID{7});
    ASSERT_EQ(published.size(), 1U);
    EXPECT_EQ(published[0].transactionID, 7U);
    EXPECT_EQ(published[0].content.selectedWorkAreaID, 2);
    EXPECT_EQ(published[0].content.workAreas.size(), 2U);
    EXPECT_EQ(published[0].structural.baseline.profileID, world.profile->nativeSpaceID());
    EXPECT_EQ(published[0].structural.baseline.profileRevision, world.profile->revision());
    EXPECT_TRUE(published[0].structural.applyOnMain([] {}));
}

TEST_F(StructuralPresentationTest, PublishesNothingForAnotherDesktopOrWhileATerminalReconciliationRuns) {
    active = authorizationFor("another-desktop");
    publisher.publishStructuralPresentation(*world.profile, world.applier().snapshots(), FocusTransitionID{1});
    active.reset();
    publisher.publishStructuralPresentation(*world.profile, world.applier().snapshots(), FocusTransitionID{2});
    active = authorizationFor(world.profile->nativeSpaceID());
    // A terminal reconciliation of any Desktop holds every structure back.
    closure->state().withLock([](WindowClosureFocusCoordinator::State& state) {
        state.terminalReconciliationsByID[testing::trackingIDNumber(905)] = WindowClosureTerminalReconciliationRecord{};
    });
    publisher.publishStructuralPresentation(*world.profile, world.applier().snapshots(), FocusTransitionID{3});
    EXPECT_TRUE(published.empty());
}

TEST_F(StructuralPresentationTest, ARedrawIsNotAppliedOnceAnOperationOrTheAcceptedFocusMovedOn) {
    struct Case {
        std::string name;
        std::function<void(StructuralPresentationTest&)> change;
    };
    const std::vector<Case> cases{
        {"an explicit operation began", [](auto& t) { t.world.operations.beginExplicitOperation(); }},
        {"a known intent arrived", [](auto& t) { t.closure->invalidateForKnownIntent(std::nullopt); }},
        {"a window became the accepted focus",
         [](auto& t) {
             t.closure->state().withLock([&](WindowClosureFocusCoordinator::State& state) {
                 state.focusBaseline = WindowClosureFocusBaselineSnapshot{
                     t.world.profile->nativeSpaceID(), t.world.profile->revision(), std::nullopt, NativeWindowIdentity{{1, {}}, 5}, 1};
             });
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto structural = publisher.structuralPresentationAuthorization(*world.profile);
        ASSERT_TRUE(structural.has_value());
        testCase.change(*this);
        bool drawn = false;
        EXPECT_FALSE(structural->applyOnMain([&] { drawn = true; }));
        EXPECT_FALSE(drawn);
    }
}

TEST_F(StructuralPresentationTest, TheActiveDesktopsOverlayWaitsForItsProfileToBeInitialised) {
    world.profile->setInitialized(false);
    EXPECT_FALSE(publisher.activeAuthorizedWorkspaceOverlayPresentation().has_value());
    world.profile->setInitialized(true);
    const auto presentation = publisher.activeAuthorizedWorkspaceOverlayPresentation();
    ASSERT_TRUE(presentation.has_value());
    EXPECT_EQ(presentation->content.selectedWorkAreaID, 2);
    EXPECT_EQ(presentation->authorization, *active);
    active = authorizationFor("another-desktop");
    EXPECT_FALSE(publisher.activeAuthorizedWorkspaceOverlayPresentation().has_value());
}

}  // namespace
}  // namespace corvane
