#include <gtest/gtest.h>

#include <string>

#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "PlannedUpdateWorld.hpp"

namespace corvane::testing {
namespace {

using M = AutomaticMutation;

// The planned update over a model runtime that has the retirement judge
// and the canonical registry: "Gone" is tracked in WorkArea 1 and closed
// by its application, its destruction noted; "Kept" stays in WorkArea 2.
struct PlannedRetirementWorld : PlannedUpdateWorld {
    PlannedRetirementWorld() {
        retiring->setEnrollmentServices({.windowSpaceMembershipProvider = membership,
                                         .placementMemory = placementMemory,
                                         .layers = layers,
                                         .restartRestore = restartRestore,
                                         .focusLocation = focusLocation,
                                         .requestLifecycleRefresh = [this] { ++lifecycleRefreshes; },
                                         .uuids = intentUuids});
        retiring->setRestrictedCandidateServices({capturing, publisher, transfer});
        updating = retiring;
        updatingRuntime = retirementRuntime;
        gone = stackedWindow("Gone", 1, 0);
        kept = stackedWindow("Kept", 2, 0);
        goneIdentity = *gone->nativeWindowIdentity();
    }

    void close() {
        world().closeWindow(windowNumbers.at("Gone"));
        judge->recordAXDestruction(goneIdentity, "windowDestroyed", now(), std::nullopt, WindowDestructionEvidence::accessibilityNotification);
    }
    bool tracks(const std::shared_ptr<ManagedWindow>& window) const {
        return std::ranges::any_of(profile->allWindows(), [&](const auto& held) { return held->trackingID() == window->trackingID(); });
    }
    std::size_t retirementsProposed() const { return proposedCount<M::RetireTracked>() + proposedCount<M::Retire>(); }

    std::shared_ptr<CanonicalWindowRegistry> registry = std::make_shared<CanonicalWindowRegistry>();
    std::shared_ptr<WindowRetirementCoordinator> judge = std::make_shared<WindowRetirementCoordinator>(
        runtime, log, WindowRetirementCoordinator::Parameters{}, [this] { return runtime.uptime(); }, std::make_shared<SeededUuidGenerator>(23));
    std::shared_ptr<WorkspaceModelRuntime> retirementRuntime = std::make_shared<WorkspaceModelRuntime>(runtime, [this] {
        auto components = modelRuntime->components();
        components.canonicalWindowRegistry = registry;
        components.windowRetirementCoordinator = judge;
        return components;
    }());
    std::shared_ptr<LayoutManager> retiring = std::make_shared<LayoutManager>(managerCollaborators(retirementRuntime));
    std::shared_ptr<ManagedWindow> gone;
    std::shared_ptr<ManagedWindow> kept;
    NativeWindowIdentity goneIdentity;
};

// Two updates a fifth of a second apart corroborate the destruction; the
// second retires the window, and a repair it would have made waits for the
// next update, since a retirement travels alone.
TEST(PlannedUpdateRetirement, ACorroboratedDestructionRetiresTheWindowInATransactionOfItsOwn) {
    PlannedRetirementWorld world;
    world.close();
    world.update();
    ASSERT_TRUE(world.tracks(world.gone)) << "one sample proves nothing yet";
    // Kept reads 3 points off its WorkArea (the window list, which the
    // corroboration compares, stays as it was).
    const Rect keptTarget = world.target(2);
    const Rect drifted(keptTarget.minX() + 3, keptTarget.minY(), keptTarget.width(), keptTarget.height());
    world.capturing->adjust = [&](AutomaticWorkspaceCapture& capture) {
        for (const auto& visible : capture.visibleWindows) {
            if (visible->element() == world.kept->element()) capture.axFramesByTrackingID[visible->trackingID()] = drifted;
        }
        capture.axFramesByTrackingID[world.kept->trackingID()] = drifted;
    };

    world.update();

    EXPECT_EQ(world.retirementsProposed(), 1u) << ::testing::PrintToString(world.traces("window.retirement.withheld"));
    EXPECT_EQ(world.proposed().size(), 1u) << "only the retirement is proposed";
    EXPECT_FALSE(world.tracks(world.gone));
    EXPECT_FALSE(world.traces("window.retirement.authorized").empty());

    EXPECT_EQ(world.update(), "Repaired frame drift for 1 window(s) on Desktop " + std::to_string(world.profile->id()) + ".") << "the next update repairs";
}

// Closure work reserved the window's destruction: every update withholds
// the retirement with that reason, and the window stays in the model.
TEST(PlannedUpdateRetirement, AReservedDestructionIsWithheldOnEveryUpdate) {
    PlannedRetirementWorld world;
    world.close();
    world.closure.reserveDestruction(world.goneIdentity, false, world.now(), world.operations.currentGeneration(), std::nullopt, {}, {});

    for (int update = 0; update < 3; ++update) world.update();

    EXPECT_TRUE(world.tracks(world.gone));
    const auto withheld = world.traces("window.retirement.withheld");
    const auto reserved = std::ranges::count_if(withheld, [](const std::string& line) { return line.find("closure-preflight-reserved") != std::string::npos; });
    EXPECT_EQ(reserved, 2) << "once per update with an authorisation: " << ::testing::PrintToString(withheld);
    EXPECT_EQ(world.retirementsProposed(), 0u);
}

}  // namespace
}  // namespace corvane::testing
