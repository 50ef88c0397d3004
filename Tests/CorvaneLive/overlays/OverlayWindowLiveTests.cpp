// An overlay window on a display without compositing shows only what it
// draws; the rest of the screen shows through. Qt can make a window's X
// window anew when it shows it (it does after the window's stays-on-top
// hint changed), and the new X window must be shaped as well: unshaped,
// its clear pixels cover the whole screen in black. A hidden overlay gives
// its pixels back and draws the same when it shows again; one fitted to
// its content holds pixels only for what it draws.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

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

// The bytes this process maps of images it shares with the X server: Qt's
// backing stores on a display with the shared-memory extension.
std::size_t sharedImageBytes() {
    std::ifstream smaps("/proc/self/smaps");
    std::size_t kilobytes = 0;
    bool shared = false;
    for (std::string line; std::getline(smaps, line);) {
        const bool header = !line.empty() && line.find(' ') != std::string::npos && line.find(':') > line.find(' ');
        if (header) {
            shared = line.find("memfd:xorg") != std::string::npos || line.find("SYSV") != std::string::npos;
        } else if (shared && line.starts_with("Size:")) {
            kilobytes += std::stoul(line.substr(5));
        }
    }
    return kilobytes * 1024;
}

bool squareShowsOverTheTerminal(const X11TestDisplay& display) {
    const auto screen = testing::readX11Screen(display.connection(), display.root());
    return screen.pixel(kSquare.center().x(), kSquare.center().y()) == kBlue && screen.pixel(100, 400) == kRed;
}

bool terminalShowsAlone(const X11TestDisplay& display) {
    return testing::readX11Screen(display.connection(), display.root()).pixel(kSquare.center().x(), kSquare.center().y()) == kRed;
}

TEST(OverlayWindowOnX11, AWindowQtMakesAnewWhenShowingItStillShowsOnlyWhatItDrawsAndHiddenHoldsNoPixels) {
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
        ASSERT_TRUE(processEventsUntil([&] { return terminalShowsAlone(display); }, 10));
    }

    // Hidden, a full-screen overlay holds no image of its own; shown again,
    // it draws what it drew before.
    const std::size_t windowBytes = static_cast<std::size_t>(kScreen.width * kScreen.height) * 4;
    const std::size_t before = sharedImageBytes();
    QtOverlayWindow window(overlayWindowConfiguration(OverlayWindowKind::notice), Rect(0, 0, kScreen.width, kScreen.height), std::make_unique<ShapedSquare>(),
                           [] { return kScreen.height; }, {}, compositing);
    for (const char* step : {"first shown", "shown again"}) {
        SCOPED_TRACE(step);
        window.orderFront();
        EXPECT_TRUE(processEventsUntil([&] { return squareShowsOverTheTerminal(display); }, 10));
        EXPECT_GE(sharedImageBytes(), before + windowBytes) << "the overlay draws into an image it shares with the X server";
        window.orderOut();
        EXPECT_TRUE(processEventsUntil([&] { return terminalShowsAlone(display); }, 10));
        EXPECT_LT(sharedImageBytes(), before + windowBytes) << "the hidden overlay gave its image back";
    }
    testing::writeX11Screenshot(display.connection(), display.root(), testing::testArtefactsFolder() / "overlay-window-hidden.png");

    // Fitted to what its view draws, a full-screen overlay shares only the
    // square's pixels with the X server, and the square shows where it lies.
    {
        const std::size_t hidden = sharedImageBytes();
        QtOverlayWindow fitted(overlayWindowConfiguration(OverlayWindowKind::persistent), Rect(0, 0, kScreen.width, kScreen.height),
                               std::make_unique<ShapedSquare>(), [] { return kScreen.height; }, {}, compositing, QtOverlayWindowExtent::fitsContent);
        fitted.orderFront();
        EXPECT_TRUE(processEventsUntil([&] { return squareShowsOverTheTerminal(display); }, 10));
        testing::writeX11Screenshot(display.connection(), display.root(), testing::testArtefactsFolder() / "overlay-window-fitted.png");
        EXPECT_LT(sharedImageBytes(), hidden + windowBytes / 10) << "an image the size of the square, not of the screen";
        fitted.close();
        EXPECT_TRUE(processEventsUntil([&] { return terminalShowsAlone(display); }, 10));
    }
    display.closeWindows({beneath});
}

}  // namespace
}  // namespace corvane
