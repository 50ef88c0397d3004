/*
 * Checks how the Desktops now visible get their first set of tracked windows. A test sets the
 * Spaces snapshot, opens simulated windows and scripts which Space each belongs to; a capture
 * turns that into an observation, and initialisation either takes a given observation or obtains
 * its own. Before anything is committed, the topology, the completeness of the window list and the
 * focus transition and generations must hold, otherwise an error code is thrown and the profile
 * stays uninitialised. Results are read from the profiles, the trace lines and those codes.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/VisibleDesktopInitializationObservation.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "EnrollmentLayoutWorld.hpp"
#include "CorvaneCore/enrollment/VisibleDesktopInitializationObservation.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/SystemDisplayGeometryProvider.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"
#include "Support/layers/FakeDesktopLayerEnrollmentOperations.hpp"
#include "Support/restore/FakeRestartRestore.hpp"

namespace corvane::testing {
namespace {

// Every window opened so far belongs to the shown Desktop's Space.
void allOnShownDesktop(EnrollmentLayoutWorld& world) {
    // Call this after the last open(): a window opened later has no membership entry and would
    // count as unknown. Tests that need an exception change a single entry afterwards.
    for (const auto& [title, number] : world.windowNumbers) world.membership->spacesByWindow[number] = {world.space.id64};
}

// Leaves the other optional arguments empty. Without an observation the enrollment looks at the
// windows itself; with one, a test can alter the records first. Testing the result for truth asks
// whether there is a value, not whether the count is above zero.
std::optional<int> initializeVisible(EnrollmentLayoutWorld& world, const std::optional<VisibleDesktopInitializationObservation>& observation = {}) {
    return world.manager->enrollment().initializeVisibleProfileIfNeeded(world.profile, world.space, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                           observation);
}

// Matches by title alone, so titles have to be unique within a test.
bool tracks(const DesktopProfile& profile, const std::string& title) {
    return std::ranges::any_of(profile.allWindows(), [&](const auto& window) { return window->title() == title; });
}

struct TopologyCase {
    std::string name;
    // Filled in the order: known Spaces, the current Space of each display, the selected Space.
    NativeSpaceSnapshot topology;
    bool valid;
};

class VisibleSpaceTopology : public ::testing::TestWithParam<TopologyCase> {};

TEST_P(VisibleSpaceTopology, IsValidOnlyWithDistinctDisplaysAndKeys) {
    EXPECT_EQ(LayoutManagerEnrollment::validVisibleSpaceTopology(GetParam().topology), GetParam().valid);
}

const NativeSpaceInfo kTopologyLeft = nativeSpace(1, "LEFT", "display-a");
const NativeSpaceInfo kTopologyRight = nativeSpace(2, "RIGHT", "display-b");

// Display identifiers are compared without regard to case, so "display-a" and "DISPLAY-A" are one
// display with two current Spaces, which is invalid. Keys must differ even where the numbers do:
// Spaces 1 and 2 both keyed "LEFT" are refused. The last case shows that a repeated key counts
// even among Spaces that are not current.
INSTANTIATE_TEST_SUITE_P(
    Cases, VisibleSpaceTopology,
    ::testing::Values(TopologyCase{"TwoDisplays", {{kTopologyLeft, kTopologyRight}, {kTopologyLeft, kTopologyRight}, kTopologyLeft}, true},
                      TopologyCase{"NoCurrentSpace", {{kTopologyLeft}, {}, kTopologyLeft}, false},
                      TopologyCase{"DisplaysDifferingInCase", {{kTopologyLeft, nativeSpace(2, "RIGHT", "DISPLAY-A")}, {kTopologyLeft, nativeSpace(2, "RIGHT", "DISPLAY-A")}, kTopologyLeft},
                                   false},
                      TopologyCase{"CurrentKeyTwice", {{kTopologyLeft, nativeSpace(2, "LEFT", "display-b")}, {kTopologyLeft, nativeSpace(2, "LEFT", "display-b")}, kTopologyLeft},
                                   false},
                      TopologyCase{"SpaceKeyTwice", {{kTopologyLeft, kTopologyRight, nativeSpace(3, "RIGHT", "display-c")}, {kTopologyLeft}, kTopologyLeft}, false}),
    [](const auto& info) { return info.param.name; });

TEST(VisibleDesktopObservation, AnInvalidTopologyThrowsBeforeAnythingIsRead) {
    EnrollmentLayoutWorld world;
    // No display has a current Space here, although one is selected. The absent capture trace
    // below shows that the check comes before the windows are gone through.
    world.spaces->setSnapshot({{world.space}, {}, world.space});
    EXPECT_EQ(desktopProfileErrorCode([&] { world.manager->enrollment().captureVisibleDesktopInitializationObservation(*world.membership); }),
              DesktopProfileError::Code::activeSpaceChangedDuringObservation);
    EXPECT_TRUE(world.traces("workspace.visible-desktop.capture").empty());
}

TEST(VisibleDesktopObservation, OnlyAnInvalidElementDropsAWindowAndAnUnreadableRoleIsNeverKnownUnmanaged) {
    EnrollmentLayoutWorld world;
    world.open("Mail", "Inbox");
    world.open("Notes", "Gone");
    world.open("Preview", "Palette", Rect(900, 100, 200, 200), 0, "AXFloatingWindow");
    world.open("Safari", "Busy palette", Rect(900, 400, 200, 200), 0, "AXFloatingWindow");
    // The same call fails in two ways. An invalid element means the window no longer exists, so it
    // is dropped; "cannot complete" is a passing failure, so the window stays in the observation.
    world.world().injectWindowFault(world.windowNumbers.at("Gone"), {.call = AXCall::pid, .error = AXError::invalidUIElement});
    world.world().injectWindowFault(world.windowNumbers.at("Busy palette"), {.call = AXCall::pid, .error = AXError::cannotComplete});
    world.membership->spacesByWindow[world.windowNumbers.at("Inbox")] = {1};

    const auto observation = world.manager->enrollment().captureVisibleDesktopInitializationObservation(*world.membership);

    std::map<std::string, bool> knownUnmanaged;
    for (const auto& record : observation.windows) knownUnmanaged[record.window->title()] = record.knownUnmanaged;
    // Both palettes have the same floating kind, but only the one that could be read is known to
    // be unmanaged. The busy one stays false, so a failed read is not taken as proof that a window
    // can be ignored.
    EXPECT_EQ(knownUnmanaged, (std::map<std::string, bool>{{"Inbox", false}, {"Palette", true}, {"Busy palette", false}}));
    // Windows without a known Space are left out of the map instead of appearing with an empty
    // set.
    EXPECT_EQ(observation.memberships, (std::map<std::int64_t, std::set<std::uint64_t>>{{world.windowNumbers.at("Inbox"), {1}}}));
    // Four windows were seen and three resolved, the difference being "Gone". The elapsed time can
    // be compared literally because the test's clock does not advance during the capture.
    EXPECT_EQ(world.traces("workspace.visible-desktop.capture"),
              std::vector<std::string>{"event=workspace.visible-desktop.capture axWindowCount=4 desktopCount=1 elapsedMs=0 resolvedWindowCount=3"});
}

struct CompletenessCase {
    std::string name;
    // The foreign window's frame; the display is 1440 points wide.
    Rect frame;
    // Absent removes the window's entry, so its Space is unknown; the frame then decides whether
    // that matters.
    std::optional<std::set<std::uint64_t>> membership;
    // False drops the window's record from the finished observation while its membership remains.
    bool resolvable = true;
    // An empty text is not the same as an absent one: it expects the error, with no window in this
    // particular list.
    std::optional<std::string> unknownMembership;  // absent: complete
    // Read only when an error is expected. "OTHER" in either list stands for the window's number.
    std::string unaccounted = "";
};

class VisibleDesktopCompleteness : public ::testing::TestWithParam<CompletenessCase> {};

TEST_P(VisibleDesktopCompleteness, EveryWindowOnTheDesktopMustBeIdentified) {
    const auto& c = GetParam();
    EnrollmentLayoutWorld world;
    // Space 2 is the current Space of another display.
    const NativeSpaceInfo otherDisplay = nativeSpace(2, "SPACE-2", "display-b");
    // Space 2 has to be current on its own display, so that membership in it means being visible
    // elsewhere and not being on a hidden Desktop.
    world.spaces->setSnapshot({{world.space, otherDisplay}, {world.space, otherDisplay}, world.space});
    world.open("Mail", "Inbox");
    world.open("Notes", "Other", c.frame);
    allOnShownDesktop(world);
    const auto other = world.windowNumbers.at("Other");
    if (c.membership) {
        world.membership->spacesByWindow[other] = *c.membership;
    } else {
        // Only the share of the window on the display is left to go by. At x 1345, 1440 - 1345 =
        // 95 of 500 points show, 19 %, and the window is ignored; at x 1340 it is 100 of 500,
        // exactly 20 %, which already counts.
        world.membership->spacesByWindow.erase(other);
    }
    auto observation = world.manager->enrollment().captureVisibleDesktopInitializationObservation(*world.membership);
    // Done after the capture, so the membership still names a window on the Desktop that no record
    // accounts for.
    if (!c.resolvable) std::erase_if(observation.windows, [](const auto& record) { return record.window->title() == "Other"; });

    if (!c.unknownMembership) {
        // The result is an optional, so this passes for any count, zero included.
        EXPECT_TRUE(initializeVisible(world, observation));
        EXPECT_TRUE(world.traces("workspace.visible-desktop.observation-incomplete").empty());
        return;
    }
    EXPECT_EQ(desktopProfileErrorCode([&] { initializeVisible(world, observation); }), DesktopProfileError::Code::incompleteVisibleWindowObservation);
    const auto replace = [&](std::string text) {
        // Window numbers are known only once the window is open, which is why the table uses a
        // placeholder of five letters.
        if (const auto at = text.find("OTHER"); at != std::string::npos) text.replace(at, 5, std::to_string(other));
        return text;
    };
    EXPECT_EQ(world.traces("workspace.visible-desktop.observation-incomplete"),
              std::vector<std::string>{"event=workspace.visible-desktop.observation-incomplete desktop=1 knownUnmanagedWindowCount=0 unaccountedWindowIDs=" +
                                       AppLog::formatToken(replace(c.unaccounted)) +
                                       " unknownMembershipWindowIDs=" + AppLog::formatToken(replace(*c.unknownMembership))});
    // An incomplete observation must leave the profile open for a later attempt.
    EXPECT_FALSE(world.profile->isInitialized());
}

// Widths of 500 points with 19 % (95) or 20 % (100) on the display.
INSTANTIATE_TEST_SUITE_P(
    Cases, VisibleDesktopCompleteness,
    ::testing::Values(CompletenessCase{"NineteenPercentPlaysNoPart", Rect(1345, 100, 500, 300), std::nullopt, true, std::nullopt},
                      CompletenessCase{"TwentyPercentCounts", Rect(1340, 100, 500, 300), std::nullopt, true, "OTHER", ""},
                      CompletenessCase{"TwoSpaces", Rect(600, 100, 400, 300), std::set<std::uint64_t>{1, 2}, true, "OTHER", ""},
                      CompletenessCase{"OnTheDesktopButUnresolved", Rect(600, 100, 400, 300), std::set<std::uint64_t>{1}, false, "", "OTHER"},
                      CompletenessCase{"AnotherDisplaysDesktopIsNotThisOnesConcern", Rect(600, 100, 400, 300), std::set<std::uint64_t>{2}, true, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(VisibleDesktopObservation, IncompleteWindowListsAreAscending) {
    EnrollmentLayoutWorld world;
    // All three lie fully on the display, so a missing membership cannot be excused by position.
    for (const char* title : {"A", "B", "C"}) world.open("Notes", title, Rect(600, 100, 400, 300));
    const auto a = world.windowNumbers.at("A");
    const auto c = world.windowNumbers.at("C");
    // Only B gets a Space, which leaves A and C unknown and B as the one that must not be listed.
    world.membership->spacesByWindow[world.windowNumbers.at("B")] = {1};
    auto observation = world.manager->enrollment().captureVisibleDesktopInitializationObservation(*world.membership);

    EXPECT_THROW(initializeVisible(world, observation), DesktopProfileError);
    const auto lines = world.traces("workspace.visible-desktop.observation-incomplete");
    ASSERT_EQ(lines.size(), 1u);
    // The smaller number is worked out instead of assuming that windows are numbered in the order
    // of opening. The quotes belong to the search text, so a further number in the list would not
    // match.
    EXPECT_NE(lines.front().find("unknownMembershipWindowIDs=\"" + std::to_string(std::min(a, c)) + "," + std::to_string(std::max(a, c)) + "\""),
              std::string::npos)
        << lines.front();
}

TEST(VisibleDesktopObservation, AStaleFocusTransitionThrowsBeforeTheGenerationsAreCompared) {
    EnrollmentLayoutWorld world;
    // Marks transition 7 as overtaken by a newer one; the first call below passes that number.
    world.desktopTracking->supersededTransactions.insert(7);
    const auto geometry = world.geometry->exactGeometry(world.space.displayIdentifier);
    ASSERT_TRUE(geometry);
    const auto topology = world.spaces->spaceSnapshot();
    // std::get throws if the Desktop is not available for management, so the test stops here
    // instead of going on without a lease.
    const auto lease = std::get<EffectiveManagementAvailability::Available>(world.manager->effectiveManagementAvailability(world.space).value).lease;

    // Both generations are wrong here as well, yet the focus error has to win. The second call
    // drops the transition and thereby brings the generation error to light.
    EXPECT_EQ(desktopProfileErrorCode([&] {
                  world.manager->enrollment().validateVisibleProfileInitializationLease(topology, world.space, *geometry, lease, 999, 999, FocusTransitionID{7},
                                                                           *world.profile);
              }),
              DesktopProfileError::Code::focusTransitionSuperseded);
    EXPECT_EQ(desktopProfileErrorCode([&] {
                  world.manager->enrollment().validateVisibleProfileInitializationLease(topology, world.space, *geometry, lease, 999, 999, std::nullopt,
                                                                           *world.profile);
              }),
              DesktopProfileError::Code::activeSpaceChangedDuringObservation);
    // Same topology, geometry and lease as above, now with the current generations. That it passes
    // shows the refusals came from the transition and the generations alone.
    EXPECT_NO_THROW(world.manager->enrollment().validateVisibleProfileInitializationLease(topology, world.space, *geometry, lease,
                                                                             world.desktopShortcutAuthority->generation(),
                                                                             world.geometryGate.systemLayoutGeneration(), std::nullopt, *world.profile));
}

TEST(VisibleDesktopInitialization, OnePassCapturesOnceAndInitialisesBothDisplays) {
    EnrollmentLayoutWorld world;
    world.desktop.display(Rect(1440, 0, 1440, 900), 1);
    // Taken from the provider instead of being made up, so that the Space names its display the
    // way geometry lookups do.
    const std::string secondDisplay = SystemDisplayGeometryProvider::displayIdentifier(*world.platform.windowServer, world.desktop.displayID(1));
    const NativeSpaceInfo second = nativeSpace(2, "SPACE-2", secondDisplay);
    // Current on its display like the others, but with Desktop number 0.
    const NativeSpaceInfo unnumbered = NativeSpaceInfo{.id64 = 3, .managedSpaceID = 3, .uuid = "SPACE-3", .displayIdentifier = "display-c",
                                                       .desktopIndex = 0, .kind = NativeSpaceKind::desktop()};
    world.spaces->setSnapshot({{world.space, second, unnumbered}, {world.space, second, unnumbered}, world.space});
    world.open("Mail", "Inbox");
    // At x 1600 the window lies on the second display, which begins at 1440, in line with its
    // membership in Space 2.
    world.open("Notes", "List", Rect(1600, 100, 400, 300));
    world.membership->spacesByWindow[world.windowNumbers.at("Inbox")] = {1};
    world.membership->spacesByWindow[world.windowNumbers.at("List")] = {2};

    EXPECT_EQ(world.manager->enrollment().initializeCurrentlyVisibleManagedProfilesIfNeeded(), 2);

    // One capture serves both Desktops; a capture for each could see the windows at two different
    // moments.
    EXPECT_EQ(world.traces("workspace.visible-desktop.capture").size(), 1u);
    const auto& profiles = world.modelRuntime->components().profileStore->profilesBySpaceID();
    EXPECT_TRUE(profiles.at(world.space.key())->isInitialized());
    EXPECT_TRUE(tracks(*profiles.at(world.space.key()), "Inbox"));
    EXPECT_TRUE(profiles.at(second.key())->isInitialized());
    EXPECT_TRUE(tracks(*profiles.at(second.key()), "List"));
    EXPECT_TRUE(!profiles.contains(unnumbered.key()) || !profiles.at(unnumbered.key())->isInitialized()) << "Desktop number 0 is skipped";
    EXPECT_EQ(world.traces("workspace.visible-desktop.initialized").size(), 2u);
    EXPECT_EQ(world.lifecycleRefreshes, 2);
}

TEST(VisibleDesktopInitialization, WithoutMembershipOnlyTheSelectedDesktopInitialisesThroughTheFirstModel) {
    EnrollmentLayoutWorld world({}, /*withMembership=*/false);
    world.open("Mail", "Inbox");
    // A second Desktop on the same display that is not shown. Initialising it directly must be
    // refused, because what is on screen belongs to another Desktop.
    const auto other = world.modelRuntime->components().profileStore->profile(nativeSpace(2, "SPACE-2", world.displayIdentifier));

    // Going over the visible Desktops needs memberships to tell whose window is whose, so without
    // them it does nothing and leaves the selected Desktop to the call below.
    EXPECT_EQ(world.manager->enrollment().initializeCurrentlyVisibleManagedProfilesIfNeeded(), 0);
    EXPECT_EQ(desktopProfileErrorCode([&] {
                  world.manager->enrollment().initializeVisibleProfileIfNeeded(other, nativeSpace(2, "SPACE-2", world.displayIdentifier), std::nullopt,
                                                                  std::nullopt, std::nullopt, std::nullopt, std::nullopt);
              }),
              DesktopProfileError::Code::activeSpaceChangedDuringObservation);
    EXPECT_EQ(initializeVisible(world), 1);
    EXPECT_TRUE(world.profile->isInitialized());
    EXPECT_TRUE(world.traces("workspace.visible-desktop.capture").empty()) << "the first model of one Desktop observes on its own";
}

