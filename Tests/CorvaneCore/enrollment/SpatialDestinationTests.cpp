/*
 * One window is opened in a known layout, and enrollment is asked for its WorkArea from window
 * list rows and an observed frame. The table covers agreement between the two, ambiguity, ties and
 * the share lying on the display. The last test covers when a saved place goes before the
 * geometry, so there the two sources deliberately point to different WorkAreas.
 */
#include <gtest/gtest.h>

#include "EnrollmentLayoutWorld.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "Support/retirement/FakeWindowPlacementMemory.hpp"

namespace corvane::testing {
namespace {

// The window must have a number, as it is dereferenced. Bounds are given apart from the window's
// own frame, and the casts cut off fractions, so 818.5 would become 818; fractional positions
// belong in the observed frame.
DebugWindowSnapshot rowOf(const ManagedWindow& window, const Rect& bounds, std::int64_t layer = 0) {
    return DebugWindowSnapshot{.order = 0,
                               .windowID = *window.windowID(),
                               .ownerPID = window.pid(),
                               .ownerName = window.appName(),
                               .name = window.title(),
                               .layer = layer,
                               .bounds = {static_cast<std::int64_t>(bounds.minX()), static_cast<std::int64_t>(bounds.minY()),
                                          static_cast<std::int64_t>(bounds.width()), static_cast<std::int64_t>(bounds.height())}};
}

// The name becomes the test's suffix, so it has to be unique and made of letters and digits. An
// empty expected value means no WorkArea may be chosen.
struct SpatialCase {
    std::string name;
    bool canonicalIdentity;
    DesktopWorkAreaConfiguration layout;
    std::vector<Rect> rows;
    Rect observed;
    std::optional<std::int64_t> expected;
};

class SpatialDestination : public ::testing::TestWithParam<SpatialCase> {};

TEST_P(SpatialDestination, FindsTheWorkAreaTheWindowSitsIn) {
    const auto& c = GetParam();
    AppConfiguration configuration;
    configuration.canonicalIdentityEnabled = c.canonicalIdentity;
    EnrollmentLayoutWorld world(configuration);
    world.layout(c.layout);
    const auto window = world.open("Mail", "Inbox");
    std::vector<DebugWindowSnapshot> rows;
    // All rows carry the same window number, so two bounds stand for two rows of one window.
    for (const auto& bounds : c.rows) rows.push_back(rowOf(*window, bounds));

    const auto destination = world.manager->enrollment().spatialDestinationWorkArea(window, *world.profile, rows, c.observed);

    EXPECT_EQ(destination ? std::optional(destination->id()) : std::nullopt, c.expected);
}

const Rect kSpatialRight(800, 200, 400, 300);
// Two opposite corners with a wide gap between them, so a window can lie on the display and still
// touch neither WorkArea.
const DesktopWorkAreaConfiguration kSpatialCorners = configuration(1, {{1, 0, 0, 0.2, 0.2}, {2, 0.8, 0.8, 0.2, 0.2}});

// Agreement allows a difference of 18 points inclusive: 818 against 800 passes, 818.5 does not.
// The halves meet at 720, so a window from 620 to 820 overlaps each by 100 and the first wins. On
// a display 1440 wide, a window 500 wide starting at 1345 shows 95, or 19 percent, and starting at
// 1340 shows 100, the 20 percent that suffices.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpatialDestination,
    ::testing::Values(SpatialCase{"OneRowAgrees", true, halves(), {kSpatialRight}, kSpatialRight, 2},
                      SpatialCase{"TwoRowsOfTheWindowAreAmbiguous", true, halves(), {kSpatialRight, kSpatialRight}, kSpatialRight, std::nullopt},
                      SpatialCase{"EighteenPointsAgree", true, halves(), {kSpatialRight}, Rect(818, 200, 400, 300), 2},
                      SpatialCase{"EighteenAndAHalfDoNot", true, halves(), {kSpatialRight}, Rect(818.5, 200, 400, 300), std::nullopt},
                      SpatialCase{"AnEqualOverlapTieGivesTheFirstWorkArea", true, halves(), {Rect(620, 100, 200, 300)}, Rect(620, 100, 200, 300),
                                  1},
                      SpatialCase{"WithoutCanonicalIdentityNineteenPercentOnTheDisplay", false, halves(), {Rect(1345, 100, 500, 300)},
                                  Rect(1345, 100, 500, 300), std::nullopt},
                      SpatialCase{"WithoutCanonicalIdentityTwentyPercent", false, halves(), {Rect(1340, 100, 500, 300)},
                                  Rect(1340, 100, 500, 300), 2},
                      SpatialCase{"TheFirstQualifyingRowDecidesEvenForNone", false, kSpatialCorners,
                                  {Rect(600, 400, 200, 150), Rect(20, 20, 100, 100)}, Rect(600, 400, 200, 150), std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(SpatialRecoveryDestination, TheSavedPlaceComesFirstWithoutAModelAndForRecoveryWindows) {
    EnrollmentLayoutWorld world;
    world.layout(halves());
    const auto window = world.open("Mail", "Inbox", kSpatialRight);
    const std::vector rows{rowOf(*window, kSpatialRight)};
    // The saved place is 1 while the frame lies in 2, so each result tells which source was used.
    world.placementMemory->savedWorkAreas[world.windowNumbers.at("Inbox")] = 1;
    const auto recovered = [&] { return world.manager->enrollment().spatialRecoveryDestinationWorkArea(window, *world.profile, rows, kSpatialRight)->id(); };

    EXPECT_EQ(recovered(), 1) << "a Desktop without a model: the saved place, although the window sits in 2";
    world.profile->setInitialized(true);
    EXPECT_EQ(recovered(), 2) << "a modelled Desktop: where it sits";
    // The lookup reports this Desktop's Space for any window, which makes the row's window one of
    // its recovery windows. The model stays initialised, so the recording alone turns the answer
    // from 2 back to 1.
    world.manager->enrollment().recordInitializationRecoveryWindows(*world.profile, world.space, rows, [&](std::int64_t) {
        return std::optional<std::set<std::uint64_t>>{{world.space.id64}};
    });
    EXPECT_EQ(recovered(), 1) << "a recovery window of the Desktop: the saved place again";
}

}  // namespace
}  // namespace corvane::testing
