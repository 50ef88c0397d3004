/*
 * Checks how SystemDisplayGeometryProvider turns the screens and window server of a simulated
 * desktop into frames in AppKit coordinates, which rise from the bottom left, and accessibility
 * coordinates, which run down from the top left. For an identifier it cannot match, geometry falls
 * back to the main screen, while exactGeometry returns nothing. The last test uses a counting
 * provider to show that DisplayGeometryReading asks its provider once and keeps the answer.
 */
#include "CorvaneCore/model/SystemDisplayGeometryProvider.hpp"

#include "CorvaneCore/model/DisplayGeometryReading.hpp"

#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvane {
namespace {

constexpr const char* kMainUUID = "6B8B4567-0000-4000-8000-00000000000A";
constexpr const char* kSideUUID = "327B23C6-0000-4000-8000-00000000000B";

// Two displays side by side, each with a Space. The unequal heights, 900 and 1080, matter: with
// equal ones the side display would have the same vertical origin, 0, in both coordinate systems.
class DisplayGeometryTest : public ::testing::Test {
protected:
    DisplayGeometryTest() {
        // Top-left coordinates as the window server reports them: the side
        // display hangs 180 points lower than the main one's bottom edge.
        mainDisplay = world->addDisplay({.uuid = kMainUUID, .bounds = Rect(0, 0, 1440, 900)});
        sideDisplay = world->addDisplay({.uuid = kSideUUID, .bounds = Rect(1440, 0, 1920, 1080)});
        mainSpace = world->addSpace(mainDisplay);
        sideSpace = world->addSpace(sideDisplay);
        // Showing this Space makes its display the main screen, the one the fallback returns.
        world->showSpace(mainSpace);
    }

    SystemDisplayGeometryProvider provider() {
        const PlatformServices services = world->services();
        return SystemDisplayGeometryProvider(services.screens, services.windowServer);
    }

    // The runtime must stay declared before world: members are initialized in this order and world
    // is made from it. On destruction world is released first.
    DeterministicRuntime runtime{deterministicTestOptions()};
    std::shared_ptr<SimDesktop> world = SimDesktop::make(runtime);
    DisplayID mainDisplay = 0;
    DisplayID sideDisplay = 0;
    SpaceID mainSpace = 0;
    SpaceID sideSpace = 0;
};

TEST_F(DisplayGeometryTest, ASecondScreenIsDescribedInBothCoordinateSystems) {
    const auto side = provider().geometry(std::string(kSideUUID));
    ASSERT_TRUE(side);
    EXPECT_EQ(side->identifier, kSideUUID);
    // The flip uses the main screen's height: 900 - (0 + 1080) = -180.
    EXPECT_EQ(side->appKitFrame, Rect(1440, -180, 1920, 1080));
    EXPECT_EQ(side->accessibilityFrame, Rect(1440, 0, 1920, 1080));
    // The visible frame leaves out a 24-point menu bar at the top.
    EXPECT_EQ(side->appKitVisibleFrame, Rect(1440, -180, 1920, 1056));
    // Cutting the bar off the top moves the origin only here, from 0 to 24. In AppKit coordinates
    // the origin is the bottom edge, so just the height shrinks.
    EXPECT_EQ(side->accessibilityVisibleFrame, Rect(1440, 24, 1920, 1056));
}

TEST_F(DisplayGeometryTest, LookupsMatchIdentifiersIgnoringCaseAndOnlyTheFallbackAnswersForAnUnknownOne) {
    // A match in another letter case returns the server's own spelling, and an empty identifier is
    // treated like an unknown one.
    const struct {
        const char* name;
        std::optional<std::string> identifier;
        std::optional<std::string> withFallback;
        std::optional<std::string> exact;
    } cases[] = {
        {"the identifier as the server writes it", std::string(kSideUUID), kSideUUID, kSideUUID},
        {"the identifier in lower case", "327b23c6-0000-4000-8000-00000000000b", kSideUUID, kSideUUID},
        {"an identifier of no display", "00000000-0000-4000-8000-000000000000", kMainUUID, std::nullopt},
        {"an empty identifier", std::string(), kMainUUID, std::nullopt},
        {"no identifier", std::nullopt, kMainUUID, std::nullopt},
    };
    const auto geometries = provider();
    for (const auto& row : cases) {
        const auto withFallback = geometries.geometry(row.identifier);
        const auto exact = geometries.exactGeometry(row.identifier);
        EXPECT_EQ(withFallback ? std::optional(withFallback->identifier) : std::nullopt, row.withFallback) << row.name;
        EXPECT_EQ(exact ? std::optional(exact->identifier) : std::nullopt, row.exact) << row.name;
    }
}

TEST_F(DisplayGeometryTest, TheFallbackIsTheMainScreenNotTheFirstOne) {
    // The side display was added second, so a fallback that took the first screen would still
    // return kMainUUID here.
    world->showSpace(sideSpace);
    const auto fallback = provider().geometry(std::string("no such display"));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->identifier, kSideUUID);
    // Accessibility coordinates still flip at the menu-bar screen's top edge.
    EXPECT_EQ(fallback->accessibilityFrame, Rect(1440, 0, 1920, 1080));
}

