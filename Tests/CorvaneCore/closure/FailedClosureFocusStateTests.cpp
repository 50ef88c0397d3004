/*
 * Checks what the model commits about focus when a closure has failed to focus its chosen
 * successor. FailedStateWorld sets up two WorkAreas, and repair gives one window the real focus,
 * then calls commitFailedClosureFocusState on the model queue with a fresh lease and B as
 * successor. The outcome is read from the profile: accepted focus, selected WorkArea, WorkArea 1's
 * restoration state and the revision. Real focus decides it, except that the successor, a withheld
 * fallback or a window outside the WorkAreas is not accepted, and a running explicit operation
 * prevents the commit.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/closure/LayoutManagerWindowClosureRestorationModel.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane::testing {
namespace {

// WorkArea 1 of the Desktop holds A and B, WorkArea 2 holds C; the window
// that closed in WorkArea 1 is gone and B was its chosen successor.
struct FailedStateWorld : LayoutWorld {
    FailedStateWorld() {
        layout(halves());
        a = open("Editor", "A");
        b = open("Editor", "B");
        c = open("Editor", "C");
        outside = open("Chat", "Outside");
        stack(1, {a, b});
        stack(2, {c});
    }
    // Builds the model on first use and keeps it for later calls. The closure and arbitration
    // pointers alias an empty shared_ptr, so they refer to objects of this world without owning
    // them; an owning pointer would try to delete an object it did not allocate. Both are
    // therefore valid only as long as the world.
    LayoutManagerWindowClosureRestorationModel& model() {
        if (!model_) {
            model_ = std::make_shared<LayoutManagerWindowClosureRestorationModel>(LayoutManagerWindowClosureRestorationModel::Collaborators{
                .layoutManager = manager,
                .runtime = modelRuntime,
                .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<WindowClosureFocusCoordinator>{}, &closure),
                .retirement = nullptr,
                .commitArbitration = std::shared_ptr<ModelCommitArbitration>(std::shared_ptr<ModelCommitArbitration>{}, &arbitration),
                .operations = operations,
                .management = *managementState,
                .accessibility = windows,
                .focusExecutor = nullptr,
                .publishers = nullptr,
                .readiness = nullptr,
                .resolver = nullptr,
                .closureTargetIsCurrent = [](const DesktopProfile&, const std::optional<VisibleDesktopTargetEvidence>&) { return true; },
                .snapshots = [this] { return manager->layoutApplier().snapshots(); },
                .automaticOwnershipUptime = [this] { return now(); },
                .processes = *platform.processServices,
                .log = log});
        }
        return *model_;
    }
    // Takes the profile revision, generation and intent revision at the moment of the call, so it
    // must be built after the setup that changes them; a lease made earlier would describe a state
    // already gone.
    WindowClosureLease lease() const {
        return {.transactionID = tracking(77),
                .profileID = profile->nativeSpaceID(),
                .sourceProfileRevision = profile->revision(),
                .workAreaID = 1,
                .operationGeneration = operations.currentGeneration(),
                .knownIntentRevision = closure.knownIntentRevision()};
    }
    std::optional<bool> repair(const std::string& focusedTitle) {
        world().focusWindow(windowNumbers.at(focusedTitle));
        const auto closed = lease();
        return modelRuntime->queue()->syncResult([&] { return model().commitFailedClosureFocusState(closed, b->trackingID()); });
    }
    static Uuid tracking(std::uint8_t n) {
        Uuid::Bytes bytes{};
        bytes[15] = n;
        return makeVersion4Uuid(bytes);
    }

    std::shared_ptr<ManagedWindow> a, b, c, outside;
    std::shared_ptr<LayoutManagerWindowClosureRestorationModel> model_;
};

TEST(FailedClosureFocusState, theWindowThatReallyHasFocusIsAcceptedUnlessItIsTheSuccessorAndTheClosingWorkAreaStaysSelected) {
    struct Case {
        const char* name;
        const char* focused;
        std::optional<std::string> accepted;  // title of the accepted focus, none for a clear
        std::optional<WorkAreaRestorationState> restoration;  // none: left as it was
    };
    // WorkArea 1 becomes verifiedFocused only when the accepted window is one of its own. Focus on
    // C is accepted too, but C is in WorkArea 2, so WorkArea 1 is selected yet selectedUnfocused.
    const Case cases[] = {
        {"nothing of the Desktop is focused: cleared", "Outside", std::nullopt, WorkAreaRestorationState::selectedUnfocused},
        {"the chosen successor is focused: cleared, never accepted", "B", std::nullopt, WorkAreaRestorationState::selectedUnfocused},
        {"another window of the WorkArea: accepted, and its focus is the verified one", "A", "A", WorkAreaRestorationState::verifiedFocused},
        {"a window of another WorkArea: accepted there", "C", "C", WorkAreaRestorationState::selectedUnfocused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailedStateWorld world;
        // Starting from WorkArea 2 makes the return to WorkArea 1 visible; with 1 already selected
        // the check below would pass even if the commit selected nothing.
        world.profile->activeLayer()->setSelectedWorkAreaID(2);
        const auto before = world.profile->revision();
        const auto stateBefore = world.profile->activeLayer()->restorationState(1);
        ASSERT_EQ(world.repair(c.focused), true);
        const auto& layer = *world.profile->activeLayer();
        EXPECT_EQ(layer.selectedWorkAreaID(), 1);
        EXPECT_EQ(layer.restorationState(1), c.restoration.value_or(stateBefore));
        const auto focused = world.profile->focusedWindowTrackingID();
        if (c.accepted) {
            ASSERT_TRUE(focused);
            EXPECT_EQ(*focused, (*c.accepted == "A" ? world.a : world.c)->trackingID());
        } else {
            EXPECT_FALSE(focused);
        }
        // Focus, selection and restoration state must be committed together; separate commits
        // would raise the sequence by more than 1 and let observers see a half-updated profile.
        EXPECT_EQ(world.profile->revision().sequence, before.sequence + 1) << "one published change";
    }
}

TEST(FailedClosureFocusState, aFallbackTheClosureWithheldIsNeverAccepted) {
    FailedStateWorld world;
    // The same focus on A is accepted in the test above, so the suppression of its native identity
    // is what causes the clear.
    world.closure.setAcceptedFocusSuppressions({*world.a->nativeWindowIdentity()});
    ASSERT_EQ(world.repair("A"), true);
    EXPECT_FALSE(world.profile->focusedWindowTrackingID()) << "cleared";
    EXPECT_EQ(world.profile->activeLayer()->restorationState(1), WorkAreaRestorationState::selectedUnfocused);
}

TEST(FailedClosureFocusState, anEmptiedWorkAreaIsMarkedEmptyAndAnExplicitOperationLeavesTheModelAlone) {
    FailedStateWorld emptied;
    // Without windows there is nothing to focus, so empty takes precedence over selectedUnfocused.
    emptied.stack(1, {});
    ASSERT_EQ(emptied.repair("Outside"), true);
    EXPECT_EQ(emptied.profile->activeLayer()->restorationState(1), WorkAreaRestorationState::empty);

    FailedStateWorld busy;
    const auto before = busy.profile->revision();
    const auto token = busy.operations.beginExplicitOperation();
    // The lease is built after the operation has begun, so it is not out of date; the refusal
    // comes from the operation still being open.
    const auto closed = busy.lease();
    busy.world().focusWindow(busy.windowNumbers.at("A"));
    EXPECT_EQ(busy.modelRuntime->queue()->syncResult([&] { return busy.model().commitFailedClosureFocusState(closed, busy.b->trackingID()); }), false);
    EXPECT_EQ(busy.profile->revision(), before) << "nothing was committed";
    busy.operations.endExplicitOperation(*token);
}

}  // namespace
}  // namespace corvane::testing
