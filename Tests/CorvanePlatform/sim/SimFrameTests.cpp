#include "SimDesktopFixture.hpp"

namespace corvane::testing {
namespace {

std::optional<Rect> readFrame(Accessibility& ax, const AXElement& element) {
    const auto answer = ax.copyMultipleAttributeValues(element, {"AXPosition", "AXSize"});
    if (answer.error != AXError::success || !answer.values || answer.values->size() != 2) return std::nullopt;
    auto origin = (*answer.values)[0].pointValue();
    auto size = (*answer.values)[1].sizeValue();
    if (!origin || !size) return std::nullopt;
    return Rect(*origin, *size);
}

void writeFrame(Accessibility& ax, const AXElement& element, const Rect& frame) {
    ASSERT_EQ(ax.setAttributeValue(element, "AXSize", frame.size), AXError::success);
    ASSERT_EQ(ax.setAttributeValue(element, "AXPosition", frame.origin), AXError::success);
}

TEST_F(SimDesktopTest, WindowWithAMinimumSizeKeepsItsMinimum) {
    world().configureWindow(number("Start"), [](SimWindow& window) { window.minimumSize = Size{500, 400}; });
    writeFrame(ax(), element("Start"), Rect(10, 30, 300, 450));
    EXPECT_EQ(readFrame(ax(), element("Start")), Rect(10, 30, 500, 450));
    EXPECT_EQ(world().windowFrame(number("Start")), Rect(10, 30, 500, 450));
}

TEST_F(SimDesktopTest, ClampingWindowStaysInsideItsArea) {
    world().configureWindow(number("Start"), [](SimWindow& window) { window.clampArea = Rect(0, 24, 1440, 876); });
    writeFrame(ax(), element("Start"), Rect(1000, 500, 2000, 600));
    EXPECT_EQ(readFrame(ax(), element("Start")), Rect(0, 300, 1440, 600));
}

TEST_F(SimDesktopTest, SettlingWindowReachesItsFrameOnlyAfterItsReads) {
    const auto original = world().accessibilityFrame(number("Start"));
    world().configureWindow(number("Start"), [](SimWindow& window) { window.settleReads = 2; });
    const Rect target(300, 200, 640, 480);
    writeFrame(ax(), element("Start"), target);

    EXPECT_EQ(readFrame(ax(), element("Start")), original);
    EXPECT_EQ(readFrame(ax(), element("Start")), original);
    EXPECT_EQ(world().windowFrame(number("Start")), original) << "the window has not moved on screen yet";
    EXPECT_EQ(readFrame(ax(), element("Start")), target);
    EXPECT_EQ(world().windowFrame(number("Start")), target);
}

TEST_F(SimDesktopTest, AccessibilityFrameCanBeOffsetFromTheWindowServersBounds) {
    world().configureWindow(number("Start"), [](SimWindow& window) { window.axOffset = {0, 20, 0, -20}; });
    EXPECT_EQ(readFrame(ax(), element("Start")), Rect(0, 44, 800, 580));
    writeFrame(ax(), element("Start"), Rect(100, 100, 400, 300));
    EXPECT_EQ(readFrame(ax(), element("Start")), Rect(100, 100, 400, 300));
    EXPECT_EQ(world().windowFrame(number("Start")), Rect(100, 80, 400, 320));
}

TEST_F(SimDesktopTest, EffectObserverSeesEachEffectWhenItHappensAndMayReadTheWorld) {
    std::vector<std::pair<std::string, Rect>> observed;
    world().observeEffects([&](const SimEffect& effect) {
        // Called outside the world's lock: reading the world here must not block.
        observed.emplace_back(effect.name, effect.window ? world().windowFrame(*effect.window) : Rect());
    });
    ASSERT_EQ(ax().setAttributeValue(element("News"), "AXPosition", Point{5, 40}), AXError::success);
    ASSERT_EQ(observed.size(), 1u) << "seen when the call returns, not later";
    ASSERT_EQ(ax().copyAttributeValue(element("Start"), "AXTitle"), PlistValue("Start"));
    ASSERT_EQ(ax().performAction(element("Start"), "AXRaise"), AXError::success);

    const std::vector<std::pair<std::string, Rect>> expected{{"AXPosition", Rect(5, 40, 700, 500)}, {"AXRaise", Rect(0, 24, 800, 600)}};
    EXPECT_EQ(observed, expected) << "reads are not effects";
}

TEST_F(SimDesktopTest, RecorderShowsEveryWriteAndActionInOrderWithItsResult) {
    world().clearEffects();
    world().injectWindowFault(number("News"), {.call = AXCall::write, .name = std::string("AXSize"), .error = AXError::cannotComplete});
    ASSERT_EQ(ax().setAttributeValue(ax().applicationElement(pid("Safari")), "AXEnhancedUserInterface", false), AXError::success);
    ASSERT_EQ(ax().setAttributeValue(element("News"), "AXSize", Size{300, 200}), AXError::cannotComplete);
    ASSERT_EQ(ax().setAttributeValue(element("News"), "AXPosition", Point{5, 40}), AXError::success);
    ASSERT_EQ(ax().performAction(element("Start"), "AXRaise"), AXError::success);
    ASSERT_EQ(ax().copyAttributeValue(element("Start"), "AXTitle"), PlistValue("Start"));

    const auto effects = world().effects();
    ASSERT_EQ(effects.size(), 4u) << "reads are not effects";
    const std::vector<std::tuple<SimEffectKind, std::string, std::optional<WindowNumber>, AXError>> expected{
        {SimEffectKind::attributeWrite, "AXEnhancedUserInterface", std::nullopt, AXError::success},
        {SimEffectKind::attributeWrite, "AXSize", number("News"), AXError::cannotComplete},
        {SimEffectKind::attributeWrite, "AXPosition", number("News"), AXError::success},
        {SimEffectKind::action, "AXRaise", number("Start"), AXError::success},
    };
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const auto& [kind, name, window, result] = expected[index];
        EXPECT_EQ(effects[index].kind, kind) << index;
        EXPECT_EQ(effects[index].name, name) << index;
        EXPECT_EQ(effects[index].window, window) << index;
        EXPECT_EQ(effects[index].result, result) << index;
        EXPECT_EQ(effects[index].pid, pid("Safari")) << index;
    }
    EXPECT_EQ(effects[2].value, PlistValue(Point{5, 40}));
    EXPECT_EQ(world().windowFrame(number("News")), Rect(5, 40, 700, 500)) << "the failed size write changed nothing";
}

TEST_F(SimDesktopTest, FrameWriteOfTheWrongKindIsAnIllegalArgument) {
    EXPECT_EQ(ax().setAttributeValue(element("Start"), "AXPosition", Size{1, 1}), AXError::illegalArgument);
    EXPECT_EQ(ax().setAttributeValue(element("Start"), "AXRole", "AXWindow"), AXError::attributeUnsupported);
    EXPECT_EQ(world().windowFrame(number("Start")), Rect(0, 24, 800, 600));
}

}  // namespace
}  // namespace corvane::testing
