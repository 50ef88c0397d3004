/*
 * Checks the records that enrollment keeps for windows not yet placed: how they are added,
 * trimmed, dropped for dead windows, looked up and removed. Each is stored under a tracking id and
 * holds the window, a pending placement and, optionally, a Desktop key and a destination WorkArea.
 * Tests fill the collection through rememberUnownedAutomaticCandidates or directly through
 * setPlacements, then read it back with placements. Several operations match a record by the real
 * window behind it, so another tracking id for that window still finds it. The last test covers
 * the observation that supplies focused and visible windows.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/model/WindowPlacement.hpp"
#include "EnrollmentLayoutWorld.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceCoordinator.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"

namespace corvane::testing {
namespace {

// With the defaults this has the shape of a remembered candidate: pending for Space ownership,
// with no Desktop key and no destination.
AutomaticWindowPlacementRecord pendingRecord(const std::shared_ptr<ManagedWindow>& window, std::optional<std::string> desktopKey = std::nullopt,
                                             std::optional<std::int64_t> destination = std::nullopt) {
    return {window, WindowPlacement::pending(PendingReason::spaceOwnership, 1), std::move(desktopKey), destination};
}

// Keeps the collection's iteration order, so comparing the result checks order as well as
// membership.
std::vector<Uuid> recordIDs(const AutomaticWindowPlacementRecords& records) {
    std::vector<Uuid> ids;
    for (const auto& [id, record] : records) ids.push_back(id);
    return ids;
}

TEST(AutomaticPlacementRecords, OneRecordPerRealWindowPendingUnderTheTransactionsEvent) {
    EnrollmentLayoutWorld world;
    const auto mail = world.open("Mail", "Inbox");
    const auto notes = world.open("Notes", "List");
    const auto mailTwin = recordOf(*mail, 40);  // same window, another tracking id
    world.automatic->scriptedContext.eventID = 17;

    // Three windows go in and two records come out, because mailTwin is the same real window as
    // mail and the first one keeps its record.
    world.manager->enrollment().rememberUnownedAutomaticCandidates(mail, {mailTwin, notes});

    const auto records = world.enrollmentController().placements();
    ASSERT_EQ(recordIDs(records), (std::vector{mail->trackingID(), notes->trackingID()}));
    EXPECT_EQ(records.at(mail->trackingID()).placement, WindowPlacement::pending(PendingReason::spaceOwnership, 17));
    EXPECT_FALSE(records.at(mail->trackingID()).desktopKey);
    EXPECT_FALSE(records.at(mail->trackingID()).destinationWorkAreaID);

    world.automatic->scriptedContext.eventID = 0;
    const auto later = world.open("Notes", "Draft");
    // A null first argument is allowed and adds nothing. The other id for notes adds nothing
    // either, so later alone brings the count from 2 to 3.
    world.manager->enrollment().rememberUnownedAutomaticCandidates(nullptr, {recordOf(*notes, 41), later});
    EXPECT_EQ(world.enrollmentController().placements().size(), 3u) << "a window recorded under another tracking id gets no second record";
    EXPECT_EQ(world.enrollmentController().placements().at(later->trackingID()).placement,
              WindowPlacement::pending(PendingReason::spaceOwnership, 1))
        << "an event id of 0 is written as 1";
}

TEST(AutomaticPlacementRecords, TheHundredAndTwentyNinthRecordTrimsTheOldest) {
    EnrollmentLayoutWorld world;
    const auto old = world.open("Mail", "Inbox");
    AutomaticWindowPlacementRecords records;
    // Ids 500 to 627 share one live window. Writing the collection directly gets round the rule of
    // one record per window, and a live window keeps the records from being dropped as dead.
    for (std::uint32_t index = 0; index < 128; ++index) records.insert_or_assign(trackingIDNumber(500 + index), pendingRecord(old));
    world.enrollmentController().setPlacements(records);

    world.manager->enrollment().trimAutomaticWindowPlacements();
    EXPECT_EQ(recordIDs(world.enrollmentController().placements()), recordIDs(records)) << "128 records stay untouched";

    const auto fresh = world.open("Notes", "List");
    // A different real window is needed here, since another record of the first one would be
    // skipped. It makes 129 records, and trimming back to 128 removes id 500, the first inserted.
    world.manager->enrollment().rememberUnownedAutomaticCandidates(nullptr, {fresh});

    const auto trimmed = world.enrollmentController().placements();
    EXPECT_EQ(trimmed.size(), 128u);
    EXPECT_FALSE(trimmed.contains(trackingIDNumber(500))) << "the oldest record goes";
    EXPECT_TRUE(trimmed.contains(fresh->trackingID())) << "never the one just written";
}

struct LivenessCase {
    std::string name;
    // Selects which accessibility call fails: the process id lookup or an attribute read.
    AXCall call;
    AXError error;
    bool kept;
};

class PlacementRecordLiveness : public ::testing::TestWithParam<LivenessCase> {};

// Crosses the two reads with an invalid-element error and another error. The invalid-element error
// means that the element no longer exists, so its record goes; other errors do not prove that, and
// the record stays.
TEST_P(PlacementRecordLiveness, OnlyAnInvalidElementMakesARecordGo) {
    const auto& c = GetParam();
    EnrollmentLayoutWorld world;
    const auto window = world.open("Mail", "Inbox");
    world.enrollmentController().setPlacements(std::map<Uuid, AutomaticWindowPlacementRecord>{{window->trackingID(), pendingRecord(window)}});
    SimAXFault fault{.call = c.call, .error = c.error};
    // A fault on a read has to name its attribute, here the role; the process id call has no
    // attribute.
    if (c.call == AXCall::read) fault.name = "AXRole";
    world.world().injectWindowFault(world.windowNumbers.at("Inbox"), fault);

    // Nothing is passed in, yet the call still checks the existing records, so this exercises the
    // clean-up alone.
    world.manager->enrollment().rememberUnownedAutomaticCandidates(nullptr, {});

    EXPECT_EQ(world.enrollmentController().placements().contains(window->trackingID()), c.kept);
}

// The last argument takes each test's suffix from the case name, so names must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, PlacementRecordLiveness,
                         ::testing::Values(LivenessCase{"ProcessReadInvalid", AXCall::pid, AXError::invalidUIElement, false},
                                           LivenessCase{"ProcessReadOtherError", AXCall::pid, AXError::cannotComplete, true},
                                           LivenessCase{"RoleReadInvalid", AXCall::read, AXError::invalidUIElement, false},
                                           LivenessCase{"RoleReadOtherError", AXCall::read, AXError::failure, true}),
                         [](const auto& info) { return info.param.name; });

TEST(AutomaticPlacementRecords, RemovalByDesktopKeyAndPendingDestination) {
    EnrollmentLayoutWorld world;
    world.layout(halves());
    const auto window = world.open("Mail", "Inbox");
    const std::string here = world.profile->nativeSpaceID();
    AutomaticWindowPlacementRecords records;
    records.insert_or_assign(trackingIDNumber(60), pendingRecord(window, here));                // no destination, first
    records.insert_or_assign(trackingIDNumber(61), pendingRecord(window, here, 2));             // would name WorkArea 2
    records.insert_or_assign(trackingIDNumber(62), pendingRecord(window));                      // no Desktop key
    world.enrollmentController().setPlacements(records);

    EXPECT_EQ(world.manager->enrollment().pendingAutomaticDestination(*window, *world.profile), nullptr) << "the first record of the window decides";

    // The window and the Desktop key must both match. Records 60 and 61 go, while 62 has the same
    // window but no key and stays.
    world.manager->enrollment().removeAutomaticPlacementRecords(*window, here);
    EXPECT_EQ(recordIDs(world.enrollmentController().placements()), std::vector{trackingIDNumber(62)});
    // Record 62 is left and has no destination, so the lookup still gives null.
    EXPECT_EQ(world.manager->enrollment().pendingAutomaticDestination(*window, *world.profile), nullptr);

    world.enrollmentController().setPlacements(
        std::map<Uuid, AutomaticWindowPlacementRecord>{{trackingIDNumber(61), pendingRecord(window, here, 2)}});
    // With record 61 alone, its destination number 2 is resolved to the profile's own WorkArea
    // object.
    EXPECT_EQ(world.manager->enrollment().pendingAutomaticDestination(*window, *world.profile), world.workArea(2));

    // Id 99 was not stored, so the match is by window. The stored record has a Desktop key, which
    // does not protect it here.
    world.manager->enrollment().clearUnownedAutomaticCandidate(*recordOf(*window, 99));
    EXPECT_TRUE(world.enrollmentController().placements().empty()) << "another record of the same window clears it";
}

TEST(AutomaticPlacementRecords, LayoutChangeRemovesOnlyPendingWindowsOfTheDesktop) {
    EnrollmentLayoutWorld world;
    world.layout(halves());
    const std::string here = world.profile->nativeSpaceID();
    const auto pending = world.open("Mail", "Inbox");
    const auto assigned = world.open("Notes", "List");
    const auto unbound = world.open("Safari", "Start");
    // The profile holds this window as pending, while the next line puts the assigned one into
    // WorkArea 1. Their enrollment records are otherwise alike, so the difference in the registry
    // below comes from the profile's placement.
    world.profile->setPlacement(WindowPlacement::pending(PendingReason::spaceOwnership, 3), pending);
    world.stack(1, {assigned});
    AutomaticWindowPlacementRecords records;
    records.insert_or_assign(pending->trackingID(), pendingRecord(pending, here, 1));
    records.insert_or_assign(assigned->trackingID(), pendingRecord(assigned, here, 1));
    records.insert_or_assign(unbound->trackingID(), pendingRecord(unbound));
    world.enrollmentController().setPlacements(records);

    world.manager->enrollment().invalidateAutomaticEnrollmentStateAfterLayoutChange(world.profile);

    const auto registry = world.profile->runtimeWindowRegistry();
    EXPECT_FALSE(registry->windowsByID().contains(pending->trackingID()));
    EXPECT_FALSE(registry->placementsByID().contains(pending->trackingID()));
    EXPECT_EQ(registry->windows(1), std::vector{assigned});
    // Both records bound to this Desktop go, including that of the assigned window, which itself
    // stays in its stack. The record without a Desktop key survives.
    EXPECT_EQ(recordIDs(world.enrollmentController().placements()), std::vector{unbound->trackingID()});

    // Repeating the call finds nothing more to remove but still writes a trace. The counts are 2,
    // matching the two records removed the first time, and then 0.
    world.manager->enrollment().invalidateAutomaticEnrollmentStateAfterLayoutChange(world.profile);
    EXPECT_EQ(world.traces("autotile.layout-bound-state-invalidated"),
              (std::vector<std::string>{"event=autotile.layout-bound-state-invalidated pendingWindows=2 profileID=" + AppLog::formatToken(here),
                                        "event=autotile.layout-bound-state-invalidated pendingWindows=0 profileID=" + AppLog::formatToken(here)}));
}

TEST(AutomaticPlacementRecords, ObservationOfTheFocusedAndVisibleWindows) {
    EnrollmentLayoutWorld world;
    const auto mail = world.open("Mail", "Inbox");
    world.open("Notes", "List");
    world.world().focusWindow(world.windowNumbers.at("List"));
    // Taken after the focus change; the rows list both open windows, which matters for the
    // comparison with the transaction's observation further down.
    const auto rows = DebugWindows::snapshots(*world.platform.windowServer);

    // Passing true demands a focused window. It is found among the visible windows and returned as
    // that same object, not as a second record of it.
    const auto observation = world.manager->enrollment().automaticWindowObservation(rows, true);
    ASSERT_EQ(observation.visibleWindows.size(), 2u);
    ASSERT_TRUE(observation.focusedWindow);
    EXPECT_EQ(observation.focusedWindow->title(), "List");
    EXPECT_TRUE(std::ranges::find(observation.visibleWindows, observation.focusedWindow) != observation.visibleWindows.end())
        << "the focused window is the visible list's own record";

    // Names mail alone and no focused window, which differs from the rows on purpose: a result
    // with both windows would show that the rows had been read.
    world.automatic->scriptedContext.windowObservation = AutomaticWindowObservation{nullptr, {mail}};
    const auto inTransaction = world.manager->enrollment().automaticWindowObservation(rows, false);
    EXPECT_EQ(inTransaction.visibleWindows, std::vector{mail}) << "the transaction's observation, not the rows";
    // The transaction's observation has no focused window, so demanding one throws; the call does
    // not fall back to the rows, where one could be found.
    EXPECT_THROW(world.manager->enrollment().automaticWindowObservation(rows, true), WindowError);
}

}  // namespace
}  // namespace corvane::testing
