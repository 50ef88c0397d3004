/*
 * Paints the small desktop map of the window search into an image and reads single pixels back. A
 * model with two WorkAreas and one selected result is configured into the view, which then has to
 * show the tiles, their numbers and an accessible description. The image starts out transparent,
 * so any alpha found in it was put there by the view.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QPainter>

#include "CorvaneCore/palette/ui/WindowSearchMapView.hpp"
#include "Support/palette/CommandPaletteTestModels.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::paletteViewTestModel;
using testing::paletteViewTestSnapshot;
using testing::paletteViewTestWindow;

// Pure blue, so the accent can be told from the other paint by its channels alone.
const OverlayColor kMapAccent{0.0, 0.0, 1.0, 1.0};

// Two WorkAreas side by side; a result in WorkArea 2 is selected.
CommandPaletteModel selectedInSecondArea() {
    auto snapshot = paletteViewTestSnapshot();
    snapshot.workAreas = {{1, Rect(0, 0, 100, 50)}, {2, Rect(100, 0, 100, 50)}};
    auto model = paletteViewTestModel(snapshot);
    auto item = paletteViewTestWindow(1, "Mail", "Inbox");
    item.workAreaID = 2;
    item.displayNumber = 2;
    // The sole result pushed is the selected one, and its workAreaID makes the second tile the
    // highlighted one.
    model.pushWindows({item});
    return model;
}

QImage paint(WindowSearchMapView& view) {
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Only children are drawn, without the window background, which would otherwise give every
    // pixel some alpha.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(WindowSearchMapView, drawsTheTilesWithTheSelectedOneInTheAccentAndNamesThemForAssistiveTechnologies) {
    testing::ensureOffscreenApplication();
    WindowSearchMapView view;
    view.resize(104, 54);
    EXPECT_EQ(view.accessibleName().toStdString(), "Desktop layout. ") << "nothing configured yet";

    view.configure(selectedInSecondArea(), kMapAccent, CommandPaletteInk{});
    EXPECT_EQ(view.accessibleName().toStdString(), "Desktop layout. WorkArea 1, 0 matching windows, active, WorkArea 2, 1 matching windows");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Graphic);

    const QImage image = paint(view);
    // Tiles: x 4...50 and 54...100, y 4...50 in the widget.
    const QColor selectedEdge = image.pixelColor(54, 44);
    EXPECT_GT(selectedEdge.alpha(), 120);
    EXPECT_GT(selectedEdge.blue(), 200);
    EXPECT_LT(selectedEdge.red(), 60);
    const QColor selectedInside = image.pixelColor(70, 44);
    // 0.22 of 255 is about 56; the tolerance of 6 leaves room for blending.
    EXPECT_NEAR(selectedInside.alpha(), 56, 6) << "the accent at 0.22";
    const QColor plainInside = image.pixelColor(20, 44);
    EXPECT_LT(plainInside.alpha(), 20);
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << "outside every tile";
    int labelInk = 0;
    for (int x = 9; x < 45; ++x) {
        // The box lies in the middle of the unselected tile, whose fill was just found to be below
        // 20, so an alpha over 100 must come from the number.
        for (int y = 19; y < 35; ++y) labelInk += image.pixelColor(x, y).alpha() > 100 ? 1 : 0;
    }
    EXPECT_GT(labelInk, 0) << "the number is drawn in the tile's middle";

    // On the light material the number is drawn in its dark ink.
    view.setInk(commandPaletteInk({.isDark = false}));
    const QImage light = paint(view);
    int darkInk = 0;
    for (int x = 9; x < 45; ++x) {
        for (int y = 19; y < 35; ++y) darkInk += light.pixelColor(x, y).alpha() > 100 && light.pixelColor(x, y).lightness() < 60 ? 1 : 0;
    }
    EXPECT_GT(darkInk, 0);
}

TEST(WindowSearchMapView, aDesktopWithoutWorkAreasDrawsNothing) {
    testing::ensureOffscreenApplication();
    WindowSearchMapView view;
    view.resize(104, 54);
    view.configure(paletteViewTestModel(), kMapAccent, CommandPaletteInk{});
    const QImage image = paint(view);
    for (int x = 0; x < image.width(); ++x) {
        // ASSERT ends the test at the first painted pixel instead of reporting thousands.
        for (int y = 0; y < image.height(); ++y) ASSERT_EQ(image.pixelColor(x, y).alpha(), 0) << x << "," << y;
    }
    EXPECT_EQ(view.accessibleName().toStdString(), "Desktop layout. ");
}

}  // namespace
}  // namespace corvane