TEST(VisibleDesktopInitialization, AWindowIsTakenFromAnotherDesktopAndCountedEvenWhenLeftOut) {
    EnrollmentLayoutWorld world;
    world.layout(halves());
    const auto inbox = world.open("Mail", "Inbox");
    world.open("Notes", "Held", Rect(800, 100, 400, 300));
    allOnShownDesktop(world);
    // Windows held for restoring after a restart are not placed yet, but they still count in the
    // result.
    world.restartRestore->held.insert(world.windowNumbers.at("Held"));
    ASSERT_TRUE(inbox->nativeWindowIdentity());
    // Makes the other Desktop claim the window from earlier, while its membership now names the
    // shown one. The membership has to win.
    const auto home = world.modelRuntime->components().profileStore->profile(nativeSpace(2, "SPACE-2", world.displayIdentifier));
    home->setPlacement(WindowPlacement::assigned(home->nativeSpaceID(), home->primaryWorkAreaID()), inbox);
    home->setInitialized(true);
    world.layers->hiddenWindowsEnrolled = 1;

    EXPECT_EQ(initializeVisible(world), 2) << "the held window is counted";

    EXPECT_FALSE(tracks(*home, "Inbox")) << "detached from the other Desktop";
    // Counted instead of merely found, so that a window enrolled twice would be noticed.
    EXPECT_EQ(std::ranges::count_if(world.profile->allWindows(), [](const auto& window) { return window->title() == "Inbox"; }), 1);
    EXPECT_FALSE(tracks(*world.profile, "Held"));
    // Exactly one reconciliation is asked for, after the layers reported one hidden window as
    // enrolled.
    EXPECT_EQ(world.layers->reconciliationDelays, std::vector{0.05});
    EXPECT_EQ(world.traces("workspace.visible-desktop.initialized").size(), 1u);
}

