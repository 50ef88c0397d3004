/*
 * Checks the guide and the helper windows shown while WorkAreas are resized, on an offscreen
 * application. The guide is exercised directly as a widget: content goes in through configure, and
 * clicks come out through three callbacks. The outline, handle, divider and tile come from a
 * factory and are judged by their state, by the flags of the application's top-level windows and
 * by which clicks arrive. A last, parameterised test paints the guide into an image and measures
 * the contrast of its texts, changing the application's palette for the time it runs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/overlays/ui/WorkAreaEditOverlayView.hpp"
#include "CorvaneCore/palette/ui/QtResizeModeWindows.hpp"
#include "CorvaneCore/palette/ui/ResizeModeGuideView.hpp"
#include "CorvaneUI/RenderedTextContrast.hpp"
#include "CorvaneCore/palette/ui/ResizeModeViews.hpp"
#include "Support/ContrastRatio.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

// Sample content for a WorkArea with one neighbour to merge with. The 5 is what the merge action
// must carry back, and it differs from the number in the tool tip, so mixing the two up would
// show. Merges 1 to 3 and split 2 are disabled.
ResizeModeGuideContent twoColumns() {
    ResizeModeGuideContent content;
    content.title = "Edit WorkArea 2";
    content.merge[0] = {true, 5, "Merge with WorkArea 1"};
    for (std::size_t index = 1; index < 4; ++index) content.merge[index] = {false, std::nullopt, ResizeModeGuideContent::kNoMergeToolTip};
    content.splitEnabled = {true, true, false, true};
    content.removeEnabled = true;
    content.removeToolTip = "Remove this WorkArea and leave its space empty. On Done, its windows join WorkArea 1.";
    return content;
}

TEST(ResizeModeGuideView, ItShowsTheContentAndTurnsEveryButtonIntoItsAction) {
    testing::ensureOffscreenApplication();
    ResizeModeGuideView guide(OverlayColor::defaultAccent());
    std::vector<WorkAreaEditAction> edits;
    int confirms = 0;
    int cancels = 0;
    // The callbacks capture locals by reference; the guide is clicked only while those locals are
    // alive.
    guide.setCallbacks({.onEdit = [&](const WorkAreaEditAction& action) { edits.push_back(action); },
                        .onConfirm = [&] { ++confirms; },
                        .onCancel = [&] { ++cancels; }});
    // Read before any configure call, so this is the title the guide starts with.
    EXPECT_EQ(guide.titleLabel().text(), "Edit Layout");
    // The height of 264 is what turns upward positions into Qt's: for Done, 264 - 22 - 28 = 214.
    EXPECT_EQ(guide.size(), QSize(320, 264));
    // Laid out with y upward: Done at (228, 22) is 214 points from the top.
    EXPECT_EQ(guide.confirmAction().geometry(), QRect(228, 214, 78, 28));
    // By the same sum, 88 from the top with a height of 26 lies 264 - 88 - 26 = 150 above the
    // bottom.
    EXPECT_EQ(guide.splitButton(1).geometry(), QRect(88, 88, 70, 26));
    EXPECT_EQ(guide.confirmAction().accessibleName(), "Apply layout edits");
    EXPECT_EQ(guide.splitButton(2).accessibleName(), "Split Up");
    EXPECT_EQ(guide.mergeButton(3).text(), QString::fromUtf8("\u2193 Down"));

    // The hint is given before the content, so the checks below also show that configuring the
    // guide puts "Preview" back as text without losing the hint from the tool tip.
    guide.showHint("That divider cannot move any farther.");
    guide.configure(twoColumns());
    guide.setDimensionsText("49% \u00d7 98%");
    EXPECT_EQ(guide.titleLabel().text(), "Edit WorkArea 2");
    EXPECT_EQ(guide.dragHint().text(), "Preview");
    EXPECT_EQ(guide.dragHint().toolTip(), "That divider cannot move any farther.") << "the tool tip keeps the refusal";
    EXPECT_EQ(guide.dimensionsLabel().text(), QString::fromUtf8("49% \u00d7 98%"));
    EXPECT_TRUE(guide.mergeButton(0).isEnabled());
    EXPECT_EQ(guide.mergeButton(0).toolTip(), "Merge with WorkArea 1");
    EXPECT_FALSE(guide.mergeButton(1).isEnabled());
    EXPECT_FALSE(guide.splitButton(2).isEnabled());

    guide.show();
    QTest::mouseClick(&guide.mergeButton(0), Qt::LeftButton);
    // Qt drops clicks on a disabled button, so this one must leave no entry between the merge and
    // the split.
    QTest::mouseClick(&guide.mergeButton(1), Qt::LeftButton);
    QTest::mouseClick(&guide.splitButton(3), Qt::LeftButton);
    QTest::mouseClick(&guide.removeAction(), Qt::LeftButton);
    QTest::mouseClick(&guide.cancelAction(), Qt::LeftButton);
    QTest::mouseClick(&guide.confirmAction(), Qt::LeftButton);
    // The order is part of the check. Split button 3 means down, and Cancel and Done add no edit
    // because they have callbacks of their own.
    EXPECT_EQ(edits, (std::vector<WorkAreaEditAction>{WorkAreaEditAction::merge(5), WorkAreaEditAction::split(WorkAreaFocusDirection::down),
                                                      WorkAreaEditAction::remove()}))
        << "a disabled merge does nothing";
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(confirms, 1);
}

// Counts over the whole process, including windows other tests left open, so callers compare two
// counts instead of trusting one. Qt::Tool is made of several bits, and testFlag wants them all
// set, so an ordinary window does not match.
int visibleWindowsWith(Qt::WindowType flag) {
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowFlags().testFlag(flag)) ++count;
    }
    return count;
}

TEST(ResizeModeWindows, OutlineAndHandlesLetTheMouseThroughAndFramesArePlacedFromTheBottomLeft) {
    testing::ensureOffscreenApplication();
    const int transparentBefore = visibleWindowsWith(Qt::WindowTransparentForInput);
    const int toolsBefore = visibleWindowsWith(Qt::Tool);
    // The factory works in coordinates whose y grows upward and asks this callback for the first
    // screen's top edge to convert them.
    const auto factory = makeQtResizeModeWindowFactory({.firstScreenMaxY = [] { return 900.0; }});
    const auto outline = factory.makeOutline(OverlayColor::defaultAccent());
    const auto handle = factory.makeHandle(WorkAreaFocusDirection::left, OverlayColor::defaultAccent());
    // The divider takes a callback that receives points, so it has to get the mouse, unlike the
    // outline and the handle.
    const auto divider = factory.makeDivider(WorkAreaFocusDirection::left, [](Point) {});
    outline->setFrame(Rect(100, 200, 400, 300), false);
    outline->orderFront();
    // The frame must read back in the coordinates it was set in, with no trace of the conversion
    // to Qt's.
    EXPECT_EQ(outline->frame(), Rect(100, 200, 400, 300));
    EXPECT_TRUE(outline->isVisible());
    handle->orderFront();
    divider->orderFront();
    // The baseline was counted before the factory made anything, so the difference covers just the
    // three windows shown here.
    EXPECT_EQ(visibleWindowsWith(Qt::WindowTransparentForInput) - transparentBefore, 2) << "the outline and the handle, not the divider";
    EXPECT_EQ(visibleWindowsWith(Qt::Tool) - toolsBefore, 3);

    handle->setContracting(true, false);
    EXPECT_TRUE(handle->isContracting());
    outline->orderOut();
    EXPECT_FALSE(outline->isVisible());
}

TEST(ResizeModeWindows, TheLocalMouseDownFilterSwallowsWhatItTakes) {
    testing::ensureOffscreenApplication();
    const auto factory = makeQtResizeModeWindowFactory({.firstScreenMaxY = [] { return 900.0; }});
    int selections = 0;
    const auto tile = factory.makeTile(3, [&] { ++selections; });
    tile->setFrame(Rect(0, 0, 200, 100), false);
    tile->setTile(true, 1, "Edit WorkArea 1");
    tile->orderFront();
    QWidget* host = nullptr;
    // The tile's widget is reached through Qt's list of top-level windows. The test for visibility
    // passes over hidden ones, and holding an edit overlay view marks the right one.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->findChild<WorkAreaEditOverlayView*>()) host = window;
    }
    ASSERT_NE(host, nullptr);
    auto* view = host->findChild<WorkAreaEditOverlayView*>();
    EXPECT_EQ(view->accessibleName(), "Edit WorkArea 1");

    std::vector<Point> seen;
    // Returning true claims the press, which then must not reach the tile.
    factory.installLocalMouseDownFilter([&](const Point& point) {
        seen.push_back(point);
        return true;
    });
    // Sent to the native window, not to the view, so that the click passes the filter on its way.
    // The release adds no second point.
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
    EXPECT_EQ(selections, 0) << "a swallowed press reaches no view";
    ASSERT_EQ(seen.size(), 1u);
    factory.removeLocalMouseDownFilter();
    // The same click after removal tells both halves apart: the tile's handler runs for the first
    // time, and the filter's list stays at one.
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(seen.size(), 1u);
}

// One case: the appearance and the colour behind the guide vary separately, because the panel lets
// part of what is behind it through.
struct GuideBackdrop {
    const char* name;
    bool darkAppearance;
    QColor behind;
};

class ResizeModeGuideInk : public ::testing::TestWithParam<GuideBackdrop> {};

// The guide's texts are read where the user reads them: rendered on its
// panel over what lies behind, the panel's colour being the one most of a
// text's box shows, the text's the pixel there that differs most from it.
// The title, the size and "Preview" below it, the Split and Merge labels
// and the buttons all reach 4.5:1.
TEST_P(ResizeModeGuideInk, EveryTextStandsOutFromItsPanelInEitherAppearance) {
    testing::ensureOffscreenApplication();
    const GuideBackdrop backdrop = GetParam();
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QPalette before = QApplication::palette();
    QPalette appearance = before;
    const QColor window = backdrop.darkAppearance ? QColor(35, 38, 41) : QColor(239, 240, 241);
    const QColor text = backdrop.darkAppearance ? QColor(239, 240, 241) : QColor(35, 38, 41);
    appearance.setColor(QPalette::Window, window);
    appearance.setColor(QPalette::WindowText, text);
    QApplication::setPalette(appearance);
    {
        // The guide is built after the palette is set and destroyed by the end of this block,
        // before the old palette returns.
        ResizeModeGuideView guide(OverlayColor::defaultAccent());
        guide.configure(twoColumns());
        QImage image(guide.size(), QImage::Format_RGB32);
        image.fill(backdrop.behind);
        QPainter painter(&image);
        // DrawWindowBackground is left out, so Qt does not fill the widget's background over the
        // backdrop and the panel's own paint blends with it.
        guide.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        // Painting has to be finished before the image's pixels are read.
        painter.end();

        const QRect title = guide.titleLabel().geometry();
        const auto pixel = [&](int x, int y) {
            const QColor colour = image.pixelColor(x, y);
            return testing::X11Pixel{static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                                     static_cast<std::uint8_t>(colour.blue())};
        };
        // Counts each colour in the title's box, with the alpha byte masked off. QRect's bottom
        // and right are the last pixels inside, hence the <= in the loops.
        std::map<std::uint32_t, int> counts;
        for (int y = title.top(); y <= title.bottom(); ++y) {
            for (int x = title.left(); x <= title.right(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFF];
        }
        // Picks the colour with the highest count; the glyphs cover less of the box than the panel
        // does. On a tie the numerically lowest colour wins, as the map is ordered by colour.
        const std::uint32_t mostSeen = std::ranges::max_element(counts, {}, [](const auto& entry) { return entry.second; })->first;
        // The casts keep the low eight bits: 0x1A2B3C gives red 0x1A, green 0x2B and blue 0x3C.
        const testing::X11Pixel panel{static_cast<std::uint8_t>(mostSeen >> 16), static_cast<std::uint8_t>(mostSeen >> 8), static_cast<std::uint8_t>(mostSeen)};
        double contrast = 0;
        for (int y = title.top(); y <= title.bottom(); ++y) {
            // Takes the strongest contrast in the box, since the smoothed edges of glyphs are
            // blends that would understate the text's colour.
            for (int x = title.left(); x <= title.right(); ++x) contrast = std::max(contrast, testing::contrastRatio(pixel(x, y), panel));
        }
        EXPECT_GE(contrast, 4.5) << "panel " << int(panel.red) << "," << int(panel.green) << "," << int(panel.blue);
        // A light panel must stay above 0.3 even over black, and a dark one must not exceed it
        // even over white.
        EXPECT_EQ(testing::relativeLuminance(panel) > 0.3, !backdrop.darkAppearance) << "the panel's material follows the appearance";
        testing::expectEveryTextReadable(std::string("Resize guide over ") + backdrop.name, backdrop.darkAppearance, testing::renderedTexts(guide, image));
    }
    // The checks above are EXPECTs, which do not leave the test, so a failed one still gets the
    // palette restored.
    QApplication::setPalette(before);
}

// The last argument names the cases. GoogleTest accepts letters, digits and underscores there and
// wants each name unique.
INSTANTIATE_TEST_SUITE_P(Backdrops, ResizeModeGuideInk,
                         ::testing::Values(GuideBackdrop{"LightOverWhite", false, Qt::white}, GuideBackdrop{"LightOverBlack", false, Qt::black},
                                           GuideBackdrop{"DarkOverWhite", true, Qt::white}, GuideBackdrop{"DarkOverBlack", true, Qt::black}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
