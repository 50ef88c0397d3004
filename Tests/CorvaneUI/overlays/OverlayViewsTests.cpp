/*
 * Drives the decorated overlay view and the stack bar's interaction view with synthetic mouse and
 * drop events, then checks painted pixels and reported callbacks. A shared fixture puts both views
 * over one stack bar host: the interaction view passes events to the interaction object, whose
 * callbacks call the host, and the host's callbacks fill the lists the tests read. Model points
 * count from the bottom left and Qt's from the top left, so points are flipped before they are
 * sent. The last two tests look at single images and need only Qt's application.
 */
#include "CorvaneCore/overlays/ui/PlaceholderOverlayView.hpp"
#include "CorvaneCore/overlays/ui/QtDragImageShape.hpp"
#include "CorvaneCore/overlays/ui/QtWindowShaper.hpp"
#include "CorvaneCore/overlays/ui/StackHUDInteractionView.hpp"
#include "CorvaneCore/overlays/ui/StackHUDPainter.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/overlays/StackBarTestSupport.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::stackTestID;

// A 960x540 display at the origin: WorkArea 1 the left half with a stack
// of A, B, C, WorkArea 2 the right half. The decorated overlay view and an
// interaction view over the whole display share the stack bar's host.
struct OverlayApplication {
    // A base class is constructed before the members of the class derived from it, so the
    // application is there when OverlayViewWorld builds its widgets. A call in that constructor's
    // body would come too late.
    OverlayApplication() { testing::ensureOffscreenApplication(); }
};

struct OverlayViewWorld : OverlayApplication {
    OverlayViewWorld() {
        auto& model = view.model();
        model.screenFrame = Rect(0, 0, 960, 540);
        model.appearance.stackBarStyle = StackBarStyle::floating;
        model.snapshot = testing::twoWorkAreaSnapshot({960, 540}, testing::stackTestState(3, Rect(0, 0, 480, 540)));
        view.resize(960, 540);
        host->callbacks.onSelection = [this](std::int64_t, const StackHUDItem& item) { selections.push_back(item.trackingID); };
        host->callbacks.onReorder = [this](const StackHUDReorderRequest& request) { reorders.push_back(request.destinationIndex); };
        host->callbacks.onMove = [this](const StackHUDMoveRequest& request) { moves.push_back(request.destinationWorkAreaID); };
        // A click travels from the view through onClick to selectItem and comes back as
        // onSelection. onReorder looks up the host's callback at the time of the call, so that
        // callback must be set by then; the assignments above see to it.
        interaction->callbacks = {.onReorderPreview = [this](std::optional<Point> p,
                                                             const std::optional<StackHUDDragContext>& c) { return host->previewReorder(p, c); },
                                  .onReorder = [this](const StackHUDReorderRequest& request) { host->callbacks.onReorder(request); },
                                  .onHover = [this](bool hovered) { host->setHovered(hovered); },
                                  .onPointerActivity = [this] { host->notePointerActivity(); },
                                  .onClick = [this](Point p) { host->selectItem(p); },
                                  .dragContext = [this](Point p) { return host->dragContext(p); },
                                  .onDragStateChanged = [this](bool dragging) { host->setDragging(dragging); },
                                  .onMove = [this](const StackHUDMoveRequest& request) { return host->acceptMove(request); },
                                  .onDropTargetsChanged = {},
                                  .onTooltipShownChanged = {}};
        // The model has to be filled first: this call brings the host's layout up to date, and
        // chip() takes its rectangles from there.
        view.updatePresentation(false, /*revealsStackBar=*/true);
    }

    QImage render() {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory; without the fill, a pixel the view leaves alone
        // could not be told from a painted one.
        image.fill(Qt::transparent);
        view.render(&image);
        return image;
    }
    // A model point (origin bottom-left) as a Qt point of the views.
    QPoint at(Point point) const { return QPoint(static_cast<int>(point.x), static_cast<int>(540 - point.y)); }
    // The index counts from zero. The middle of the chip's rectangle is flipped on the way out: a
    // model y of 20 becomes 540 - 20 = 520.
    QPoint chip(int index) const { return at(overlay_geometry::midPoint(host->layout().itemRects.at(static_cast<std::size_t>(index)).second)); }

