/*
 * Checks which window a closure gives back its front place when the system's fallback landed in
 * another WorkArea, and how the stack is repaired afterwards. The world records the state as it
 * was before the fallback, puts it in a lease under the fallback's native identity and asks the
 * model on its runtime's queue. Each refusing case alters one recorded or current fact after the
 * recording, so that the two no longer agree on a front to give back. The last test calls the
 * stack repair directly and reads the result from the profile's registry.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/closure/LayoutManagerWindowClosureRestorationModel.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane::testing {
namespace {

// A window closed in WorkArea 1; the system's fallback put "Fallback" of
// WorkArea 2 in front of "Front", which was that WorkArea's front before.
struct CollateralFrontWorld : LayoutWorld {
    CollateralFrontWorld() {
        layout(halves());
        front = open("Mail", "Front");
        fallback = open("Editor", "Fallback");
        // The last argument is a position in the list: 1 makes "Fallback" the focused window of
        // WorkArea 2, the situation after the system's fallback.
        stack(2, {front, fallback}, 1);
    }
    // The state as it stood with "Front" ahead. The middle id of the history belongs to no window
    // of this world, which gives the stack repair an entry to drop between two it has to keep.
    WindowClosureFallbackRestorationState recorded() const {
        return {.workAreaID = 2,
                .frontTrackingID = front->trackingID(),
                .activationHistory = {front->trackingID(), Uuid::fromString("33333333-3333-4333-8333-333333333333").value(), fallback->trackingID()},
                .profileID = profile->nativeSpaceID(),
                .profileRevision = profile->revision(),
                .frontNativeIdentity = front->nativeWindowIdentity()};
    }
    // The lease closes in WorkArea 1 while the state describes WorkArea 2. The state is filed
    // under the fallback's native identity, the same one the model is later asked about.
    WindowClosureLease lease(const WindowClosureFallbackRestorationState& state) const {
        return {.profileID = profile->nativeSpaceID(), .workAreaID = 1, .fallbackRestorationStates = {{*fallback->nativeWindowIdentity(), state}}};
    }
    // Builds the model at the first call and returns that same one afterwards. Its closures
    // capture this, so the world has to stay in place for as long as the model is used.
    LayoutManagerWindowClosureRestorationModel& model() {
        if (!model_) {
            // The coordinator is a plain member of the world, so the shared pointer made from it
            // has an empty owner: it points at the coordinator but never deletes it. The Desktop
            // target is answered as current throughout, which leaves the recorded state to decide
            // the cases.
            model_ = std::make_shared<LayoutManagerWindowClosureRestorationModel>(LayoutManagerWindowClosureRestorationModel::Collaborators{
                .layoutManager = manager,
                .runtime = modelRuntime,
                .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<WindowClosureFocusCoordinator>{}, &closure),
                .operations = operations,
                .management = *managementState,
                .accessibility = windows,
                .closureTargetIsCurrent = [](const DesktopProfile&, const std::optional<VisibleDesktopTargetEvidence>&) { return true; },
                .snapshots = [this] { return manager->layoutApplier().snapshots(); },
                .automaticOwnershipUptime = [this] { return now(); },
                .processes = *platform.processServices,
                .log = log});
        }
        return *model_;
    }
    std::vector<std::shared_ptr<ManagedWindow>> collateral(const WindowClosureFallbackRestorationState& state) {
        const auto closed = lease(state);
        // The model is asked on its runtime's queue, and syncResult hands the answer back to the
        // test thread before the lease goes out of scope.
        return modelRuntime->queue()->syncResult([&] { return model().collateralFrontWindows(fallback->nativeWindowIdentity(), closed); });
    }

    std::shared_ptr<ManagedWindow> front, fallback;
    std::shared_ptr<LayoutManagerWindowClosureRestorationModel> model_;
};

TEST(CollateralFrontWindows, theFallbacksWorkAreaGivesBackItsFormerFrontOnlyWhileEverythingRecordedStillHolds) {
    struct Case {
        const char* name;
        std::function<void(CollateralFrontWorld&, WindowClosureFallbackRestorationState&)> change;
        bool collateral;
    };
    const std::vector<Case> cases{
        {"another WorkArea of the closing Desktop: its former front", [](CollateralFrontWorld&, WindowClosureFallbackRestorationState&) {}, true},
        {"the fallback sits in the closing WorkArea",
         [](CollateralFrontWorld& w, WindowClosureFallbackRestorationState& state) {
             // Window and state move together, so the state still matches where the fallback sits.
             // What rules it out is that WorkArea 1 is also the lease's own.
             w.stack(1, {w.fallback});
             state.workAreaID = 1;
         },
         false},
        {"the recorded front is the fallback itself",
         [](CollateralFrontWorld& w, WindowClosureFallbackRestorationState& state) { state.frontTrackingID = w.fallback->trackingID(); }, false},
        {"the front moved to another WorkArea since", [](CollateralFrontWorld& w, WindowClosureFallbackRestorationState&) { w.stack(1, {w.front}); }, false},
        {"the Desktop changed since the state was recorded",
         [](CollateralFrontWorld& w, WindowClosureFallbackRestorationState&) {
             // The state was recorded before this runs, so it keeps the old sequence. With the
             // incarnation unchanged, a step of one is enough to make it outdated.
             const auto now = w.profile->revision();
             w.profile->setRevision({now.incarnation, now.sequence + 1});
         },
         false},
        {"the state names a Desktop nobody knows",
         [](CollateralFrontWorld&, WindowClosureFallbackRestorationState& state) { state.profileID = "display:any|space-uuid:NOWHERE"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, since the changes alter stacks and revisions that the next
        // case expects untouched.
        CollateralFrontWorld world;
        auto state = world.recorded();
        c.change(world, state);
        const auto found = world.collateral(state);
        // Has to be an assertion that stops the test, because found[0] is read below.
        ASSERT_EQ(found.size(), c.collateral ? 1u : 0u);
        if (c.collateral) {
            EXPECT_EQ(found[0]->trackingID(), world.front->trackingID());
            const auto closed = world.lease(state);
            EXPECT_TRUE(world.model().authorizeCollateralFrontEffect(world.fallback->nativeWindowIdentity(), closed, found))
                << "the authority's own Desktop: no coordinator asked";
        }
    }
}

TEST(CollateralFrontWindows, theStackRepairGivesTheFrontBackAndDropsHistoryOfWindowsGoneFromTheStack) {
    CollateralFrontWorld world;
    const auto state = world.recorded();
    // A static function, so neither a lease nor the model is needed: it works on the fronts, the
    // states and the profile it is given.
    LayoutManagerWindowClosureRestorationModel::restoreWindowClosureCollateralStackState({world.front}, {{*world.fallback->nativeWindowIdentity(), state}},
                                                                                        *world.profile);
    const auto registry = world.profile->runtimeWindowRegistry();
    EXPECT_EQ(registry->focusedTrackingID(2), world.front->trackingID());
    // Recorded were front, the unknown id and fallback. The unknown id is dropped, and the two
    // windows still in the stack keep their recorded order.
    EXPECT_EQ(registry->activationHistory(2), (std::vector<Uuid>{world.front->trackingID(), world.fallback->trackingID()}));
    EXPECT_EQ(registry->windows(2).size(), 2u) << "the stack order stays";
}

}  // namespace
}  // namespace corvane::testing
