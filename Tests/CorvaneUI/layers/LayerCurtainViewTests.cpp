/*
 * Renders the curtain into an image and samples single pixels, then shows a cover panel and checks
 * its placement, window flags and fade. The drawing test needs no window on screen, while the fade
 * needs both the Qt event loop and the deterministic main queue to run.
 */
#include "CorvaneCore/layers/ui/LayerCurtainView.hpp"
#include "CorvaneCore/layers/ui/QtLayerCurtainPanel.hpp"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTest>
#include <cmath>

#include "Support/DeterministicTest.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

// A 1440x875 curtain: a skeleton card on the left half, a draw-in card on
// the right one, and the layer's name in the pill.
LayerCurtainScene twoCardScene(std::string layerName) {
    LayerCurtainScene scene;
    scene.accent = {1, 0, 0, 1};
    // The cards span x 20 to 700 and 740 to 1420, which leaves a 40 point gap around the centre at
    // 720 where the backdrop shows.
    scene.cards = {{.frame = Rect(20, 20, 680, 780), .style = LayerCoverStyle::skeleton},
                   {.frame = Rect(740, 20, 680, 780), .style = LayerCoverStyle::drawIn}};
    scene.layerName = std::move(layerName);
    return scene;
}

// Draws the view at its current size, so it has to be resized first. The image is filled
// beforehand because a new QImage holds undefined pixels.
QImage render(LayerCurtainView& view) {
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image);
    return image;
}

// Allows 0.02 per channel, about 5 steps of 255, for rounding and blending. Alpha is not compared.
bool near(QColor actual, const OverlayColor& expected) {
    return std::abs(actual.redF() - expected.red) < 0.02 && std::abs(actual.greenF() - expected.green) < 0.02 &&
           std::abs(actual.blueF() - expected.blue) < 0.02;
}

TEST(LayerCurtainView, TheCurtainDrawsItsBackdropCardsAndAPillBelowTheTop) {
    testing::ensureOffscreenApplication();
    LayerCurtainView view(twoCardScene("Work"));
    view.resize(1440, 875);
    const QImage image = render(view);

    EXPECT_TRUE(near(image.pixelColor(5, 5), layer_curtain_color::kBackdrop)) << "the backdrop between cards";
    const QColor skeleton = image.pixelColor(360, 600);
    EXPECT_FALSE(near(skeleton, layer_curtain_color::kBackdrop)) << "a skeleton card is lighter than the backdrop";
    EXPECT_TRUE(image.pixelColor(20, 600).redF() > layer_curtain_color::kBackdrop.red) << "its rim";

    // The pill: 28 points below the top, centred, darker than the backdrop.
    const QColor pill = image.pixelColor(720 - 25, 28 + 3);
    EXPECT_LT(pill.redF(), layer_curtain_color::kBackdrop.red);
    EXPECT_TRUE(near(image.pixelColor(720, 20), layer_curtain_color::kBackdrop)) << "above the pill";

    LayerCurtainView unnamed(twoCardScene(""));
    unnamed.resize(1440, 875);
    // The same pixel that was darker with a name has to match the backdrop without one.
    EXPECT_TRUE(near(render(unnamed).pixelColor(720 - 25, 28 + 3), layer_curtain_color::kBackdrop)) << "no name, no pill";
}

TEST(LayerCurtainView, APanelShowsAboveEverythingWithoutTakingFocusAndFadesAway) {
    testing::ensureOffscreenApplication();
    DeterministicRuntime runtime{deterministicTestOptions()};
    LayerCurtainPanelContent content{.isCurtain = false, .frame = Rect(100, 100, 400, 300), .scene = {}};
    content.scene.background = layer_curtain_color::kClear;
    QtLayerCurtainPanel panel(content, runtime.mainQueue(), 900);
    panel.show();
    EXPECT_TRUE(panel.isVisible());
    // The frame counts y upwards: its top edge is at 100 + 300 = 400, which is 500 down from the
    // top of a screen 900 high.
    EXPECT_EQ(panel.view().geometry(), QRect(100, 900 - 400, 400, 300)) << "top-left coordinates against the first screen";
    const auto flags = panel.view().windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel.view().testAttribute(Qt::WA_TranslucentBackground)) << "a cover is transparent";

    bool completed = false;
    panel.fadeOut(0.01, [&] { completed = true; });
    // The fade runs on Qt's event loop, which this wait keeps turning for up to two seconds. The
    // completion is queued on the runtime's main queue instead, so it is seen only after
    // runUntilIdle().
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.isVisible(); }, 2000));
    runtime.runUntilIdle(0);
    EXPECT_TRUE(completed) << "the completion runs on the main queue";
}

}  // namespace
}  // namespace corvane