    // Declared first because the log, host, view and interaction below take its clock or main
    // queue. Members are destroyed in reverse order, so it also outlives them.
    DeterministicRuntime runtime{deterministicTestOptions(0)};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    std::shared_ptr<StackBarHosting> host = std::make_shared<StackBarHosting>(runtime.mainQueue(), [](double, double, std::function<void()>) {});
    PlaceholderOverlayView view{std::make_shared<PlaceholderOverlayModel>(PlaceholderOverlayModel::Role::decorated, runtime.mainQueue(), host)};
    std::shared_ptr<StackHUDInteraction> interaction = std::make_shared<StackHUDInteraction>(log, runtime.mainQueue(), [] { return std::string("t-1"); });
    StackHUDInteractionView interactionView{interaction, Rect(0, 0, 960, 540)};
    std::vector<Uuid> selections;
    std::vector<std::int64_t> reorders;
    std::vector<std::int64_t> moves;
};

TEST(OverlayViews, TheLightBarIsPaintedInTheAccentColourExceptInACutOut) {
    OverlayViewWorld world;
    auto& model = world.view.model();
    // Light bar of WorkArea 1: x 120...360, y -2...2 (cut at the display's edge).
    const Rect bar = model.lightBar().frame;
    // WorkArea 1 is 480 wide, so a centred bar of 240 starts at (480 - 240) / 2 = 120. Of its 4
    // points of height only y 0 to 2 lies on the display, which is rows 538 and 539 in Qt.
    ASSERT_EQ(bar, Rect(120, -2, 240, 4));
    const QColor accent = world.view.palette().color(QPalette::Highlight);
    const auto isAccent = [&](QColor pixel) {
        return pixel.alpha() > 200 && std::abs(pixel.red() - accent.red()) < 12 && std::abs(pixel.green() - accent.green()) < 12 &&
               std::abs(pixel.blue() - accent.blue()) < 12;
    };
    const QImage before = world.render();
    EXPECT_TRUE(isAccent(before.pixelColor(240, 539))) << "the middle of the bar";
    EXPECT_TRUE(isAccent(before.pixelColor(300, 539)));

    // In Qt's coordinates this covers x 280 to 380 and y 440 to 540, so it takes in the probe at x
    // 300 and leaves the one at x 240.
    model.cutoutFrames = {Rect(280, 0, 100, 100)};
    world.view.updatePresentation(false, false);
    const QImage after = world.render();
    EXPECT_TRUE(isAccent(after.pixelColor(240, 539)));
    EXPECT_EQ(after.pixelColor(300, 539).alpha(), 0) << "nothing inside the cut-out";
}

