/*
 * Drives initializeProfileIfNeeded, which gives a Desktop its first model, against a scripted
 * world of windows, Spaces and saved places, and checks what the profile holds afterwards. A test
 * arranges the world first, runs the initializer through a shared helper, then looks windows up by
 * title in the profile's layers. The outcomes to tell apart are a count of windows taken in,
 * nullopt when there was nothing to do, and a DesktopProfileError, after which the profile must
 * still be without a model. The fakes in the world also record what was asked of them, so several
 * tests check the work done as well as the result.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "EnrollmentLayoutWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceCoordinator.hpp"
#include "Support/layers/FakeDesktopLayerEnrollmentOperations.hpp"
#include "Support/restore/FakeRestartRestore.hpp"
#include "Support/retirement/FakeWindowPlacementMemory.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"

namespace corvane::testing {
namespace {

using Placement = WindowPlacement;

// The model's placement of the window with that title, from any layer.
std::optional<WindowPlacement> placementOf(const DesktopProfile& profile, const std::string& title) {
    // Layers are searched in order and the first match wins, so a test needs distinct titles. A
    // nullopt means that no layer tracks the window, which is not the same as a tracked window
    // whose placement is unassigned. The at() throws if a tracked window has no placement, so the
    // lookup also holds a registry to having one.
    for (const auto& layer : profile.layers()) {
        const auto registry = layer->runtimeWindowRegistry();
        for (const auto& [id, window] : registry->windowsByID()) {
            if (window->title() == title) return registry->placementsByID().at(id);
        }
    }
    return std::nullopt;
}

// The transition, lease and revision arguments stay empty, so these calls have no earlier claim
// that could be stale. The result counts the windows taken into the model, or is nullopt when the
// call returned without building one.
std::optional<int> initializeAutomatically(EnrollmentLayoutWorld& world, bool publishModel = true,
                                           const std::function<void()>& beforeCommit = {}) {
    return world.manager->enrollment().initializeProfileIfNeeded(world.profile, std::nullopt, beforeCommit, publishModel, std::nullopt, std::nullopt,
                                                    std::nullopt);
}

TEST(FirstDesktopModel, NothingIsDoneWithoutBootstrapOrWithAModelButAStaleTransactionThrowsFirst) {
    AppConfiguration configuration;
    configuration.startupBootstrapEnabled = false;
    EnrollmentLayoutWorld world(configuration);
    world.open("Mail", "Inbox");
    // Later counts are compared with this one rather than with zero, so snapshots read while the
    // world was set up do not matter.
    const int snapshots = world.spaces->snapshotCount();

    EXPECT_EQ(initializeAutomatically(world), std::nullopt);
    EXPECT_EQ(world.spaces->snapshotCount(), snapshots) << "nothing is observed";
    EXPECT_FALSE(world.profile->isInitialized());
    // Transition 99 was never begun in this world. With bootstrap off the call above returned
    // nullopt, so a throw here shows that the transition is checked before that early return.
    EXPECT_EQ(desktopProfileErrorCode([&] {
                  world.manager->enrollment().initializeProfileIfNeeded(world.profile, FocusTransitionID{99}, {}, true, std::nullopt, std::nullopt, std::nullopt);
              }),
              DesktopProfileError::Code::focusTransitionSuperseded);

    // The second way to return early: bootstrap keeps its default setting, but the profile already
    // counts as initialized, although the flag was set by hand and no window was enrolled.
    EnrollmentLayoutWorld initialized;
    initialized.profile->setInitialized(true);
    EXPECT_EQ(initializeAutomatically(initialized), std::nullopt);
}

TEST(FirstDesktopModel, AnAutomaticLeaseWithoutItsRevisionThrowsBeforeAnyWork) {
    EnrollmentLayoutWorld world;
    world.open("Mail", "Inbox");
    const int snapshots = world.spaces->snapshotCount();

    // The lease is given while the last argument, its revision, is left empty. The pair is refused
    // as superseded before a Space snapshot is read, which the unchanged count below proves.
    EXPECT_EQ(desktopProfileErrorCode([&] {
                  world.manager->enrollment().initializeProfileIfNeeded(world.profile, std::nullopt, {}, true, std::nullopt,
                                                           world.operations.automaticOperationLease(), std::nullopt);
              }),
              DesktopProfileError::Code::focusTransitionSuperseded);
    EXPECT_EQ(world.spaces->snapshotCount(), snapshots);
    EXPECT_TRUE(world.profile->allWindows().empty());
}

TEST(FirstDesktopModel, ASpaceSwitchBetweenTheSamplesRestoresTheDesktop) {
    EnrollmentLayoutWorld world;
    world.layout(halves());
    world.open("Mail", "Inbox");
    const auto revision = world.profile->revision();
    auto elsewhere = world.spaces->spaceSnapshot();
    elsewhere.selectedSpace = nativeSpace(2, "SPACE-2", world.displayIdentifier);
    // One more snapshot still answers with this Desktop's Space and the ones after it with Space
    // 2, so the two samples of a single run disagree. The count is read after the spaceSnapshot()
    // call above, so that call cannot shift the moment of the switch.
    world.spaces->switchAfter(world.spaces->snapshotCount() + 1, elsewhere);

    EXPECT_EQ(desktopProfileErrorCode([&] { initializeAutomatically(world); }), DesktopProfileError::Code::activeSpaceChangedDuringObservation);
    EXPECT_FALSE(world.profile->isInitialized());
    EXPECT_TRUE(world.profile->allWindows().empty());
    // The whole revision is compared, not just its sequence: a failed run must leave nothing that
    // a reader of the revision would take for a change.
    EXPECT_EQ(world.profile->revision(), revision);
}

TEST(FirstDesktopModel, AnExplicitOperationBeginningBeforeThePublishLeavesTheDesktopWithoutModel) {
    EnrollmentLayoutWorld world;
    world.layout(halves());
    world.open("Mail", "Inbox");
    bool began = false;

    EXPECT_EQ(desktopProfileErrorCode([&] {
                  initializeAutomatically(world, true, [&] {
                      // The hook runs after the windows were observed but before the model is
                      // committed. The flag keeps a second call of the hook from beginning another
                      // operation once one has begun; the commit must then notice that the
                      // operation overtook it and drop the model.
                      if (!began) began = world.operations.beginExplicitOperation().has_value();
                  });
              }),
              DesktopProfileError::Code::focusTransitionSuperseded);
    EXPECT_FALSE(world.profile->isInitialized());
    EXPECT_TRUE(world.profile->allWindows().empty());
}

// One row of the destination table: a layout, where the window sits, the work area remembered for
// it, if there is one, and the placement it should get.
struct DestinationCase {
    std::string name;
    DesktopWorkAreaConfiguration layout;
    Rect frame;
    std::optional<std::int64_t> savedWorkArea;
    WindowPlacement expected;
};

class FirstModelDestination : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(FirstModelDestination, EveryManageableWindowIsPlacedOrTrackedUnassigned) {
    const auto& c = GetParam();
    EnrollmentLayoutWorld world;
    world.layout(c.layout);
    world.open("Mail", "Inbox", c.frame);
    // Saved places are keyed by window number, which exists only once the window has been opened,
    // so this has to follow open().
    if (c.savedWorkArea) world.placementMemory->savedWorkAreas[world.windowNumbers.at("Inbox")] = *c.savedWorkArea;
    const auto revision = world.profile->revision();

    EXPECT_EQ(initializeAutomatically(world), 1);

    EXPECT_TRUE(world.profile->isInitialized());
    // The table is written without a world at hand, so its assigned placements cannot name the
    // profile they belong to. The real ID is filled into a copy here; an unassigned placement has
    // no such field and is compared as it stands.
    auto expected = c.expected;
    if (auto* assigned = std::get_if<WindowPlacement::Assigned>(&expected.value)) assigned->profileID = world.profile->nativeSpaceID();
    EXPECT_EQ(placementOf(*world.profile, "Inbox"), expected);
    // Exactly one step: a model published window by window would advance the sequence further and
    // show readers half-built states.
    EXPECT_EQ(world.profile->revision().sequence, revision.sequence + 1) << "the model is published once";
}

// Two areas in opposite corners, each a fifth of the display wide and high. On a display 1440
// points wide they end at 288 and begin again at 1152, so a window spanning 600 to 800 touches
// neither.
const DesktopWorkAreaConfiguration kCorners = configuration(1, {{1, 0, 0, 0.2, 0.2}, {2, 0.8, 0.8, 0.2, 0.2}});

// The first two cases share a frame: at x 800 it falls to work area 2, but a saved place of 1
// outranks where it sits. The last two share a frame in the middle: a lone work area takes the
// window although they do not overlap, while two areas that both miss it give no reason to choose,
// so it stays tracked as unassigned with noDestination.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstModelDestination,
    ::testing::Values(
        DestinationCase{"WhereItSits", halves(), Rect(800, 200, 400, 300), std::nullopt, Placement::assigned("", 2)},
        DestinationCase{"SavedPlaceFirst", halves(), Rect(800, 200, 400, 300), 1, Placement::assigned("", 1)},
        DestinationCase{"TheOnlyWorkAreaTakesAll", configuration(1, {{1, 0, 0, 0.2, 0.2}}), Rect(600, 400, 200, 150), std::nullopt,
                        Placement::assigned("", 1)},
        DestinationCase{"NoEvidenceAmongTwo", kCorners, Rect(600, 400, 200, 150), std::nullopt,
                        Placement::unassigned(UnassignedReason::noDestination)}),
    [](const auto& info) { return info.param.name; });

TEST(FirstDesktopModel, AnUnpublishedModelKeepsTheRevision) {
    EnrollmentLayoutWorld world;
    world.layout(halves());
    world.open("Mail", "Inbox");
    const auto revision = world.profile->revision();

    // With publishModel false the model is built in full and the profile becomes initialized, but
    // the revision stays equal, where a published run moves its sequence on by one.
    EXPECT_EQ(initializeAutomatically(world, false), 1);

    EXPECT_TRUE(world.profile->isInitialized());
    EXPECT_TRUE(placementOf(*world.profile, "Inbox"));
    EXPECT_EQ(world.profile->revision(), revision);
}

TEST(FirstDesktopModel, RestartRestoreAndHiddenWindowsAndRecoveryWindows) {
    EnrollmentLayoutWorld world;
    world.layout(halves());
    world.open("Mail", "Inbox");
    world.open("Notes", "List", Rect(800, 200, 400, 300));
    // Restart restore has a claim on List, so the first model must leave it alone: it gets no
    // placement and is missing from the returned count.
    world.restartRestore->held.insert(world.windowNumbers.at("List"));
    // The fake reports two hidden windows as returned. A number above zero is what makes the
    // initializer ask for one reconciliation, with a delay of 0.05.
    world.layers->hiddenWindowsEnrolled = 2;
    world.membership->spacesByWindow[world.windowNumbers.at("Inbox")] = {world.space.id64};
    // List is on this Desktop's Space and on Space 7 as well, Inbox on this Space alone. The
    // recovery record asked for further down accepts just the second kind.
    world.membership->spacesByWindow[world.windowNumbers.at("List")] = {world.space.id64, 7};

    EXPECT_EQ(initializeAutomatically(world), 1) << "a window restart restore holds is not counted";

    EXPECT_FALSE(placementOf(*world.profile, "List"));
    EXPECT_EQ(world.layers->reconciliationDelays, std::vector{0.05});
    // Stacking order is restored once for each layer of the profile, not once for the Desktop.
    EXPECT_EQ(world.placementMemory->stackOrderRestorations.size(), world.profile->layers().size());
    const auto pid = [&](const std::string& app) { return static_cast<std::int32_t>(world.desktop.pid(app)); };
    // The recovery record is looked up by process and window number together, the pair that
    // AutomaticWindowKey holds.
    EXPECT_TRUE(world.manager->enrollment().isInitializationRecoveryWindow({pid("Mail"), world.windowNumbers.at("Inbox")}, *world.profile));
    EXPECT_FALSE(world.manager->enrollment().isInitializationRecoveryWindow({pid("Notes"), world.windowNumbers.at("List")}, *world.profile))
        << "a window of two Spaces is not recorded";
}

// Inside an automatic transaction the import reads the windows that
// transaction saw, so its model and its proposal agree on them.
TEST(FirstDesktopModel, AnAutomaticImportReadsTheWindowsOfTheTransactionInProgress) {
    EnrollmentLayoutWorld world;
    world.layout(halves());
    world.open("Mail", "Inbox");
    // The snapshots are taken between the two open() calls, so they list Inbox but not List.
    // Moving this line below the second open() would make the test meaningless, because the
    // transaction would then have seen both windows.
    world.automatic->scriptedContext = {.eventID = 1, .snapshots = world.manager->currentSnapshots(), .windowObservation = std::nullopt};
    world.open("Notes", "List", Rect(800, 200, 400, 300));

    EXPECT_EQ(initializeAutomatically(world), 1);
    EXPECT_TRUE(placementOf(*world.profile, "Inbox"));
    EXPECT_FALSE(placementOf(*world.profile, "List"));
}

// The window manager names the Desktop it switches to shown before this
// model hears of the switch: rows read then list the other Desktop's
// windows. Only the windows the server places on this Desktop (or cannot
// place) are taken in; the others stay their own Desktop's alone.
TEST(FirstDesktopModel, AWindowTheServerPlacesOnAnotherDesktopStaysOutOfThisDesktopsModel) {
    EnrollmentLayoutWorld world;
    world.layout(halves());
    world.open("Mail", "Inbox");
    world.open("Notes", "List", Rect(800, 200, 400, 300));
    // Shell gets no membership entry below, which stands for a window the server cannot place.
    world.open("Terminal", "Shell", Rect(800, 500, 400, 200));
    world.membership->spacesByWindow[world.windowNumbers.at("Inbox")] = {world.space.id64};
    world.membership->spacesByWindow[world.windowNumbers.at("List")] = {world.space.id64 + 1};

    // The two are Inbox, placed on this Space, and Shell, whose Space is unknown.
    EXPECT_EQ(initializeAutomatically(world), 2);

    EXPECT_TRUE(placementOf(*world.profile, "Inbox"));
    EXPECT_FALSE(placementOf(*world.profile, "List")) << "on another Desktop";
    EXPECT_TRUE(placementOf(*world.profile, "Shell")) << "a window the server cannot place is taken in as before";
}

TEST(FirstDesktopModel, NoReconciliationWhenNoHiddenWindowReturned) {
    EnrollmentLayoutWorld world;
    world.open("Mail", "Inbox");
    EXPECT_EQ(initializeAutomatically(world), 1);
    // The layers are asked for hidden windows once even when none comes back; it is the answer of
    // none that keeps a reconciliation from being scheduled.
    EXPECT_EQ(world.layers->enrollmentCalls, 1);
    EXPECT_TRUE(world.layers->reconciliationDelays.empty());
}

}  // namespace
}  // namespace corvane::testing
