// Judging a Desktop shortcut press before the system acts, and confirming
// the switch from a snapshot taken after it.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneCore/desktops/ConfiguredDesktopShortcutRoutePlanner.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"

namespace corvane::testing {
namespace {

using Rejection = ConfiguredDesktopShortcutRouteRejection;
namespace Planner = ConfiguredDesktopShortcutRoutePlanner;

// The one id fills both numeric identifiers and the uuid, so id 2 gives "SPACE-2". Two Spaces
// built with different ids can therefore share a display or a Desktop number without being the
// same Space.
NativeSpaceInfo plannerSpace(std::uint64_t id, const std::string& display, int desktop) {
    return {.id64 = id, .managedSpaceID = id, .uuid = "SPACE-" + std::to_string(id), .displayIdentifier = display, .desktopIndex = desktop};
}

// The visible area is 875 of 900 points high and is given twice: from y 0 where y grows upward
// from the bottom, and from y 25 where it grows downward from the top. Both leave out the same
// 25-point strip. The rectangles are the same on each call, so two geometries from here differ by
// identifier alone.
DisplayGeometry plannerGeometry(const std::string& identifier) {
    return {identifier, Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), Rect(0, 0, 1440, 900), Rect(0, 25, 1440, 875)};
}

// Display A shows Desktop 1 (Desktop 2 behind it), B shows Desktop 3, C shows
// Desktop 5 (Desktop 4 behind it); Desktop 1 has the keyboard. The user asks
// for Desktop 2 at 10 s.
struct PlannerWorld {
    NativeSpaceInfo d1 = plannerSpace(1, "DISPLAY-A", 1);
    NativeSpaceInfo d2 = plannerSpace(2, "DISPLAY-A", 2);
    NativeSpaceInfo d3 = plannerSpace(3, "DISPLAY-B", 3);
    NativeSpaceInfo d4 = plannerSpace(4, "DISPLAY-C", 4);
    NativeSpaceInfo d5 = plannerSpace(5, "DISPLAY-C", 5);
    // The second value, 10.0, is the key-down time against which the snapshot times 9.9 in
    // before() and 10.2 in after() are judged.
    ConfiguredDesktopShortcutIntent intent{2, 10.0, 3, DesktopShortcutConfigurationSource::nativeMacOS, "1:18:262144|2:19:262144"};
    CursorDisplayContext cursor{Point(20, 20), "DISPLAY-A", Rect(0, 0, 1440, 900)};
    std::optional<DisplayGeometry> geometry = plannerGeometry("DISPLAY-A");