TEST(OverlayViews, AClickSelectsTheChipsItemAndADragAlongTheBarReorders) {
    OverlayViewWorld world;
    // Chip indexes start at 0 and the test IDs at 1, so chip 1 is item 2.
    QTest::mouseClick(&world.interactionView, Qt::LeftButton, Qt::NoModifier, world.chip(1));
    EXPECT_EQ(world.selections, (std::vector<Uuid>{stackTestID(2)}));

    const QPoint a = world.chip(0), c = world.chip(2);
    // The second move ends 10 pixels past the middle of the last chip, so A is to land at index 2,
    // the last of three places. The pointer stays along the bar, hence no move to another
    // WorkArea.
    QTest::mousePress(&world.interactionView, Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(&world.interactionView, QPoint(a.x() + 20, a.y()));
    QTest::mouseMove(&world.interactionView, QPoint(c.x() + 10, c.y()));
    QTest::mouseRelease(&world.interactionView, Qt::LeftButton, Qt::NoModifier, QPoint(c.x() + 10, c.y()));
    EXPECT_EQ(world.reorders, (std::vector<std::int64_t>{2}));
    EXPECT_TRUE(world.moves.empty());
}

TEST(OverlayViews, ADropOnAnotherWorkAreasTargetMovesTheWindow) {
    OverlayViewWorld world;
    std::vector<int> operations;
    // Declared after the world and so destroyed before it, while the interaction and the view
    // handed to it still exist.
    std::unique_ptr<StackHUDDropTargetView> target;
    // The drag session, synthesised: the pointer ends over WorkArea 2's target.
    world.interactionView.beginDragSession = [&](const std::string& token) {
        const auto& targets = world.interaction->dropTargets();
        EXPECT_EQ(targets.size(), 1u);
        target = std::make_unique<StackHUDDropTargetView>(world.interaction, 0, &world.interactionView);
        target->resize(480, 540);
        // A synthesised event has no QDrag behind it and so no source of its own; the view is
        // named as the source here.
        target->dragSourceOf = [&](const QDropEvent&) -> const QObject* { return &world.interactionView; };
        QMimeData data;
        data.setData(kStackHUDPasteboardType, QByteArray::fromStdString(token));
        QDragEnterEvent enter(QPoint(240, 270), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target.get(), &enter);
        QDropEvent drop(QPointF(240, 270), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target.get(), &drop);
        // The session's result follows what the target did with the drop: 16 when it accepted the
        // event, 0 when it did not.
        operations.push_back(drop.isAccepted() ? 16 : 0);
        return operations.back();
    };
    const QPoint a = world.chip(0);
    QTest::mousePress(&world.interactionView, Qt::LeftButton, Qt::NoModifier, a);
    // Qt's y grows downward, so this is 200 pixels up and off the bar; that opens a drag session
    // where the drag in the test before only reordered.
    QTest::mouseMove(&world.interactionView, QPoint(a.x(), a.y() - 200));
    QTest::mouseRelease(&world.interactionView, Qt::LeftButton, Qt::NoModifier, QPoint(a.x(), a.y() - 200));

    EXPECT_EQ(world.moves, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(operations, (std::vector<int>{16}));
    EXPECT_TRUE(world.interaction->dropTargets().empty()) << "targets close with the session";
    EXPECT_EQ(stackHUDDragImage(testing::stackTestItem(1)).size(), QSize(48, 48)) << "the dragged chip's icon";
}

// Without a compositor the dragged chip shows in a window without alpha,
// shaped to its opaque pixels: every pixel is opaque or clear, the rounded
// corners clear, and the edge keeps the icon's colour rather than a
// coverage-darkened one.
TEST(OverlayViews, TheDraggedChipWithoutACompositorIsOpaqueOrClearInEveryPixel) {
    OverlayApplication application;
    // ARGB32 stores colour that is not multiplied by alpha, so the colours of soft edge pixels can
    // be compared directly below.
    const QImage soft = stackHUDDragImage(testing::stackTestItem(1)).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage hard = qtHardEdgedImage(soft);
    ASSERT_EQ(hard.size(), soft.size());
    int opaque = 0;
    for (int y = 0; y < hard.height(); ++y) {
        for (int x = 0; x < hard.width(); ++x) {
            const QRgb before = soft.pixel(x, y), after = hard.pixel(x, y);
            // The cut is at half coverage: an alpha of 127 becomes 0 and 128 becomes 255.
            EXPECT_EQ(qAlpha(after), qAlpha(before) >= 128 ? 255 : 0) << x << "," << y;
            if (qAlpha(after) == 0) continue;
            ++opaque;
            EXPECT_EQ(after & 0xffffffU, before & 0xffffffU) << x << "," << y;
        }
    }
    EXPECT_EQ(qAlpha(hard.pixel(1, 1)), 0) << "a rounded corner";
    EXPECT_GT(opaque, 40 * 40) << "the icon's face";
    const QRegion shape = qtOpaquePixelRegion(hard);
    EXPECT_TRUE(shape.contains(QPoint(24, 24)) && !shape.contains(QPoint(1, 1))) << "the window's shape";
}

TEST(OverlayViews, ApplicationsWithoutAnIconShareOneGenericIconForEachInitial) {
    OverlayApplication application;
    // Each in a process of its own, as terminals usually are.
    const StackHUDItem xterm{.pid = 70001, .bundleIdentifier = "xterm", .appName = "xterm"};
    // Process and letter case differ from the first item, but the initial is the same.
    const StackHUDItem otherXterm{.pid = 70002, .bundleIdentifier = "xterm", .appName = "XTerm"};
    const StackHUDItem browser{.pid = 70003, .bundleIdentifier = "browser", .appName = "browser"};
    const QImage first = stackHUDIcon(xterm);
    ASSERT_EQ(first.size(), QSize(72, 72));
    EXPECT_EQ(first.pixelColor(36, 8).alpha(), 255) << "the icon's rounded square is drawn";
    // Equal cache keys mean one shared set of pixels, not two icons that happen to look alike.
    EXPECT_EQ(stackHUDIcon(otherXterm).cacheKey(), first.cacheKey()) << "the same initial shares the pixels";
    const QImage other = stackHUDIcon(browser);
    EXPECT_NE(other.cacheKey(), first.cacheKey());
    // Different keys alone would also come from two separate drawings of the same letter, so the
    // pixels are compared as well.
    EXPECT_NE(other, first) << "another initial draws another letter";
}

}  // namespace
}  // namespace corvane
