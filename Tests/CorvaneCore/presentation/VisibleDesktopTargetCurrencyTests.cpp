/*
 * Captures evidence of the Desktop on screen and checks when that evidence stops being current.
 * The fixture builds a currency over a LayoutWorld; capture() records the state, and isCurrent()
 * compares the record with the world as it is later. One test changes the world between these two
 * calls, one feeds capture() hand-made topologies, and one edits the evidence itself.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "VisibleTargetWorld.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"

namespace corvane {
namespace {

struct VisibleTargetTest : ::testing::Test {
    // Builds a new currency over the same world on each call and parks it in currency_, so the
    // returned reference is good until the next call. Evidence taken through one currency is
    // therefore judged by another, which works because the evidence carries what is compared.
    const VisibleDesktopTargetCurrency& currency() { return *(currency_ = testing::visibleTargetCurrency(world)); }
    std::shared_ptr<VisibleDesktopTargetCurrency> currency_;

    testing::LayoutWorld world;
};

TEST_F(VisibleTargetTest, CapturesTheShownDesktopAndKeepsItCurrentUntilAnythingChanges) {
    const auto evidence = currency().capture(*world.profile);
    ASSERT_TRUE(evidence.has_value());
    EXPECT_EQ(evidence->space, world.space);
    EXPECT_TRUE(currency().isCurrent(*evidence));

    struct Case {
        std::string name;
        std::function<void(testing::LayoutWorld&)> change;
    };
    const std::vector<Case> cases{
        {"the Space generation advanced", [](testing::LayoutWorld& w) { w.desktopShortcutAuthority->currentGeneration += 1; }},
        {"the system layout generation advanced", [](testing::LayoutWorld& w) { w.geometryGate.generation += 1; }},
        {"another Space is shown", [](testing::LayoutWorld& w) { w.spaces->show(testing::nativeSpace(2, "SPACE-2", w.displayIdentifier)); }},
        {"the Desktop's index changed",
         [](testing::LayoutWorld& w) {
             // The edit touches currentSpaces alone; allSpaces keeps the old index. A Desktop that
             // was at index n is now shown at n + 1, which no longer matches what was captured.
             auto snapshot = w.spaces->spaceSnapshot();
             for (auto& space : snapshot.currentSpaces) space.desktopIndex += 1;
             w.spaces->setSnapshot(snapshot);
         }},
        {"the Space became full screen",
         [](testing::LayoutWorld& w) {
             auto snapshot = w.spaces->spaceSnapshot();
             for (auto& space : snapshot.currentSpaces) space.kind = NativeSpaceKind::fullScreen();
             w.spaces->setSnapshot(snapshot);
         }},
        {"management was paused", [](testing::LayoutWorld& w) { w.managementState->setPaused(true); }},
        {"the runtime is shutting down", [](testing::LayoutWorld& w) { w.modelRuntime->beginShutdown(); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testing::LayoutWorld w;
        // The same currency is kept across the change, so the refusal comes from its reading the
        // world again and not from a rebuilt object.
        const auto caseCurrency = testing::visibleTargetCurrency(w);
        const auto captured = caseCurrency->capture(*w.profile);
        // Without this check a capture that failed from the start would leave nothing valid to
        // compare after the change.
        ASSERT_TRUE(captured.has_value());
        testCase.change(w);
        EXPECT_FALSE(caseCurrency->isCurrent(*captured));
    }
}

// A Desktop is captured when it is among the shown Spaces exactly once, its key occurs once in the
// full list, and it equals the expected Space if one was given. Ambiguity gives no evidence rather
// than a first match.
TEST_F(VisibleTargetTest, CaptureNeedsExactlyOneShownMatchAndAUniqueKey) {
    const auto display = world.displayIdentifier;
    NativeSpaceInfo lowerCaseDisplay = world.space;
    // The cast to unsigned char is needed because std::tolower has undefined behaviour for
    // negative char values. The Space stays the same apart from the letter case of its display,
    // and that difference must not prevent a match.
    for (auto& character : lowerCaseDisplay.displayIdentifier) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    NativeSpaceInfo onSecondDisplay = world.space;
    onSecondDisplay.displayIdentifier = "SECOND-DISPLAY";
    struct Case {
        std::string name;
        NativeSpaceSnapshot topology;
        std::optional<NativeSpaceInfo> expected;
        bool captures;
    };
    // Each topology lists all Spaces first, then the shown ones, then the selected one. In the
    // third case the Desktop is in the first list, but the second holds SPACE-2 alone, so being
    // known is not enough to be captured.
    const std::vector<Case> cases{
        {"shown", {{world.space}, {world.space}, world.space}, std::nullopt, true},
        {"display identifier in another letter case", {{lowerCaseDisplay}, {lowerCaseDisplay}, lowerCaseDisplay}, std::nullopt, true},
        {"present but not shown", {{world.space, testing::nativeSpace(2, "SPACE-2", display)}, {testing::nativeSpace(2, "SPACE-2", display)}, {}},
         std::nullopt, false},
        {"its key twice among all Spaces", {{world.space, world.space}, {world.space}, world.space}, std::nullopt, false},
        {"shown on two displays", {{world.space}, {world.space, world.space}, world.space}, std::nullopt, false},
        {"expected with another Desktop index",
         {{world.space}, {world.space}, world.space},
         [&] {
             // With the Desktop at index n in the topology, n + 1 is expected here. The key still
             // matches, yet the capture is refused.
             auto other = world.space;
             other.desktopIndex += 1;
             return other;
         }(),
         false},
    };
    for (const auto& testCase : cases) {
        // The topology passed in is used instead of the world's own snapshot, so the world can
        // stay unchanged through the whole table.
        const auto evidence = currency().capture(*world.profile, {.topology = testCase.topology, .expectedSpace = testCase.expected});
        EXPECT_EQ(evidence.has_value(), testCase.captures) << testCase.name;
    }
}

TEST_F(VisibleTargetTest, AHalfPointChangeOfTheDisplayMakesTheEvidenceStale) {
    auto evidence = currency().capture(*world.profile);
    ASSERT_TRUE(evidence.has_value());
    // Editing the evidence has the same effect as resizing the display. If the visible height were
    // 800 points, the evidence would now say 799.5, so a comparison rounded to whole points could
    // miss the change.
    evidence->displayGeometry.appKitVisibleFrame.size.height -= 0.5;
    EXPECT_FALSE(currency().isCurrent(*evidence));
}

}  // namespace
}  // namespace corvane