TEST_F(DisplayGeometryTest, ADisplayWithoutUUIDIsNamedByItsNumberAndAScreenWithoutNumberIsLeftOut) {
    const DisplayID plain = world->addDisplay({.hasUUID = false, .bounds = Rect(-800, 0, 800, 600)});
    const auto geometries = provider();
    const auto byNumber = geometries.exactGeometry(std::to_string(plain));
    ASSERT_TRUE(byNumber);
    EXPECT_EQ(byNumber->accessibilityFrame, Rect(-800, 0, 800, 600));

    // Index 1 is the side display, the second one added. The provider was built before this change
    // and still sees it, so it cannot rely on a copy of the screens taken at construction.
    world->configure([](SimDesktopState& state) { state.displays[1].reportsScreenNumber = false; });
    EXPECT_EQ(geometries.exactGeometry(std::string(kSideUUID)), std::nullopt);
    EXPECT_EQ(geometries.geometry(std::string(kSideUUID))->identifier, kMainUUID);
}

TEST(DisplayGeometryWithoutScreensTest, NoScreensGiveNoGeometry) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    const auto world = SimDesktop::make(runtime);
    const PlatformServices services = world->services();
    const SystemDisplayGeometryProvider geometries(services.screens, services.windowServer);
    // Even the fallback has nothing to return when there is no main screen.
    EXPECT_EQ(geometries.geometry(std::nullopt), std::nullopt);
    EXPECT_EQ(geometries.exactGeometry(std::string("1")), std::nullopt);
}

// Counts its reads, and answers with whatever display it holds now.
class CountingDisplayGeometry final : public DisplayGeometryProviding {
public:
    // Forwards to exactGeometry so that a read through either method is counted.
    std::optional<DisplayGeometry> geometry(const std::optional<std::string>& displayIdentifier) const override { return exactGeometry(displayIdentifier); }
    std::optional<DisplayGeometry> exactGeometry(const std::optional<std::string>& displayIdentifier) const override {
        ++reads;
        asked = displayIdentifier;
        return display;
    }

    std::optional<DisplayGeometry> display;
    // The counter and the last request change inside const methods, so both must be mutable.
    mutable int reads = 0;
    mutable std::optional<std::string> asked;
};

// A pass keeps one reading for every window it judges: the display is read
// the first time it is needed and not again, and a reading never needed
// never reaches its provider (which a test world may not have).
TEST(DisplayGeometryReadingTest, ReadsItsDisplayOnceWhenFirstAskedAndANewReadingReadsAgain) {
    CountingDisplayGeometry provider;
    provider.display = DisplayGeometry{kMainUUID, Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), Rect(0, 0, 1440, 900), Rect(0, 25, 1440, 875)};
    const DisplayGeometryReading reading(&provider, std::string(kMainUUID));
    EXPECT_EQ(provider.reads, 0);

    EXPECT_EQ(reading.exactGeometry(), provider.display);
    // With the provider's display gone, the next answer can only come from what the reading kept.
    provider.display.reset();
    EXPECT_EQ(reading.exactGeometry()->identifier, kMainUUID) << "kept for the rest of the reading's work";
    EXPECT_EQ(provider.reads, 1);
    EXPECT_EQ(provider.asked, std::string(kMainUUID));

    EXPECT_EQ(DisplayGeometryReading(&provider, std::string(kMainUUID)).exactGeometry(), std::nullopt) << "the next reading sees the change";
    EXPECT_EQ(provider.reads, 2);

    const DisplayGeometryReading unused(nullptr, std::nullopt);
}

}  // namespace
}  // namespace corvane