    // List order matters to a confirmation case below, which edits by position: Desktop 2 is
    // allSpaces[1], and display A's shown Space is currentSpaces[0].
    ConfiguredDesktopShortcutSnapshot before() const {
        return {.capturedAtUptime = 9.9, .allSpaces = {d1, d2, d3, d4, d5}, .currentSpaces = {d1, d3, d5}, .selectedSpace = d1, .spaceGeneration = 4,
                .geometryGeneration = 2};
    }
    // Starts from before() so that just the time, display A's shown Space and the selection
    // differ. Both generations stay as they were, 4 and 2, and such a snapshot still confirms.
    ConfiguredDesktopShortcutSnapshot after() const {
        auto snapshot = before();
        snapshot.capturedAtUptime = 10.2;
        snapshot.currentSpaces = {d2, d3, d5};
        snapshot.selectedSpace = d2;
        return snapshot;
    }
    // Passes no source window evidence. The result holds either a candidate or the reason for
    // refusal, so the table below can check both outcomes.
    auto candidate(const ConfiguredDesktopShortcutSnapshot& snapshot) const {
        return Planner::nativeSwitchCandidate(intent, snapshot, cursor, geometry, std::nullopt);
    }
    // Takes the value without checking it, which works only while the unchanged world is an
    // accepted one.
    ConfiguredDesktopShortcutSwitchCandidate candidate() const { return candidate(before()).value(); }
};

TEST(ConfiguredDesktopShortcutRoutePlanner, APressThatSwitchesOneDisplayIsACandidate) {
    PlannerWorld world;
    // Captured at 9.95, just before the key-down. The planner hands this evidence on unchanged.
    const WorkAreaLaunchSourceEvidence evidence{.nativeIdentity = {.windowID = 77}, .bundleIdentifier = "com.example.mail", .capturedAtUptime = 9.95};
    const auto candidate = Planner::nativeSwitchCandidate(world.intent, world.before(), world.cursor, world.geometry, evidence);

    ASSERT_TRUE(candidate.has_value());
    // Source and replaced Space are the same here because the keyboard is on the display that
    // switches. A later test separates them.
    EXPECT_EQ(candidate->sourceSpace, world.d1);
    EXPECT_EQ(candidate->replacedVisibleSpace, world.d1);
    EXPECT_EQ(candidate->targetSpace, world.d2);
    EXPECT_EQ(candidate->targetGeometry, *world.geometry);
    EXPECT_EQ(candidate->sourceWindowEvidence, evidence);
    EXPECT_EQ(candidate->preEventSnapshot, world.before());
    EXPECT_EQ(candidate->intent, world.intent);
}

// Each case starts from the accepted world and changes one condition. An expected value of nullopt
// marks a change that must still be accepted, such as a capture at exactly 10.0, while 10.001 is
// too late.
TEST(ConfiguredDesktopShortcutRoutePlanner, CandidateRejections) {
    struct Case {
        std::string name;
        std::function<void(PlannerWorld&, ConfiguredDesktopShortcutSnapshot&)> change;
        std::optional<Rejection> expected;
    };
    // Comparisons with NaN are false, so a plain "later than the key-down" test would let such a
    // capture time through. The cases below pin that it is refused, both as a time and as a frame
    // coordinate.
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases{
        {"captured at the key-down", [](auto&, auto& s) { s.capturedAtUptime = 10.0; }, std::nullopt},
        {"captured after the key-down", [](auto&, auto& s) { s.capturedAtUptime = 10.001; }, Rejection::snapshotAfterEvent},
        {"capture time not a number", [&](auto&, auto& s) { s.capturedAtUptime = notANumber; }, Rejection::snapshotAfterEvent},
        {"no selected Space", [](auto&, auto& s) { s.selectedSpace.reset(); }, Rejection::malformedTopology},
        {"no Spaces", [](auto&, auto& s) { s.allSpaces.clear(); }, Rejection::malformedTopology},
        {"selected Space not shown", [](auto& w, auto& s) { s.selectedSpace = w.d2; }, Rejection::malformedTopology},
        {"two current Spaces on one display, by case",
         [](auto&, auto& s) {
             // Id 9 and Desktop number 0 clash with no other Space. The one conflict left is the
             // display name, which equals DISPLAY-A apart from letter case.
             auto other = plannerSpace(9, "display-a", 0);
             s.allSpaces.push_back(other);
             s.currentSpaces.push_back(other);
         },
         Rejection::malformedTopology},
        {"two Spaces of one key", [](auto& w, auto& s) { s.allSpaces.push_back(w.d2); }, Rejection::malformedTopology},
        {"two Spaces numbered 2",
         [](auto&, auto& s) { s.allSpaces.push_back(plannerSpace(8, "DISPLAY-B", 2)); }, Rejection::desktopMissingOrAmbiguous},
        {"no Desktop 2", [](auto& w, auto&) { w.intent.desktopNumber = 9; }, Rejection::desktopMissingOrAmbiguous},
        {"Desktop shown on another display", [](auto& w, auto&) { w.intent.desktopNumber = 3; }, Rejection::targetAlreadyVisible},
        {"the active Desktop itself", [](auto& w, auto&) { w.intent.desktopNumber = 1; }, Rejection::targetAlreadyVisible},
        {"target display shows nothing",
         [](auto& w, auto& s) {
             // The new Space is listed but not added to the current ones, so display D has no
             // shown Space that the switch could replace.
             s.allSpaces.push_back(plannerSpace(7, "DISPLAY-D", 7));
             w.intent.desktopNumber = 7;
             // The geometry moves to display D as well; otherwise the case would also carry a
             // geometry of the wrong display.
             w.geometry = plannerGeometry("DISPLAY-D");
         },
         Rejection::targetDisplayVisibilityAmbiguous},
        {"no geometry", [](auto& w, auto&) { w.geometry.reset(); }, Rejection::destinationGeometryUnavailable},
        {"geometry of another display", [](auto& w, auto&) { w.geometry = plannerGeometry("DISPLAY-B"); }, Rejection::destinationGeometryUnavailable},
        {"empty visible frame",
         [](auto& w, auto&) { w.geometry->accessibilityVisibleFrame = Rect(0, 25, 1440, 0); }, Rejection::destinationGeometryUnavailable},
        {"visible frame not a number",
         [&](auto& w, auto&) { w.geometry->accessibilityVisibleFrame = Rect(0, 25, notANumber, 875); }, Rejection::destinationGeometryUnavailable},
        {"geometry named in other letter case", [](auto& w, auto&) { w.geometry = plannerGeometry("display-a"); }, std::nullopt},
    };
    for (const Case& example : cases) {
        PlannerWorld world;
        auto snapshot = world.before();
        // The change must run before the candidate is asked for, because the helper reads the
        // intent and geometry from the world at that moment.
        example.change(world, snapshot);
        const auto result = world.candidate(snapshot);
        if (example.expected) {
            // This must be an ASSERT, since the next line reads the error, which an accepted
            // result does not have. An unexpected acceptance therefore ends the whole table.
            ASSERT_FALSE(result.has_value()) << example.name;
            EXPECT_EQ(result.error(), *example.expected) << example.name << ": " << caseName(result.error());
        } else {
            // The streamed message is evaluated only when the expectation fails, so error() is not
            // read on an accepted result.
            EXPECT_TRUE(result.has_value()) << example.name << ": " << caseName(result.error());
        }
    }
}

TEST(ConfiguredDesktopShortcutRoutePlanner, TheSwitchSeenAfterTheKeyDownBecomesAPlan) {
    PlannerWorld world;
    const auto plan = Planner::confirmNativeSwitch(world.candidate(), world.after(), world.geometry);

    ASSERT_TRUE(plan.has_value()) << caseName(plan.error());
    // Compares the plan as a whole: Desktop 1 as source, Desktop 2 as target, no evidence because
    // the helper passed none, and the snapshot taken after the switch, not the one before it.
    EXPECT_EQ(*plan, (ConfiguredDesktopShortcutRoutePlan{world.intent, world.cursor, world.d1, world.d2, *world.geometry, std::nullopt, world.after()}));
}

TEST(ConfiguredDesktopShortcutRoutePlanner, ConfirmationRejections) {
    struct Case {
        std::string name;
        std::function<void(PlannerWorld&, ConfiguredDesktopShortcutSnapshot&, std::optional<DisplayGeometry>&)> change;
        std::optional<Rejection> expected;
    };
    // The key-down time is now the lower bound: 9.99 is refused and 10.0 accepted, so a snapshot
    // at exactly 10.0 passes on either side. Geometry is held more strictly than for a candidate:
    // a name differing only in letter case was accepted there and is refused here.
    const std::vector<Case> cases{
        {"captured before the key-down", [](auto&, auto& s, auto&) { s.capturedAtUptime = 9.99; }, Rejection::malformedTopology},
        {"captured at the key-down", [](auto&, auto& s, auto&) { s.capturedAtUptime = 10.0; }, std::nullopt},
        {"no selected Space", [](auto&, auto& s, auto&) { s.selectedSpace.reset(); }, Rejection::malformedTopology},
        {"target listed but not shown",
         [](auto& w, auto& s, auto&) {
             s.currentSpaces = {w.d1, w.d3, w.d5};
             // The selection goes back too, because Desktop 2 is no longer shown and a selected
             // Space must be among the shown ones.
             s.selectedSpace = w.d1;
         },
         Rejection::postEventSnapshotMissingTarget},
        {"target changed its number",
         [](auto& w, auto& s, auto&) {
             // The copy keeps its identity and changes only its number, from 2 to 6. It replaces
             // the Space in all three places so that the snapshot agrees with itself and differs
             // only from what the candidate recorded.
             auto renumbered = w.d2;
             renumbered.desktopIndex = 6;
             s.allSpaces[1] = renumbered;
             s.currentSpaces[0] = renumbered;
             s.selectedSpace = renumbered;
         },
         Rejection::postEventSnapshotMissingTarget},
        {"keyboard on display B's Space, neither source nor target",
         [](auto& w, auto& s, auto&) { s.selectedSpace = w.d3; }, Rejection::postEventTopologyMismatch},
        {"keyboard on a third Space", [](auto& w, auto& s, auto&) { s.selectedSpace = w.d5; }, Rejection::postEventTopologyMismatch},
        {"another display changed too",
         [](auto& w, auto& s, auto&) { s.currentSpaces = {w.d2, w.d3, w.d4}; }, Rejection::postEventTopologyMismatch},
        {"a display left",
         [](auto& w, auto& s, auto&) {
             // Display A did switch, but display C no longer shows a Space: three current Spaces
             // before, two after.
             s.currentSpaces = {w.d2, w.d3};
         },
         Rejection::postEventTopologyMismatch},
        {"no geometry", [](auto&, auto&, auto& g) { g.reset(); }, Rejection::postEventTopologyMismatch},
        {"geometry named in other letter case", [](auto&, auto&, auto& g) { g->identifier = "display-a"; }, Rejection::postEventTopologyMismatch},
        {"visible frame moved", [](auto&, auto&, auto& g) { g->appKitVisibleFrame = Rect(0, 0, 1440, 870); }, Rejection::postEventTopologyMismatch},
    };
    for (const Case& example : cases) {
        PlannerWorld world;
        // Taken before the change runs, so the candidate records the untouched world and each
        // change affects only the later snapshot and the copied geometry.
        const auto candidate = world.candidate();
        auto snapshot = world.after();
        auto geometry = world.geometry;
        example.change(world, snapshot, geometry);
        const auto result = Planner::confirmNativeSwitch(candidate, snapshot, geometry);
        if (example.expected) {
            ASSERT_FALSE(result.has_value()) << example.name;
            EXPECT_EQ(result.error(), *example.expected) << example.name << ": " << caseName(result.error());
        } else {
            EXPECT_TRUE(result.has_value()) << example.name << ": " << caseName(result.error());
        }
    }
}

// The press came from Desktop 3 on display B: the keyboard may stay there
// while display A switches.
TEST(ConfiguredDesktopShortcutRoutePlanner, ASwitchOnAnotherDisplayThanTheKeyboardConfirms) {
    PlannerWorld world;
    auto before = world.before();
    // Only the keyboard's Space differs from before(). Display A still shows Desktop 1, so the
    // source becomes Desktop 3 while the replaced Space stays Desktop 1.
    before.selectedSpace = world.d3;
    const auto candidate = world.candidate(before);
    ASSERT_TRUE(candidate.has_value());
    EXPECT_EQ(candidate->sourceSpace, world.d3);
    EXPECT_EQ(candidate->replacedVisibleSpace, world.d1);

    auto after = world.after();
    // The same selection is a postEventTopologyMismatch in the table above, where the press came
    // from Desktop 1. It passes here because Desktop 3 is the source.
    after.selectedSpace = world.d3;
    EXPECT_TRUE(Planner::confirmNativeSwitch(*candidate, after, world.geometry).has_value());
}

TEST(ConfiguredDesktopShortcutRoutePlanner, RejectionsAreTracedByCaseName) {
    // The expected text is the exact spelling of the enumerator, so renaming one also changes what
    // is traced.
    EXPECT_EQ(caseName(Rejection::snapshotAfterEvent), "snapshotAfterEvent");
    EXPECT_EQ(caseName(Rejection::targetDisplayVisibilityAmbiguous), "targetDisplayVisibilityAmbiguous");
    EXPECT_EQ(caseName(Rejection::postEventTopologyMismatch), "postEventTopologyMismatch");
}

TEST(ConfiguredDesktopShortcutTransactions, TheGenerationGrowsAndALeaseIsTakenOutOnce) {
    ConfiguredDesktopShortcutAuthority authority;
    EXPECT_EQ(authority.generation(), 0u);
    // advance() returns the new generation, not the one before it.
    EXPECT_EQ(authority.advance(), 1u);
    EXPECT_EQ(authority.generation(), 1u);

    PlannerWorld world;
    ConfiguredDesktopShortcutTransactionStore store;
    const FocusTransitionID transition = FocusTransitionID{4};
    ConfiguredDesktopShortcutTransactionLease lease{Planner::confirmNativeSwitch(world.candidate(), world.after(), world.geometry).value(), {}};
    store.set(lease, transition);
    // remove() hands the lease over and deletes it in one step, so a second call for the same
    // transition finds nothing.
    ASSERT_TRUE(store.remove(transition));
    EXPECT_EQ(store.remove(transition), std::nullopt);
}

}  // namespace
}  // namespace corvane::testing
