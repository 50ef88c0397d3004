// An overlay window on a display without compositing shows only what it
// draws; the rest of the screen shows through. Qt can make a window's X
// window anew when it shows it (it does after the window's stays-on-top
// hint changed), and the new X window must be shaped as well: unshaped,
// its clear pixels cover the whole screen in black.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>

#include "CorvaneCore/overlays/OverlayWindow.hpp"
#include "CorvaneCore/overlays/ui/QtCompositingState.hpp"
#include "CorvaneCore/overlays/ui/QtOverlayWindow.hpp"
#include "CorvaneCore/overlays/ui/QtShapedView.hpp"
#include "CorvanePlatform/DisplayCompositing.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

namespace corvane {
namespace {

using testing::X11Pixel;
using testing::X11TestDisplay;

constexpr Size kScreen{640, 480};
const QRect kSquare(270, 190, 100, 100);
const X11Pixel kBlue{0x20, 0x20, 0xC0};
const X11Pixel kRed{0xC0, 0x20, 0x20};

class NeverCompositing final : public DisplayCompositing {
public:
    bool isCompositing() const override { return false; }
};

// Paints a blue square in the middle of a clear window.
class SquarePainter : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.fillRect(kSquare, QColor(kBlue.red, kBlue.green, kBlue.blue));
    }
};

// The same square, told as the region the view draws.
class ShapedSquare final : public SquarePainter, public QtShapedView {
public:
    QRegion drawnRegion() const override { return QRegion(kSquare); }
};

// Runs Qt's events until `condition` holds or the deadline passes.
bool processEventsUntil(const std::function<bool()>& condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testing::testDeadlineSeconds(seconds));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

TEST(OverlayWindowOnX11, AWindowQtMakesAnewWhenShowingItStillShowsOnlyWhatItDraws) {
    X11TestDisplay display(kScreen);
    ::setenv("DISPLAY", display.displayName().c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "menubar_live_tests";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    const auto beneath = display.openTerminal({.title = "beneath", .className = "CorvaneBeneath", .frame = Rect(0, 0, kScreen.width, kScreen.height),
                                               .background = "#C02020"});
    ASSERT_TRUE(processEventsUntil([&] { return testing::readX11Screen(display.connection(), display.root()).pixel(100, 400) == kRed; }, 20))
        << "the terminal beneath shows";
    const auto compositing = std::make_shared<QtCompositingState>(std::make_shared<NeverCompositing>(), nullptr);

    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const std::vector<Case> cases = {
        {"a view that tells what it draws", [] { return std::make_unique<ShapedSquare>(); }},
        {"a view shaped to what it painted", [] { return std::make_unique<SquarePainter>(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QtOverlayWindow window(overlayWindowConfiguration(OverlayWindowKind::persistent), Rect(0, 0, kScreen.width, kScreen.height), c.make(),
                               [] { return kScreen.height; }, {}, compositing);
        QWidget& widget = window.widget();
        const WId first = widget.winId();
        QWindow* handle = widget.windowHandle();
        ASSERT_NE(handle, nullptr);
        // The hint changes after the X window was made and before it shows.
        const Qt::WindowFlags flags = handle->flags();
        handle->setFlags(flags & ~Qt::WindowStaysOnTopHint);
        handle->setFlags(flags);
        window.orderFront();
        ASSERT_NE(handle->winId(), first) << "Qt made the X window anew";

        X11Pixel square;
        X11Pixel around;
        const bool shows = processEventsUntil(
            [&] {
                const auto screen = testing::readX11Screen(display.connection(), display.root());
                square = screen.pixel(kSquare.center().x(), kSquare.center().y());
                around = screen.pixel(100, 400);
                return square == kBlue && around == kRed;
            },
            10);
        testing::writeX11Screenshot(display.connection(), display.root(), testing::testArtefactsFolder() / "overlay-window-made-anew.png");
        EXPECT_TRUE(shows) << "the square " << testing::describe(square) << ", around it " << testing::describe(around);
        window.close();
        ASSERT_TRUE(processEventsUntil([&] { return testing::readX11Screen(display.connection(), display.root()).pixel(kSquare.center().x(), kSquare.center().y()) == kRed; }, 10));
    }
    display.closeWindows({beneath});
}

}  // namespace
}  // namespace corvane
