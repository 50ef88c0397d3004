/*
 * Checks how the remembered target of directional commands is cleared, superseded or rebased, and
 * that outdated callers cannot wipe newer state. That state has three parts: a logical focus, an
 * anchor and a launch destination held by the arbiter. The first two share one generation counter,
 * while the destination is identified by a revision, so a conditional clear has to match both.
 * IntentWorld builds a DirectionalIntent over the two stores and fakes for its surroundings, and
 * the tests read results from the counter, the change callback and the trace lines.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/navigation/DirectionalIntent.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "Support/system/FakeNativeSpaceProvider.hpp"

namespace corvane::testing {
namespace {

const Uuid kRevision = *Uuid::fromString("00000000-0000-0000-0000-0000000000A1");
const Uuid kOtherRevision = *Uuid::fromString("00000000-0000-0000-0000-0000000000B2");

struct IntentWorld {
    IntentWorld() : runtime(deterministicTestOptions(testSeed())) {
        // Counts callbacks of the focus store alone; changes to the anchor show up in the
        // generation but not here.
        focus->changeHandler().set([this] { ++focusChanges; });
        // leftSpace and leftOther are on one display whose identifier is spelled in different
        // case, so a case-sensitive comparison would find one of them where two are expected.
        spaces->setSnapshot({.allSpaces = {}, .currentSpaces = {leftSpace, rightSpace, leftOther}, .selectedSpace = leftSpace});
    }

    std::uint64_t generation() const { return sharedGeneration->value(); }
    std::vector<std::string> traces() const { return systemLog.traceLines(); }
    bool traced(const std::string& event) const {
        // The event name must be followed by a space or end the line, so a name that is the
        // beginning of a longer one does not match it.
        return std::ranges::any_of(traces(), [&](const std::string& line) { return line.find("event=" + event + " ") != std::string::npos || line.ends_with("event=" + event); });
    }
    void setDestination(const Uuid& revision) {
        arbiter->destination = WorkAreaLaunchDestination{.revision = revision, .nativeSpaceID = leftSpace.key(), .displayIdentifier = "display-a", .workAreaID = 2};
    }
    LogicalWorkAreaFocus logicalFocus(const std::string& display, std::int64_t workAreaID = 2) const {
        // The two zeros are the Space and geometry generations; the last two values describe the
        // source, which a rebase has to carry over.
        return {leftSpace.key(), display, workAreaID, 0, 0, 42, "com.example.mail"};
    }
    std::shared_ptr<DesktopProfile> leftProfile(std::int64_t selected) const {
        auto profile = std::make_shared<DesktopProfile>(1, leftSpace.key(), leftSpace.uuid, "DISPLAY-A");
        // The layer holds WorkAreas 1 and 2 as left and right halves, whatever the selected ID is,
        // so passing 9 gives a selection that does not exist.
        profile->setWorkAreas({{1, std::make_shared<WorkArea>(1, 0, 0, 0.5, 1)}, {2, std::make_shared<WorkArea>(2, 0.5, 0, 0.5, 1)}});
        profile->setSelectedWorkAreaID(selected);
        return profile;
    }

    DeterministicRuntime runtime;
    RecordingSystemLog systemLog;
    SessionHealthMonitor health;
    AppLog log{runtime.clock(), systemLog, health};
    NativeSpaceInfo leftSpace{.id64 = 1, .managedSpaceID = 1, .uuid = "L1", .displayIdentifier = "DISPLAY-A", .desktopIndex = 1};
    NativeSpaceInfo rightSpace{.id64 = 2, .managedSpaceID = 2, .uuid = "R1", .displayIdentifier = "DISPLAY-B", .desktopIndex = 2};
    NativeSpaceInfo leftOther{.id64 = 3, .managedSpaceID = 3, .uuid = "L0", .displayIdentifier = "display-a", .desktopIndex = 3};
    // Both stores get this one counter, so a caller that captured the number notices a change in
    // either of them.
    std::shared_ptr<DirectionalIntentGeneration> sharedGeneration = std::make_shared<DirectionalIntentGeneration>();
    std::shared_ptr<LogicalWorkAreaFocusStore> focus = std::make_shared<LogicalWorkAreaFocusStore>(sharedGeneration);
    std::shared_ptr<WorkAreaNavigationAnchorStore> anchor = std::make_shared<WorkAreaNavigationAnchorStore>(sharedGeneration);
    std::shared_ptr<RecordingLaunchArbiter> arbiter = std::make_shared<RecordingLaunchArbiter>();
    std::shared_ptr<FakeNativeSpaceProvider> spaces = std::make_shared<FakeNativeSpaceProvider>();
    std::shared_ptr<FakeConfiguredDesktopShortcutAuthority> shortcuts = std::make_shared<FakeConfiguredDesktopShortcutAuthority>();
    AutomaticGeometryAuthorityGate geometryGate;
    DirectionalIntent intent{{focus, anchor, arbiter, spaces, shortcuts, geometryGate, log}};
    int focusChanges = 0;
};

TEST(DirectionalIntent, clearingAllOfItClearsWhatThereIsAndNothingIsNotAChange) {
    IntentWorld world;
    EXPECT_FALSE(world.intent.clearAllDirectionalIntent("wake"));
    EXPECT_EQ(world.generation(), 0u);
    EXPECT_TRUE(world.traces().empty());

    // A destination alone is enough; both stores are still cleared.
    world.setDestination(kRevision);
    EXPECT_TRUE(world.intent.clearAllDirectionalIntent("wake"));
    // From 0 to 2: the focus store and the anchor store each add one, although both were empty and
    // only the destination was held.
    EXPECT_EQ(world.generation(), 2u);
    EXPECT_EQ(world.arbiter->destinationClears, 1);
    EXPECT_EQ(world.focusChanges, 1);
    ASSERT_EQ(world.traces().size(), 1u);
    const std::string line = world.traces().front();
    EXPECT_NE(line.find("workspace.directional-focus.intent-cleared"), std::string::npos);
    EXPECT_NE(line.find("reason=wake"), std::string::npos);
    // Both Spaces shown on the destination's display, ignoring case, sorted.
    EXPECT_NE(line.find("destinationVisibleSpaces=\"display:any|space-uuid:L0,display:any|space-uuid:L1\""), std::string::npos) << line;
    EXPECT_NE(line.find("currentDestinationRevision=00000000-0000-0000-0000-0000000000A1"), std::string::npos) << line;
    EXPECT_NE(line.find("expectedDestinationRevision=none"), std::string::npos) << line;
}

TEST(DirectionalIntent, theConditionalClearActsOnlyOnWhatTheCallerSaw) {
    const struct Case {
        const char* name;
        std::optional<Uuid> destination;
        // No value is itself an expectation here, namely that no destination is held. That is why
        // the last row refuses, while the call without this argument in the test above clears a
        // held destination.
        std::optional<Uuid> expected;
        bool staleGeneration;
        bool cleared;
    } cases[] = {
        {"matching revision", kRevision, kRevision, false, true},
        {"another revision", kRevision, kOtherRevision, false, false},
        {"stale generation keeps a matching destination", kRevision, kRevision, true, false},
        {"no revision expected and none held", std::nullopt, std::nullopt, false, true},
        {"no revision expected but one held", kRevision, std::nullopt, false, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        IntentWorld world;
        if (testCase.destination) world.setDestination(*testCase.destination);
        world.focus->set(world.logicalFocus("DISPLAY-A"));
        const std::uint64_t captured = world.generation();
        // Setting the anchor moves the shared generation past the captured one, so the clear is
        // refused even though the revision matches and the focus itself did not change.
        if (testCase.staleGeneration) world.anchor->set({});

        const std::uint64_t before = world.generation();
        EXPECT_EQ(world.intent.clearAllDirectionalIntent("click", testCase.expected, captured), testCase.cleared);
        EXPECT_EQ(world.generation(), before + (testCase.cleared ? 1 : 0));
        EXPECT_EQ(world.focus->focus().has_value(), !testCase.cleared);
        EXPECT_EQ(world.arbiter->destination.has_value(), testCase.destination.has_value() && !testCase.cleared);
        EXPECT_TRUE(world.traced(testCase.cleared ? "workspace.directional-focus.intent-cleared" : "workspace.directional-focus.clear-ignored-stale"));
    }
}

TEST(DirectionalIntent, preservingTheLaunchHandoffClearsBothStoresAlwaysAndKeepsTheDestination) {
    IntentWorld world;
    world.setDestination(kRevision);
    // The result tells whether either store held something, not whether a clear took place: both
    // were empty, so it is false, yet the generation goes up by two. The held destination does not
    // count, as it is preserved.
    EXPECT_FALSE(world.intent.clearLogicalWorkAreaFocus("new-external-activation-transition", true));
    EXPECT_EQ(world.generation(), 2u);
    EXPECT_EQ(world.focusChanges, 1) << "the callback fires even with nothing held";
    EXPECT_TRUE(world.arbiter->destination.has_value());
    EXPECT_EQ(world.arbiter->destinationClears, 0);
    EXPECT_TRUE(world.traces().empty());

    world.anchor->set({});
    EXPECT_TRUE(world.intent.clearLogicalWorkAreaFocus("new-external-activation-transition", true));
    // The call before has emptied both stores, so the destination, no longer preserved, is what
    // makes this one return true.
    EXPECT_TRUE(world.intent.clearLogicalWorkAreaFocus("new-workarea-selection-transition", false));
    EXPECT_EQ(world.arbiter->destinationClears, 1) << "without the handoff the destination goes too";
}

TEST(DirectionalIntent, supersedingTheDestinationLeavesTheStoresAndTheGenerationAlone) {
    IntentWorld world;
    world.setDestination(kRevision);
    world.focus->set(world.logicalFocus("DISPLAY-A"));
    const std::uint64_t before = world.generation();
    // The mismatching revision goes first, while the destination is still there; the matching call
    // below then proves that the refused one left it in place.
    EXPECT_FALSE(world.intent.supersedeWorkAreaLaunchDestination("launch", kOtherRevision));
    EXPECT_TRUE(world.traced("workspace.launch-destination.clear-ignored-stale"));
    EXPECT_TRUE(world.intent.supersedeWorkAreaLaunchDestination("launch", kRevision));
    EXPECT_TRUE(world.traced("workspace.launch-destination.cleared"));
    EXPECT_EQ(world.generation(), before);
    EXPECT_TRUE(world.focus->focus().has_value());
}

TEST(DirectionalIntent, aRebaseMovesIntentThatPointsAtTheDesktopToItsSelectedWorkArea) {
    {
        SCOPED_TRACE("the anchor, its display differing in case");
        IntentWorld world;
        world.shortcuts->currentGeneration = 5;
        // The stored Space generation 0 is behind the current 5, and the anchor is rebased all the
        // same: it gets the profile's display spelling, WorkArea 2 and generation 5.
        world.anchor->set({world.leftSpace.key(), "display-a", 1, 0, 0});
        world.intent.rebaseDirectionalIntentAfterLayoutChange(*world.leftProfile(2));
        EXPECT_EQ(world.anchor->anchor(), (WorkAreaNavigationAnchor{world.leftSpace.key(), "DISPLAY-A", 2, 5, 0}));
        EXPECT_FALSE(world.focus->focus().has_value());
        EXPECT_TRUE(world.traced("workspace.directional-focus.rebased-after-layout-change"));
    }
    {
        SCOPED_TRACE("only the logical focus matched: the anchor is set too, the source kept");
        IntentWorld world;
        world.focus->set(world.logicalFocus("DISPLAY-A", 1));
        world.intent.rebaseDirectionalIntentAfterLayoutChange(*world.leftProfile(2));
        EXPECT_EQ(world.anchor->anchor()->workAreaID, 2);
        EXPECT_EQ(world.focus->focus(), world.logicalFocus("DISPLAY-A", 2));
    }
    {
        SCOPED_TRACE("the selected WorkArea is missing from the layer");
        IntentWorld world;
        world.anchor->set({world.leftSpace.key(), "DISPLAY-A", 1, 0, 0});
        const std::uint64_t before = world.generation();
        // Selecting 9 when the layer has 1 and 2 leaves no place to move to, so the old anchor
        // stays and the generation stands still.
        world.intent.rebaseDirectionalIntentAfterLayoutChange(*world.leftProfile(9));
        EXPECT_EQ(world.generation(), before);
        EXPECT_EQ(world.anchor->anchor()->workAreaID, 1);
    }
}

}  // namespace
}  // namespace corvane::testing
