/*
 * Builds the overlay hosts through the Qt window factories and checks the real widgets behind
 * them: flags, position, shape, drag targets, tooltip and painting. A host is given a snapshot and
 * a display, keeps its windows in a record under the display's ID, and the tests reach the widgets
 * through that record. Display 2 is used because its frame is offset on both axes in Qt, so a
 * missing shift or flip shows up. The last two tests skip the hosts and render a view straight
 * from its state object.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/overlays/OverlayLayoutPreviewHost.hpp"
#include "CorvaneCore/overlays/OverlayNoticeHost.hpp"
#include "CorvaneCore/overlays/StackBarTestSupport.hpp"
#include "CorvaneCore/overlays/ui/QtOverlayWindow.hpp"
#include "CorvaneCore/overlays/ui/QtOverlayWindowFactory.hpp"
#include "CorvaneCore/overlays/ui/QtWindowShaper.hpp"
#include "CorvaneCore/overlays/ui/StackHUDInteractionView.hpp"
#include "CorvaneCore/overlays/ui/StackHUDTooltipView.hpp"
#include "CorvaneCore/overlays/OverlayGeometry.hpp"
#include "CorvaneCore/overlays/PlaceholderOverlayModel.hpp"
#include "CorvaneCore/overlays/StackBarHosting.hpp"
#include "CorvaneCore/overlays/ui/WorkAreaOverlayView.hpp"
#include "CorvaneCore/overlays/ui/WorkspaceNoticeOverlayView.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/sim/SimDisplayCompositing.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

// Display 1 is 1920x1080 at the origin; display 2, 1280x720, stands to its
// right with the bottoms aligned, so its top is 360 below display 1's in Qt.
const OverlayScreenResolution kQtDisplay2{2, Rect(1920, 0, 1280, 720)};

// Holds all that the host factories need, with simulated display and notification centre. Hosts
// made from the factories use its queue and log, so a world is declared before them in each test
// and outlives them.
struct QtHostsWorld {
    // Without `composites`, the display starts with no compositing manager.
    explicit QtHostsWorld(bool composites = true) {
        testing::ensureOffscreenApplication();
        // Set before QtCompositingState is built, so that the state finds the wanted mode from the
        // start and not as a later change.
        display->setCompositing(composites);
        auto compositing = std::make_shared<QtCompositingState>(display, centers.defaultCenter);
        // The function returning 1080 gives the height of display 1, against which model frames
        // are flipped: Qt's top is 1080 minus the frame's upper edge. The pointer location is
        // always empty, so pointer positions come only from the events a test sends.
        factories = makeQtOverlayHostFactories({.mainQueue = runtime.mainQueue(),
                                                .windows = nullptr,
                                                .input = nullptr,
                                                .pointerLocation = [] { return std::optional<Point>(); },
                                                .log = &log,
                                                .makeDragToken = nullptr,
                                                .visibleFrameAt = {}},
                                               [] { return 1080.0; }, std::move(compositing));
    }

    // The cast is to a reference, so a window of another kind throws std::bad_cast and ends the
    // test instead of yielding a null widget.
    static QWidget& widgetOf(const std::shared_ptr<OverlayWindow>& window) { return dynamic_cast<QtOverlayWindow&>(*window).widget(); }
    // The top-level window: the view's own, or the one the view lies in.
    static QWidget& windowOf(const std::shared_ptr<OverlayWindow>& window) { return dynamic_cast<QtOverlayWindow&>(*window).window(); }
    // Where the view lies on the screens, in Qt's coordinates.
    static QRect screenGeometryOf(const std::shared_ptr<OverlayWindow>& window) {
        // Asked of the view and not of its window, as the window may be cut down to a part of the
        // view; mapToGlobal gives the view's own corner in either case.
        QWidget& view = widgetOf(window);
        return {view.mapToGlobal(QPoint(0, 0)), view.size()};
    }

    DeterministicRuntime runtime{deterministicTestOptions(0)};
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    std::shared_ptr<SimDisplayCompositing> display = std::make_shared<SimDisplayCompositing>(centers.defaultCenter);
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    // Last, and so destroyed first: the factories were handed the log's address and the runtime's
    // queue, which must still be there.
    OverlayHostFactories factories;
};

// The helper is given only a size, so the frames are set here in global coordinates: display 2
// runs from x 1920 to 3200 and is split at 2560.
OverlayRenderSnapshot qtSnapshotOnDisplay2() {
    auto snapshot = testing::twoWorkAreaSnapshot({1280, 720}, testing::stackTestState(3, Rect(1920, 0, 640, 720)));
    snapshot.workAreas[0].frame = Rect(1920, 0, 640, 720);
    snapshot.workAreas[1].frame = Rect(2560, 0, 640, 720);
    return snapshot;
}

TEST(QtOverlayWindows, EachKindOfWindowIsFramelessUnfocusedAndClickThroughButThePanel) {
    QtHostsWorld world;
    auto persistent = std::dynamic_pointer_cast<OverlayPersistentHost>(world.factories.makePersistentHost());
    ASSERT_TRUE(persistent);
    persistent->apply(qtSnapshotOnDisplay2(), kQtDisplay2, overlay_collection_behavior::kAllDesktops, AppearanceSettings::defaults(), true, 0);
    auto preview = std::dynamic_pointer_cast<OverlayLayoutPreviewHost>(world.factories.makeLayoutPreviewHost());
    preview->show({{1, Rect(1920, 0, 640, 720)}}, 1, kQtDisplay2, AppearanceSettings::defaults(), 0);
    auto notice = std::dynamic_pointer_cast<OverlayNoticeHost>(world.factories.makeNoticeHost());
    notice->show({Rect(1920, 0, 640, 720), "Saved"}, kQtDisplay2, 5);

    // Records are keyed by display ID, 2 here. The reference is read again after the second apply
    // below, which updates the same record.
    const auto& shown = *persistent->records().at(2);
    // The widgets are held by reference, so the hosts that own the windows have to stay alive
    // while the cases are in use.
    struct Case {
        const char* name;
        QWidget& widget;
        bool clickThrough;
        Qt::WindowType levelHint;
    };
    const std::vector<Case> cases = {
        {"overlay", QtHostsWorld::windowOf(shown.window), true, Qt::WindowStaysOnTopHint},
        {"background", QtHostsWorld::windowOf(shown.backgroundWindow), true, Qt::WindowStaysOnBottomHint},
        {"interaction panel", QtHostsWorld::windowOf(shown.interactionPanel), false, Qt::WindowStaysOnTopHint},
        {"layout preview", QtHostsWorld::windowOf(preview->windows().records().at(2).window), true, Qt::WindowStaysOnTopHint},
        {"notice", QtHostsWorld::windowOf(notice->windows().records().at(2).window), true, Qt::WindowStaysOnTopHint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Qt::WindowFlags flags = c.widget.windowFlags();
        EXPECT_TRUE(c.widget.isWindow());
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::NoDropShadowWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint)) << "no window manager takes it in";
        EXPECT_TRUE(flags.testFlag(c.levelHint));
        // Compared for equality and not just tested, so the interaction panel fails if it lets the
        // pointer through, just as the others fail if they take it.
        EXPECT_EQ(flags.testFlag(Qt::WindowTransparentForInput), c.clickThrough);
        EXPECT_TRUE(c.widget.testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_TRUE(c.widget.testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(c.widget.isVisible());
        EXPECT_FALSE(c.widget.hasFocus());
    }
    EXPECT_TRUE(QtHostsWorld::windowOf(shown.window).property("corvaneOnAllDesktops").toBool()) << "577 joins every Desktop";
    // The same window is changed in place: only the collection behaviour differs from the first
    // apply.
    persistent->apply(qtSnapshotOnDisplay2(), kQtDisplay2, overlay_collection_behavior::kActiveDesktop, AppearanceSettings::defaults(), true, 0);
    EXPECT_FALSE(QtHostsWorld::windowOf(shown.window).property("corvaneOnAllDesktops").toBool()) << "578 stays on the active one";
    persistent->hidePersistent();
}

// The shape the window was last given, after a paint of what it shows now.
std::optional<QRegion> shapeAfterPaint(QWidget& widget, QImage* picture = nullptr) {
    // grab() runs the widget's painting, which has to come before the shape is read, or the result
    // could belong to an earlier picture. An empty result means either that the widget has no
    // shaper or that its shaper has applied no shape.
    const QImage painted = widget.grab().toImage();
    if (picture) *picture = painted;
    const auto* shaper = QtWindowShaper::of(widget);
    return shaper ? shaper->appliedShape() : std::nullopt;
}

TEST(QtOverlayWindows, WithoutCompositingEachWindowDrawsOnlyInsideItsShapeUntilACompositorStarts) {
    QtHostsWorld world(false);
    auto persistent = std::dynamic_pointer_cast<OverlayPersistentHost>(world.factories.makePersistentHost());
    persistent->apply(qtSnapshotOnDisplay2(), kQtDisplay2, overlay_collection_behavior::kAllDesktops, AppearanceSettings::defaults(), true, 0);
    auto preview = std::dynamic_pointer_cast<OverlayLayoutPreviewHost>(world.factories.makeLayoutPreviewHost());
    // The first WorkArea is the selected one; both tiles are passed so that the preview covers the
    // whole display.
    preview->show({{1, Rect(1920, 0, 640, 720)}, {2, Rect(2560, 0, 640, 720)}}, 1, kQtDisplay2, AppearanceSettings::defaults(), 0);
    auto notice = std::dynamic_pointer_cast<OverlayNoticeHost>(world.factories.makeNoticeHost());
    notice->show({Rect(1920, 0, 640, 720), "Saved"}, kQtDisplay2, 5);
    const auto& shown = *persistent->records().at(2);
    QWidget& previewWidget = QtHostsWorld::windowOf(preview->windows().records().at(2).window);

    // Shares are of the window's own area and guard both ends: too small a shape would cut content
    // away, too large a one would cover the screen.
    struct Case {
        const char* name;
        QWidget& widget;
        // The least it draws, as a share of the window.
        double leastShare;
        double mostShare;
    };
    const std::vector<Case> cases = {
        // The light bar and the stack bar, which are most of its window.
        {"overlay", QtHostsWorld::windowOf(shown.window), 0.3, 1},
        // Outlines and labels only: a dimmed screen would be a black one.
        {"layout preview", previewWidget, 0.005, 0.1},
        {"notice", QtHostsWorld::windowOf(notice->windows().records().at(2).window), 0.001, 0.05},
        // It cannot be clear and take the pointer: it draws the bar over
        // the overlay's picture of it, which fills most of its frame.
        {"interaction panel", QtHostsWorld::windowOf(shown.interactionPanel), 0.5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture;
        const auto shape = shapeAfterPaint(c.widget, &picture);
        ASSERT_TRUE(shape.has_value()) << "shaped";
        // What is left after taking the shape from the opaque pixels was painted where the window
        // does not exist. The message below reads the first rectangle of that rest; it is
        // evaluated only on failure, when the region is not empty.
        const QRegion outside = qtOpaquePixelRegion(picture) - *shape;
        EXPECT_TRUE(outside.isEmpty()) << outside.rectCount() << " pixel runs drawn outside the shape, the first at " << outside.begin()->x() << ","
                                       << outside.begin()->y() << " " << outside.begin()->width() << "x" << outside.begin()->height();
        // The rectangles of a QRegion do not overlap, so their areas can simply be added.
        double area = 0;
        for (const QRect& rect : *shape) area += static_cast<double>(rect.width()) * rect.height();
        const double share = area / (static_cast<double>(c.widget.width()) * c.widget.height());
        EXPECT_GE(share, c.leastShare);
        EXPECT_LE(share, c.mostShare);
    }
    // The overlay's view spans the display; its window keeps pixels for
    // only what it draws.
    const QWidget& overlay = QtHostsWorld::windowOf(shown.window);
    EXPECT_EQ(QtHostsWorld::screenGeometryOf(shown.window).size(), QSize(1280, 720));
    // A twentieth of the display is 46080 pixels; a window as large as the view would have 921600.
    EXPECT_LT(overlay.width() * overlay.height(), 1280 * 720 / 20);

    // A compositing manager starts: every window is whole again and draws
    // as designed, the preview dimming the screen around its tiles.
    world.display->setCompositing(true);
    // The change is announced through the notification centre, so the main loop gets time to
    // deliver it before the windows are looked at.
    world.runtime.runMainLoopFor(0.1);
    // These are the same widgets as before, so the switch has to happen in the existing windows,
    // without new ones being made.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shapeAfterPaint(c.widget), std::nullopt);
    }
    QImage picture;
    shapeAfterPaint(previewWidget, &picture);
    EXPECT_GT(picture.pixelColor(320, 100).alpha(), 0) << "dimmed";
    persistent->hidePersistent();
}

TEST(QtOverlayWindows, DisplayTwosPresentationSitsAtItsFrameInQtCoordinates) {
    QtHostsWorld world;
    auto persistent = std::dynamic_pointer_cast<OverlayPersistentHost>(world.factories.makePersistentHost());
    persistent->apply(qtSnapshotOnDisplay2(), kQtDisplay2, overlay_collection_behavior::kAllDesktops, AppearanceSettings::defaults(), true, 0);
    // The top is 1080 - 720 = 360: the bottoms are aligned, and display 2 is 360 shorter than
    // display 1.
    const QRect display2(1920, 360, 1280, 720);
    const auto& shown = *persistent->records().at(2);
    EXPECT_EQ(QtHostsWorld::screenGeometryOf(shown.window), display2);
    EXPECT_EQ(QtHostsWorld::screenGeometryOf(shown.backgroundWindow), display2);
    EXPECT_EQ(persistent->currentResolution(), kQtDisplay2);
    // The panel covers the stack bar's region, flipped the same way.
    const Rect region = shown.interactionPanel->frame();
    // An empty region would let the position checks below pass without a panel to speak of.
    ASSERT_GT(region.width(), 0);
    const QRect panel = QtHostsWorld::widgetOf(shown.interactionPanel).geometry();
    EXPECT_EQ(panel.left(), static_cast<int>(std::lround(region.minX())));
    // The model's upper edge becomes Qt's top: a region reaching up to y 60 would start at 1080 -
    // 60 = 1020.
    EXPECT_EQ(panel.top(), static_cast<int>(std::lround(1080 - region.maxY())));
    EXPECT_TRUE(shown.interactionPanel->hasParentWindow());

    auto notice = std::dynamic_pointer_cast<OverlayNoticeHost>(world.factories.makeNoticeHost());
    notice->show({Rect(1920, 0, 640, 720), "Saved"}, kQtDisplay2, 5);
    EXPECT_EQ(QtHostsWorld::screenGeometryOf(notice->windows().records().at(2).window), display2);
    persistent->hidePersistent();
}

TEST(QtOverlayWindows, AChipDroppedOnAnotherWorkAreasTargetWindowMovesItsWindow) {
    QtHostsWorld world;
    auto persistent = std::dynamic_pointer_cast<OverlayPersistentHost>(world.factories.makePersistentHost());
    std::vector<StackHUDMoveRequest> moves;
    persistent->setOnStackBarMove([&](const StackHUDMoveRequest& request) { moves.push_back(request); });
    persistent->apply(qtSnapshotOnDisplay2(), kQtDisplay2, overlay_collection_behavior::kAllDesktops, AppearanceSettings::defaults(), true, 0);
    const auto& shown = *persistent->records().at(2);
    // The host's own view is driven here, so the press, the drag session and the move request pass
    // through the wiring the host made, not through callbacks set by the test.
    auto& view = dynamic_cast<StackHUDInteractionView&>(QtHostsWorld::widgetOf(shown.interactionPanel));
    const Rect panel = shown.interactionPanel->frame();
    // Turns a global model point into one local to the panel: x counts from its left edge, y down
    // from its upper edge. With a panel whose left is 2000 and upper edge 100, (2010, 80) becomes
    // (10, 20).
    const auto local = [&](Point global) { return QPointF(global.x - panel.minX(), panel.maxY() - global.y); };
    const auto send = [&](QEvent::Type type, Point global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local(global), local(global), Qt::LeftButton, buttons, Qt::NoModifier);
        // sendEvent delivers at once, without the event queue, so the effects of one event are in
        // place before the next is built.
        QApplication::sendEvent(&view, &event);
    };

    std::vector<int> operations;
    // The drag session, synthesised: the pointer ends over WorkArea 2's target window.
    view.beginDragSession = [&](const std::string& token) {
        EXPECT_EQ(shown.dropTargetWindows.size(), 1u) << "no target for the source WorkArea";
        QWidget& widget = QtHostsWorld::widgetOf(shown.dropTargetWindows.at(0));
        // The target covers WorkArea 2 on the screen: the left edge stays at 2560, and the top is
        // flipped to 1080 - 720 = 360.
        EXPECT_EQ(widget.geometry(), QRect(2560, 360, 640, 720));
        EXPECT_TRUE(widget.isVisible());
        auto& target = dynamic_cast<StackHUDDropTargetView&>(widget);
        // No QDrag stands behind these events, so the source they would report is supplied by
        // hand.
        target.dragSourceOf = [&](const QDropEvent&) -> const QObject* { return &view; };
        QMimeData data;
        data.setData(kStackHUDPasteboardType, QByteArray::fromStdString(token));
        // The point is local to the target, the middle of its 640x720. The enter event goes before
        // the drop, as in a real drag.
        QDragEnterEvent enter(QPoint(320, 360), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &enter);
        QDropEvent drop(QPointF(320, 360), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &drop);
        operations.push_back(drop.isAccepted() ? 16 : 0);
        return operations.back();
    };
    // Hovering expands the floating bar and loads the destinations; its layout is display-local.
    const auto& layout = shown.view->stackBar()->layout();
    // The interaction takes global points while the layout counts from the display's corner, so
    // rectangles are shifted first: a local x of 100 is 2020 on display 2.
    view.interaction().mouseEntered(overlay_geometry::midPoint(overlay_geometry::global(layout.interactionRect, kQtDisplay2.frame)));
    const Point chip = overlay_geometry::midPoint(overlay_geometry::global(layout.itemRects.at(0).second, kQtDisplay2.frame));
    send(QEvent::MouseButtonPress, chip, Qt::LeftButton);
    // In model coordinates adding to y goes up, so the pointer leaves the bar at the bottom of the
    // display.
    send(QEvent::MouseMove, Point{chip.x, chip.y + 300}, Qt::LeftButton);
    // Qt's buttons value is the state after the event, so a release of the only button held
    // carries none.
    send(QEvent::MouseButtonRelease, Point{chip.x, chip.y + 300}, Qt::NoButton);

    EXPECT_EQ(operations, (std::vector<int>{16}));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].destinationWorkAreaID, 2);
    // The request carries the frame in model coordinates, with y 0, although the target's widget
    // sits at 360 in Qt.
    EXPECT_EQ(moves[0].destinationFrame, Rect(2560, 0, 640, 720));
    EXPECT_TRUE(shown.dropTargetWindows.empty()) << "the targets close with the session";
    persistent->hidePersistent();
}

TEST(QtOverlayWindows, TheResizeTooltipIsAShadowedClickThroughWindowThatDrawsItsText) {
    QtHostsWorld world;
    auto persistent = std::dynamic_pointer_cast<OverlayPersistentHost>(world.factories.makePersistentHost());
    persistent->apply(qtSnapshotOnDisplay2(), kQtDisplay2, overlay_collection_behavior::kAllDesktops, AppearanceSettings::defaults(), true, 0);
    const auto& shown = *persistent->records().at(2);
    auto& interaction = *shown.interaction;
    const auto& layout = shown.view->stackBar()->layout();
    // Hovering has to come first, because the control asked for next belongs to the expanded bar.
    interaction.mouseEntered(overlay_geometry::midPoint(overlay_geometry::global(layout.interactionRect, kQtDisplay2.frame)));
    const auto control = interaction.tooltipControl();
    ASSERT_TRUE(control) << "the expanded bar has a resize control";
    // The control's rectangle is already global, so unlike the layout's it is passed on without a
    // shift.
    interaction.mouseMoved(overlay_geometry::midPoint(*control));
    // The tooltip does not come with the move itself; half a second on the main loop covers the
    // wait before it is shown.
    world.runtime.runMainLoopFor(0.5);
    ASSERT_TRUE(shown.tooltipWindow);

    // This reference is read once more after the pointer has left, so the check there relies on
    // the window being hidden and not destroyed.
    QWidget& widget = QtHostsWorld::widgetOf(shown.tooltipWindow);
    const Qt::WindowFlags flags = widget.windowFlags();
    EXPECT_TRUE(widget.isWindow());
    EXPECT_TRUE(widget.isVisible());
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::NoDropShadowWindowHint)) << "the only overlay window with a shadow";
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(widget.property("corvaneOnAllDesktops").toBool());
    // The text width is cut to whole pixels before 16 are added: a text 63.7 wide gives a window
    // of 79.
    EXPECT_EQ(widget.size(), QSize(static_cast<int>(StackHUDTooltipView::textWidth("Edit layout")) + 16, 28));

    // White text on the dark panel; the rounded corner stays clear.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int textPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Only the red channel is looked at, which is enough to tell light text from the dark
        // panel. How many pixels pass depends on the font, so one is enough.
        for (int x = 0; x < image.width(); ++x) textPixels += qRed(image.pixel(x, y)) > 200 ? 1 : 0;
    }
    EXPECT_GT(textPixels, 0);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);

    interaction.mouseExited(overlay_geometry::midPoint(*control), false);
    EXPECT_FALSE(widget.isVisible());
    persistent->hidePersistent();
}

TEST(QtOverlayWindows, TheNoticeViewDrawsItsPanelOnlyWithANotice) {
    testing::ensureOffscreenApplication();
    // The view shares this object with the test, so a change to it shows in the next render()
    // without a further call.
    auto state = std::make_shared<OverlayNoticeViewState>();
    state->screenFrame = Rect(1920, 0, 1280, 720);
    WorkspaceNoticeOverlayView view(state);
    view.resize(1280, 720);
    const auto render = [&] {
        // The image is made anew and cleared for each call, so nothing from an earlier drawing can
        // stay behind in a pixel that should now be clear.
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image);
        return image;
    };
    EXPECT_EQ(render().pixelColor(320, 360).alpha(), 0);
    // Centred on the left half: the panel's dark fill and the white text
    // cross the vertical through its middle.
    state->state = WorkspaceNoticeState{Rect(1920, 0, 640, 720), "Layer · Work"};
    const QImage image = render();
    bool dark = false, light = false;
    // The column is scanned around the middle row, 360. Where a glyph crosses it depends on the
    // font, so it is enough that one pixel somewhere is dark and one is light.
    for (int y = 300; y < 420; ++y) {
        const QColor pixel = image.pixelColor(320, y);
        dark = dark || (pixel.alpha() > 150 && pixel.red() < 60);
        light = light || (pixel.alpha() > 150 && pixel.red() > 200);
    }
    EXPECT_TRUE(dark);
    EXPECT_TRUE(light);
    EXPECT_EQ(image.pixelColor(320, 200).alpha(), 0) << "nothing outside the panel";
}

TEST(QtOverlayWindows, ThePreviewDrawsTheSelectedLightBarExceptWithBordersOffOrUnderACutOut) {
    testing::ensureOffscreenApplication();
    auto state = std::make_shared<OverlayLayoutPreviewViewState>();
    state->screenFrame = Rect(1920, 0, 1280, 720);
    state->geometries = {{1, Rect(1920, 0, 640, 720)}, {2, Rect(2560, 0, 640, 720)}};
    state->selectedWorkAreaID = 2;
    // With no gap the tile reaches the display's edge, which puts the bar over the probed row. The
    // pure red set below makes the bar easy to tell from the tiles, whatever the palette.
    state->appearance.windowGap = 0;
    state->appearance.borderColorMode = WorkAreaBorderColorMode::custom;
    state->appearance.customBorderColor = {1.0, 0.0, 0.0};
    WorkAreaOverlayView view(state);
    view.resize(1280, 720);
    // WorkArea 2's bar lies along its bottom edge, centred: x 800...1120.
    const auto barPixel = [&] {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image);
        // WorkArea 2 runs from 640 to 1280 in the view, so 960 is its middle; row 718 is the last
        // but one of 720.
        return image.pixelColor(960, 718);
    };
    const auto isRed = [](QColor pixel) { return pixel.alpha() > 200 && pixel.red() > 200 && pixel.green() < 60; };
    EXPECT_TRUE(isRed(barPixel()));

    // Cut-outs are global too: less the display's origin this is x 880 to 1080, and its 100 points
    // of height are rows 620 to 719, so the probe lies inside.
    state->cutoutFrames = {Rect(2800, 0, 200, 100)};
    EXPECT_EQ(barPixel().alpha(), 0) << "a cut-out leaves a clear hole";
    // The hole has to go before the borders are turned off, or it would leave the pixel clear and
    // hide what the next check is about.
    state->cutoutFrames.clear();
    state->appearance.showWorkAreaBorders = false;
    const QColor dimmed = barPixel();
    EXPECT_FALSE(isRed(dimmed));
    // Some alpha tells a missing bar from a hole: without borders the pixel still shows the tile,
    // whereas the cut-out left nothing.
    EXPECT_GT(dimmed.alpha(), 0) << "the tiles are still drawn";
}

}  // namespace
}  // namespace corvane
