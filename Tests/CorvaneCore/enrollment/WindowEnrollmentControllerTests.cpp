/*
 * Drives a WindowEnrollmentController through the life of an enrollment intent: added as
 * provisional, promoted to exact for one window key, then completed, invalidated or pruned. State
 * is read back through snapshot(), mostly as lists of ids that are compared whole, so an intent
 * wrongly kept or wrongly dropped both fail. Promotion moves an intent out of the provisional
 * list, which is why tests that need an exact intent add it first and then promote it by its id.
 * The last test covers placements and frame rejections, which are cleared together with the
 * intents of a Desktop.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "EnrollmentTestWorld.hpp"

namespace corvane::testing {
namespace {

// Every intent built here has this process, so they share one list in provisionalIntentsByPID.
// Tests use kIntentPID + 1 for a process that has none.
constexpr std::int32_t kIntentPID = 410;
const std::string kDesktopA = "display:any|space-uuid:A";
const std::string kDesktopB = "display:any|space-uuid:B";

// Intents, launch sessions and launch revisions draw their ids from separate ranges. Number 1
// gives 9001 here, 7001 for a session and 8001 for a revision, so the small numbers used in the
// tests cannot make two kinds of id equal.
Uuid intentID(std::uint32_t number) { return windowTrackingID(9000 + number); }

// Two specs that differ in number alone agree on WorkArea, Desktop, generation and observation
// time. A test therefore names just the field whose effect it checks.
struct IntentSpec {
    std::uint32_t number = 1;
    std::int64_t workArea = 1;
    std::string desktop = kDesktopA;
    std::uint64_t generation = 5;
    std::optional<Date> launchDate{};
    double observedAt = 100;
    std::optional<std::uint32_t> launchSession{};
    std::optional<std::uint32_t> launchRevision{};
};

// The Desktop key goes into profileID, which is what the profile filter of the controller is
// compared with. Launch ids stay unset unless the spec gives them, which makes an intent that
// belongs to no launch.
AutomaticEnrollmentIntent intent(const IntentSpec& spec) {
    AutomaticEnrollmentIntent intent;
    intent.id = intentID(spec.number);
    intent.profileID = spec.desktop;
    intent.spaceGeneration = spec.generation;
    intent.pid = kIntentPID;
    intent.processLaunchDate = spec.launchDate;
    intent.destinationWorkAreaID = spec.workArea;
    intent.firstObservedAtUptime = spec.observedAt;
    if (spec.launchSession) intent.launchSessionID = windowTrackingID(7000 + *spec.launchSession);
    if (spec.launchRevision) intent.launchDestinationRevision = windowTrackingID(8000 + *spec.launchRevision);
    return intent;
}

AutomaticWindowKey windowKey(std::int64_t windowID = 55) { return {kIntentPID, windowID}; }

// Flattens the lists in the order the controller holds them. With a single process this is the
// order of that one list, so tests can compare against a plain vector and notice a reordering as
// well as a loss.
std::vector<Uuid> provisionalIDs(const WindowEnrollmentController& controller) {
    std::vector<Uuid> ids;
    for (const auto& [pid, list] : controller.snapshot().provisionalIntentsByPID) {
        for (const auto& intent : list) ids.push_back(intent.id);
    }
    return ids;
}

std::vector<Uuid> exactIDs(const WindowEnrollmentController& controller) {
    std::vector<Uuid> ids;
    for (const auto& [key, intent] : controller.snapshot().exactIntentsByWindowKey) ids.push_back(intent.id);
    return ids;
}

// One promotion attempt and the state it must leave. An intent absent from both promoted and
// provisionalAfter is expected to be gone from the provisional lists.
struct PromotionCase {
    std::string name;
    std::vector<IntentSpec> provisional;
    std::optional<IntentSpec> exact;  // stored under windowKey() first
    std::optional<std::uint32_t> preferred;
    std::optional<std::string> profileID;
    std::optional<std::uint32_t> promoted;          // the intent returned
    std::vector<std::uint32_t> provisionalAfter;    // ids left provisional
};

class IntentPromotion : public ::testing::TestWithParam<PromotionCase> {};

TEST_P(IntentPromotion, ChoosesOneIntentOrNone) {
    const auto& c = GetParam();
    WindowEnrollmentController controller;
    // The exact intent has to pass through the provisional list, since promotion is how the test
    // stores one under a key. It is added before the others and asked for by id, so the list is
    // empty again when the candidates of the case follow.
    if (c.exact) {
        controller.addProvisionalIntent(intent(*c.exact));
        ASSERT_TRUE(controller.promoteIntent(windowKey(), std::nullopt, false, intentID(c.exact->number), std::nullopt));
    }
    for (const auto& spec : c.provisional) controller.addProvisionalIntent(intent(spec));

    // Date 1000 stands for the launch date of the window's process. An intent dated 5 does not fit
    // it, while an undated one does.
    const auto promoted = controller.promoteIntent(windowKey(), Date{1000}, true, c.preferred ? std::optional(intentID(*c.preferred)) : std::nullopt,
                                                   c.profileID);

    if (c.promoted) {
        ASSERT_TRUE(promoted);
        EXPECT_EQ(promoted->id, intentID(*c.promoted));
        EXPECT_EQ(promoted->windowKey, windowKey());
        // The returned copy and the stored intent are checked separately, because a caller may use
        // either.
        EXPECT_EQ(controller.snapshot().exactIntentsByWindowKey.at(windowKey()).id, intentID(*c.promoted));
    } else {
        EXPECT_FALSE(promoted);
    }
    // Checked for failed promotions too: an attempt that chooses nothing must leave every
    // candidate where it was.
    std::vector<Uuid> expected;
    for (const auto number : c.provisionalAfter) expected.push_back(intentID(number));
    EXPECT_EQ(provisionalIDs(controller), expected);
}

// A preferred id is strict: asking for 9 among intents 1 and 2 promotes nothing, although both
// name WorkArea 1 and would otherwise yield intent 1. Without a preferred id, candidates must
// agree on the WorkArea, and the first in the list wins; both carry observation time 100 here. An
// exact intent already stored for the window is returned if its Desktop matches, leaving candidate
// 2 alone. If its Desktop differs, candidate 2 takes its place and the old one does not return to
// the provisional list.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntentPromotion,
    ::testing::Values(
        PromotionCase{"PreferredIdIsStrict", {{.number = 1}, {.number = 2}}, std::nullopt, 9, std::nullopt, std::nullopt, {1, 2}},
        PromotionCase{"PreferredIdChosenAmongDisagreeing", {{.number = 1, .workArea = 1}, {.number = 2, .workArea = 2}}, std::nullopt, 2,
                      std::nullopt, 2, {1}},
        PromotionCase{"DisagreeingWorkAreasPromoteNothing", {{.number = 1, .workArea = 1}, {.number = 2, .workArea = 2}}, std::nullopt,
                      std::nullopt, std::nullopt, std::nullopt, {1, 2}},
        PromotionCase{"OneWorkAreaPromotesTheOlder", {{.number = 1}, {.number = 2}}, std::nullopt, std::nullopt, std::nullopt, 1, {2}},
        PromotionCase{"ExactOfSameDesktopIsReturned", {{.number = 2}}, IntentSpec{.number = 1}, std::nullopt, kDesktopA, 1, {2}},
        PromotionCase{"ExactOfAnotherDesktopIsReplaced", {{.number = 2}}, IntentSpec{.number = 1, .desktop = kDesktopB}, std::nullopt, kDesktopA,
                      2, {}},
        PromotionCase{"ProfileFiltersCandidates", {{.number = 1, .desktop = kDesktopB}}, std::nullopt, std::nullopt, kDesktopA, std::nullopt,
                      {1}},
        PromotionCase{"UndatedIntentFitsAnyLaunchDate", {{.number = 1}}, std::nullopt, std::nullopt, std::nullopt, 1, {}},
        PromotionCase{"OtherLaunchDateDoesNotFit", {{.number = 1, .launchDate = Date{5}}}, std::nullopt, std::nullopt, std::nullopt,
                      std::nullopt, {1}}),
    [](const auto& info) { return info.param.name; });

TEST(WindowEnrollmentController, PromotionCopiesTheCandidateAndSetsTheWindowsFacts) {
    WindowEnrollmentController controller;
    auto captured = intent({.number = 1, .workArea = 3, .launchSession = 1, .launchRevision = 1});
    // Starts as false so that the true passed to the promotion shows up as a change.
    captured.wasFocusedWhenResolved = false;
    controller.addProvisionalIntent(captured);

    const auto promoted = controller.promoteIntent(windowKey(), Date{1000}, true, std::nullopt, std::nullopt);

    // Comparing whole intents proves that nothing but the window key, launch date and focus flag
    // differs from the candidate. The WorkArea, launch session and launch revision must come
    // through untouched.
    auto expected = captured;
    expected.windowKey = windowKey();
    expected.processLaunchDate = Date{1000};
    expected.wasFocusedWhenResolved = true;
    EXPECT_EQ(promoted, expected);
    EXPECT_EQ(controller.snapshot().mostRecentExactIntent, expected);
    EXPECT_FALSE(controller.hasProvisionalIntents(kIntentPID, std::nullopt)) << "the emptied list is gone";
    EXPECT_TRUE(controller.snapshot().provisionalIntentsByPID.empty());
}

// Launch dates are compatible when they are equal or when either side has none. Intent 1 is dated
// 7 and intent 2 is undated, so a query for date 8 reaches intent 2 alone, while a query without a
// date reaches both.
TEST(WindowEnrollmentController, LookupsByProcessUseCompatibleLaunchDates) {
    WindowEnrollmentController controller;
    controller.addProvisionalIntent(intent({.number = 1, .workArea = 1, .launchDate = Date{7}}));
    controller.addProvisionalIntent(intent({.number = 2, .workArea = 2}));

    EXPECT_TRUE(controller.provisionalIntent(intentID(1), kIntentPID, std::nullopt, std::nullopt));
    EXPECT_TRUE(controller.provisionalIntent(intentID(1), kIntentPID, Date{7}, kDesktopA));
    EXPECT_FALSE(controller.provisionalIntent(intentID(1), kIntentPID, Date{8}, std::nullopt));
    EXPECT_FALSE(controller.provisionalIntent(intentID(1), kIntentPID, Date{7}, kDesktopB));
    EXPECT_FALSE(controller.provisionalIntent(intentID(1), kIntentPID + 1, Date{7}, std::nullopt));
    EXPECT_TRUE(controller.provisionalIntent(intentID(2), kIntentPID, Date{8}, std::nullopt)) << "an undated intent fits any date";

    // For date 7 both intents fit and name WorkAreas 1 and 2, which is a conflict. The conflict is
    // judged on the intents that fit the date, not on the whole list of the process.
    EXPECT_TRUE(controller.hasConflictingProvisionalIntents(kIntentPID, Date{7}, std::nullopt));
    EXPECT_FALSE(controller.hasConflictingProvisionalIntents(kIntentPID, Date{8}, std::nullopt)) << "only the undated one fits";
    EXPECT_FALSE(controller.hasConflictingProvisionalIntents(kIntentPID + 1, std::nullopt, std::nullopt));
    controller.addProvisionalIntent(intent({.number = 3, .workArea = 2}));
    EXPECT_FALSE(controller.hasConflictingProvisionalIntents(kIntentPID, Date{8}, std::nullopt)) << "two intents for one WorkArea agree";

    // Removing the last intent must also drop the map entry of the process, otherwise the map
    // would keep an empty list.
    controller.removeProvisionalIntent(intentID(1));
    controller.removeProvisionalIntent(intentID(2));
    controller.removeProvisionalIntent(intentID(3));
    EXPECT_FALSE(controller.hasProvisionalIntents(kIntentPID, std::nullopt));
    EXPECT_TRUE(controller.snapshot().provisionalIntentsByPID.empty());
}

// Intents are siblings when both launch session and launch revision match. Intents 3 and 4 each
// share one of the two with intent 1 and must survive, as must intent 5, which has neither.
TEST(WindowEnrollmentController, CompletionRemovesOnlySiblingsOfTheSameLaunch) {
    WindowEnrollmentController controller;
    controller.addProvisionalIntent(intent({.number = 1, .launchSession = 1, .launchRevision = 1}));
    controller.addProvisionalIntent(intent({.number = 2, .launchSession = 1, .launchRevision = 1}));  // sibling
    controller.addProvisionalIntent(intent({.number = 3, .launchSession = 1, .launchRevision = 2}));  // other revision
    controller.addProvisionalIntent(intent({.number = 4, .launchSession = 2, .launchRevision = 1}));  // other session
    controller.addProvisionalIntent(intent({.number = 5}));                                           // no launch
    ASSERT_TRUE(controller.promoteIntent(windowKey(), std::nullopt, false, intentID(1), std::nullopt));

    // No triggering intent is given, so the launch to clean up is taken from the exact intent
    // stored under the window key.
    controller.completeIntent(windowKey(), std::nullopt);

    EXPECT_TRUE(exactIDs(controller).empty());
    EXPECT_EQ(provisionalIDs(controller), (std::vector{intentID(3), intentID(4), intentID(5)}));
    EXPECT_TRUE(controller.snapshot().mostRecentExactIntent) << "completion leaves the most recent intent";
}

// No window was promoted here, so the triggering id has to be looked up among the provisional
// intents to learn its launch.
TEST(WindowEnrollmentController, CompletionWithoutExactIntentUsesTheTriggeringIntent) {
    WindowEnrollmentController controller;
    controller.addProvisionalIntent(intent({.number = 1, .launchSession = 1, .launchRevision = 1}));
    controller.addProvisionalIntent(intent({.number = 2, .launchSession = 1, .launchRevision = 1}));
    controller.addProvisionalIntent(intent({.number = 3}));

    // Intent 1 goes as the trigger and intent 2 as its sibling. Intent 3 has no launch and stays.
    controller.completeIntent(windowKey(), intentID(1));
    EXPECT_EQ(provisionalIDs(controller), std::vector{intentID(3)});

    // A trigger without a launch has no siblings, but it is still removed itself.
    controller.completeIntent(windowKey(), intentID(3));
    EXPECT_TRUE(controller.snapshot().provisionalIntentsByPID.empty());
}

// Generations are compared for equality, not by age: with 5 current, both 4 and 6 are dropped. The
// rule reaches exact intents as well, which is why intent 4 is promoted before the call.
TEST(WindowEnrollmentController, InvalidationKeepsOnlyTheCurrentGenerationAndOtherProcesses) {
    WindowEnrollmentController controller;
    controller.addProvisionalIntent(intent({.number = 1, .generation = 4}));
    controller.addProvisionalIntent(intent({.number = 2, .generation = 5}));
    controller.addProvisionalIntent(intent({.number = 3, .generation = 6}));
    controller.addProvisionalIntent(intent({.number = 4, .generation = 4}));
    ASSERT_TRUE(controller.promoteIntent(windowKey(), std::nullopt, false, intentID(4), std::nullopt));
    // A copy, not a reference, so it still holds the earlier state after the next call.
    const auto before = controller.snapshot();

    // With neither a generation nor a process given there is nothing to select by, and the call
    // must not be read as a wish to drop everything.
    controller.invalidateIntents(std::nullopt, std::nullopt);
    EXPECT_EQ(controller.snapshot().provisionalIntentsByPID, before.provisionalIntentsByPID);
    EXPECT_EQ(controller.snapshot().exactIntentsByWindowKey, before.exactIntentsByWindowKey);

    controller.invalidateIntents(5, std::nullopt);
    EXPECT_EQ(provisionalIDs(controller), std::vector{intentID(2)}) << "older and newer generations both go";
    EXPECT_TRUE(exactIDs(controller).empty());
    EXPECT_TRUE(controller.snapshot().mostRecentExactIntent);

    // A process given without a generation drops all of that process's intents, whatever their
    // generation. The first call names a process without intents and must leave intent 2 alone.
    controller.invalidateIntents(std::nullopt, kIntentPID + 1);
    EXPECT_EQ(provisionalIDs(controller), std::vector{intentID(2)});
    controller.invalidateIntents(std::nullopt, kIntentPID);
    EXPECT_TRUE(controller.snapshot().provisionalIntentsByPID.empty());
}

// An intent expires when its age exceeds the maximum, not when it reaches it. At uptime 120 with a
// maximum of 20, intent 1 is exactly 20 old and stays, intent 2 is 20.001 old and goes, and the
// promoted intent 3 at 20.5 shows that exact intents expire too.
TEST(WindowEnrollmentController, PruningKeepsAnIntentExactlyTheMaximumAge) {
    WindowEnrollmentController controller;
    controller.addProvisionalIntent(intent({.number = 1, .observedAt = 100}));
    controller.addProvisionalIntent(intent({.number = 2, .observedAt = 99.999}));
    controller.addProvisionalIntent(intent({.number = 3, .observedAt = 99.5}));
    ASSERT_TRUE(controller.promoteIntent(windowKey(), std::nullopt, false, intentID(3), std::nullopt));

    controller.pruneExpiredIntents(120.0, 20.0);

    EXPECT_EQ(provisionalIDs(controller), std::vector{intentID(1)});
    EXPECT_TRUE(exactIDs(controller).empty());
}

// Intent 3 and boundA belong to Desktop A, intent 2 and boundB to Desktop B, and the third record
// has no Desktop. Invalidating A must take the first group out of every store it appears in and
// leave the rest.
TEST(WindowEnrollmentController, LayoutInvalidationForgetsTheDesktopsStateAndEveryRejection) {
    WindowEnrollmentController controller;
    controller.addProvisionalIntent(intent({.number = 1, .desktop = kDesktopA}));
    controller.addProvisionalIntent(intent({.number = 2, .desktop = kDesktopB}));
    controller.addProvisionalIntent(intent({.number = 3, .desktop = kDesktopA}));
    ASSERT_TRUE(controller.promoteIntent(windowKey(), std::nullopt, false, intentID(3), std::nullopt));
    const auto boundA = enrollmentWindow({.number = 1});
    const auto boundB = enrollmentWindow({.number = 2});
    const auto unbound = enrollmentWindow({.number = 3});
    const auto pending = WindowPlacement::pending(PendingReason::spaceOwnership, 1);
    AutomaticWindowPlacementRecords records;
    records.insert_or_assign(boundA->trackingID(), {boundA, pending, kDesktopA, 1});
    records.insert_or_assign(boundB->trackingID(), {boundB, pending, kDesktopB, 1});
    records.insert_or_assign(unbound->trackingID(), {unbound, pending, std::nullopt, std::nullopt});
    controller.setPlacements(records);
    // The rejection is for the window of Desktop B, so its disappearance shows that rejections are
    // cleared regardless of the Desktop being invalidated.
    controller.setFrameRejections({AutomaticFrameRejection{.window = boundB}});

    // The return value lists the windows whose records were dropped.
    const auto windows = controller.invalidateLayoutBoundState(kDesktopA);

    EXPECT_EQ(windows, std::vector{boundA});
    EXPECT_EQ(provisionalIDs(controller), std::vector{intentID(2)});
    EXPECT_TRUE(exactIDs(controller).empty());
    // Unlike completion and invalidation by generation, this call also clears the most recent
    // exact intent, here intent 3 of Desktop A.
    EXPECT_FALSE(controller.snapshot().mostRecentExactIntent);
    EXPECT_FALSE(controller.placements().contains(boundA->trackingID()));
    EXPECT_TRUE(controller.placements().contains(boundB->trackingID()));
    EXPECT_TRUE(controller.placements().contains(unbound->trackingID())) << "a record without a Desktop key stays";
    EXPECT_TRUE(controller.frameRejections().empty()) << "a rejection names no Desktop, so all go";
}

}  // namespace
}  // namespace corvane::testing