TEST(VisibleDesktopInitialization, ExplicitOperationOrSpaceChangeBeforeTheCommitRollsEveryDesktopBack) {
    for (const bool explicitOperation : {true, false}) {
        // Each seed gets a new world, so nothing from an earlier run or the other kind of
        // interruption carries over.
        forEachSeed(8, [&](std::uint64_t seed) {
            EnrollmentLayoutWorld world({}, true, seed);
            world.layout(halves());
            world.open("Mail", "Inbox");
            // The window has to start on the shown Desktop; otherwise moving it to Space 2 below
            // would not be a change.
            allOnShownDesktop(world);
            const auto home = world.modelRuntime->components().profileStore->profile(nativeSpace(2, "SPACE-2", world.displayIdentifier));
            // Revisions are noted beside the contents, because a change that was made and then
            // undone could leave the same windows but a different revision.
            const auto homeRevision = home->revision();
            const auto revision = world.profile->revision();
            // Runs while layers are being enrolled, that is, after the windows were observed and
            // before the result is committed. A check made only at the start would miss both
            // interruptions.
            world.layers->duringEnrollment = [&] {
                if (explicitOperation) {
                    world.operations.beginExplicitOperation();
                } else {
                    world.membership->spacesByWindow[world.windowNumbers.at("Inbox")] = {2};
                }
            };

            // Both interruptions end in the same code, though only one of them is an operation.
            EXPECT_EQ(desktopProfileErrorCode([&] { initializeVisible(world); }), DesktopProfileError::Code::focusTransitionSuperseded);
            EXPECT_FALSE(world.profile->isInitialized());
            EXPECT_TRUE(world.profile->allWindows().empty());
            EXPECT_EQ(world.profile->revision(), revision);
            EXPECT_EQ(home->revision(), homeRevision);
            EXPECT_TRUE(world.traces("workspace.visible-desktop.initialized").empty());
        });
    }
}

}  // namespace
}  // namespace corvane::testing
