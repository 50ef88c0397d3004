/*
 * Paints resize-mode widgets into images and sends them input, then checks pixels, callbacks and
 * the targets of a drag. The tile tests cover its press, its badge and its opacity; the divider
 * test covers pointer tracking. Pixel checks go through one helper that renders onto a clear
 * image, so alpha shows what the view painted. A Qt application has to exist before a widget,
 * which is why the tests begin by ensuring one.
 */
#include "CorvaneCore/overlays/ui/WorkAreaEditOverlayView.hpp"
#include "CorvaneCore/overlays/ui/WorkAreaResizeDividerView.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QImage>
#include <QTest>

#include "CorvanePlatform/sim/SimAccessibilityDisplayPreferences.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

// Draws without showing the view, so the result depends on its current size and state, not on a
// paint event arriving first.
QImage renderResizeModeView(QWidget& view) {
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; clearing it keeps alpha readings meaningful.
    image.fill(Qt::transparent);
    view.render(&image);
    return image;
}

TEST(ResizeModeViews, TheEditTileSelectsOnAPressAndAsAnAccessibilityButton) {
    testing::ensureOffscreenApplication();
    WorkAreaEditOverlayView tile;
    tile.resize(300, 200);
    EXPECT_TRUE(tile.accessibilityPerformPress()) << "handled even without onSelect";

    int selections = 0;
    tile.onSelect = [&] { ++selections; };
    QTest::mouseClick(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    EXPECT_EQ(selections, 1);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&tile);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // This reaches the same callback as the mouse click, so the count goes from 1 to 2.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(selections, 2);
}

TEST(ResizeModeViews, TheEditTilesBadgeIsDrawnOnlyWhenTheTileIsWideEnough) {
    testing::ensureOffscreenApplication();
    const auto preferences = std::make_shared<SimAccessibilityDisplayPreferences>();
    preferences->setReducesTransparency(true);
    WorkAreaEditOverlayView tile(preferences);
    tile.workAreaID = 7;
    const QColor background = tile.palette().color(QPalette::Window);
    // The badge's left part, past the chip: the window background, opaque.
    tile.resize(300, 200);
    const QImage wide = renderResizeModeView(tile);
    EXPECT_EQ(wide.pixelColor(60, 20).rgb(), background.rgb());
    EXPECT_EQ(wide.pixelColor(60, 20).alpha(), 255);
    // The tile's fill outside the badge is tinted by the accent.
    EXPECT_NE(wide.pixelColor(150, 150).rgb(), background.rgb());

    // This point is the control for the narrow case below: it lies on the badge at width 300.
    EXPECT_EQ(wide.pixelColor(18, 30).rgb(), background.rgb());

    // Under width 28 the badge has width 0: the same point shows the tile.
    tile.resize(27, 200);
    const QImage narrow = renderResizeModeView(tile);
    EXPECT_NE(narrow.pixelColor(18, 30).rgb(), background.rgb());
}

TEST(ResizeModeViews, TheEditTileIsOpaqueOnlyWhileTheSystemReducesTransparency) {
    testing::ensureOffscreenApplication();
    const auto preferences = std::make_shared<SimAccessibilityDisplayPreferences>();
    WorkAreaEditOverlayView tile(preferences);
    tile.resize(300, 200);
    // Inside the tile, away from its badge and outline.
    EXPECT_LT(renderResizeModeView(tile).pixelColor(150, 150).alpha(), 255);
    // The preference changes after the view was built and painted, so a value cached by either
    // would fail here.
    preferences->setReducesTransparency(true);
    EXPECT_EQ(renderResizeModeView(tile).pixelColor(150, 150).alpha(), 255) << "read again at the next paint";

    WorkAreaEditOverlayView withoutPreferences;
    withoutPreferences.resize(300, 200);
    EXPECT_LT(renderResizeModeView(withoutPreferences).pixelColor(150, 150).alpha(), 255);
}

TEST(ResizeModeViews, ADividerDraggedFromBesideItsCentreFollowsThePointerWithoutJumping) {
    testing::ensureOffscreenApplication();
    // The function supplies the height used to turn Qt's downward y into an upward one.
    WorkAreaResizeDividerView divider([] { return 1080.0; });
    divider.setVertical(true);
    divider.setGeometry(500, 100, 12, 400);
    EXPECT_EQ(divider.toolTip(), QStringLiteral("Drag to resize workarea"));
    EXPECT_EQ(divider.cursor().shape(), Qt::SizeHorCursor);

    std::vector<Point> targets;
    divider.onDrag = [&](Point target) { targets.push_back(target); };
    // 3 points right of the centre line (x 6).
    QTest::mousePress(&divider, Qt::LeftButton, Qt::NoModifier, QPoint(9, 200));
    // The divider is 12 wide with its centre at 6, so a press at 9 gives 9 - 6 = 3.
    EXPECT_EQ(divider.offset(), 3);
    QTest::mouseMove(&divider, QPoint(29, 210));
    QTest::mouseMove(&divider, QPoint(-11, 190));
    QTest::mouseRelease(&divider, Qt::LeftButton, Qt::NoModifier, QPoint(-11, 190));
    const QPoint origin = divider.mapToGlobal(QPoint(0, 0));
    ASSERT_EQ(targets.size(), 2u);
    // The press offset is taken off x, and y is flipped. With an origin of (500, 100) the first
    // target is (500 + 29 - 3, 1080 - 310) = (526, 770), and the second is (486, 790).
    EXPECT_EQ(targets[0], (Point{origin.x() + 29.0 - 3, 1080.0 - (origin.y() + 210)}));
    EXPECT_EQ(targets[1], (Point{origin.x() - 11.0 - 3, 1080.0 - (origin.y() + 190)}));

    divider.setVertical(false);
    EXPECT_EQ(divider.cursor().shape(), Qt::SizeVerCursor);
    const QImage image = renderResizeModeView(divider);
    EXPECT_EQ(image.pixelColor(6, 200), QColor(Qt::white)) << "the grip at the centre";
}

}  // namespace
}  // namespace corvane
