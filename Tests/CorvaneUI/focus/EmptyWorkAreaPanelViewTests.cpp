#include "CorvaneCore/focus/ui/EmptyWorkAreaPanelView.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ui/OffscreenApplication.hpp"
#include "Support/TestClock.hpp"
#include "Support/system/FakeApplications.hpp"

namespace corvane {
namespace {

std::vector<std::string> keyReceivedTraces(const RecordingSystemLog& log) {
    std::vector<std::string> lines;
    for (const auto& line : log.traceLines()) {
        const auto start = line.find("event=workspace.empty-focus.key-received");
        if (start != std::string::npos) lines.push_back(line.substr(start));
    }
    return lines;
}

class EmptyWorkAreaPanelViewTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureOffscreenApplication(); }

    TestClock clock;
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{clock, systemLog, sessionHealth};
};

TEST_F(EmptyWorkAreaPanelViewTest, ThePanelIsAnInvisibleClickThroughWindowThatTakesTheKeyboard) {
    int resigned = 0;
    QtEmptyWorkAreaPanelHost host(log, 4242);
    const auto made = host.makePanel({100, 50, 400, 300}, [&] { ++resigned; });
    auto* view = dynamic_cast<EmptyWorkAreaPanelView*>(made.get());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(view->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(view->focusPolicy(), Qt::StrongFocus);
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    EXPECT_EQ(view->geometry(), QRect(100, screenHeight - 350, 400, 300)) << "placed from the bottom left";

    made->setTitle("WorkArea 3 \u00B7 empty <b>");
    EXPECT_EQ(view->windowTitle().toStdString(), "WorkArea 3 \u00B7 empty <b>");

    made->orderFrontAndMakeKey([] { return true; });
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    EXPECT_TRUE(made->isVisible());
    EXPECT_TRUE(made->isKeyWindow());
    EXPECT_FALSE(host.hasKeyWindowOtherThan(made.get()));

    // A key press ends in the panel and leaves only its time behind.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_J, Qt::AltModifier, "j");
    press.setTimestamp(2500);
    press.setAccepted(false);
    QApplication::sendEvent(view, &press);
    EXPECT_TRUE(press.isAccepted());
    QTest::keyClick(view, Qt::Key_Escape);
    const auto traces = keyReceivedTraces(systemLog);
    ASSERT_EQ(traces.size(), 2U);
    EXPECT_EQ(traces[0], "event=workspace.empty-focus.key-received eventTimestamp=2.5");
    for (const auto& line : traces) EXPECT_EQ(line.find("key="), std::string::npos) << line;

    // Another window of ours taking the keyboard: the panel resigns key.
    QWidget settings;
    settings.setGeometry(10, 10, 200, 100);
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    EXPECT_TRUE(host.hasKeyWindowOtherThan(made.get()));
    EXPECT_GE(resigned, 1);

    made->orderOut();
    EXPECT_FALSE(made->isVisible());
    made->setFrame({0, 0, 50, 60});
    EXPECT_EQ(made->frame(), (Rect{0, 0, 50, 60}));
}

// The window manager makes a window of ours active only after it is shown:
// the palette shown keeps the keyboard from the panel already, while a bar
// or a tip, shown without ever taking the keyboard, does not; nor does a
// window of ours that had the keyboard and gave it up, as Settings left
// open behind another program.
TEST_F(EmptyWorkAreaPanelViewTest, AWindowOfOursShownButNotYetActiveKeepsTheKeyboardFromThePanel) {
    QtEmptyWorkAreaPanelHost host(log, 4242);
    const auto made = host.makePanel({100, 50, 400, 300}, [] {});
    auto* view = dynamic_cast<EmptyWorkAreaPanelView*>(made.get());
    ASSERT_NE(view, nullptr);
    made->orderFrontAndMakeKey([] { return true; });
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));

    QWidget bar(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    bar.setAttribute(Qt::WA_ShowWithoutActivating);
    bar.setGeometry(0, 0, 300, 20);
    bar.show();
    QWidget tip(nullptr, Qt::ToolTip);
    tip.setGeometry(0, 30, 100, 20);
    tip.show();
    EXPECT_FALSE(host.hasKeyWindowOtherThan(made.get())) << "a bar or a tip never takes the keyboard";

    // Shown, and not yet made active: no event has been handled since the show.
    QWidget palette(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    palette.setGeometry(200, 200, 300, 200);
    palette.show();
    EXPECT_TRUE(host.hasKeyWindowOtherThan(made.get())) << "the palette is shown";
    ASSERT_TRUE(QTest::qWaitForWindowActive(&palette));
    EXPECT_TRUE(host.hasKeyWindowOtherThan(made.get())) << "the palette is active";

    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    EXPECT_FALSE(host.hasKeyWindowOtherThan(made.get())) << "the palette gave the keyboard up";
    palette.hide();
    palette.show();
    EXPECT_TRUE(host.hasKeyWindowOtherThan(made.get())) << "the palette is shown again";
    palette.hide();
    EXPECT_FALSE(host.hasKeyWindowOtherThan(made.get()));
    made->orderOut();
}

// The window server shows a window after it is asked to: the panel asks
// whether its activation still stands once its window is shown, not before,
// and an activation asked for while it is shown needs no second look.
TEST_F(EmptyWorkAreaPanelViewTest, ThePanelChecksItsActivationWhenItsWindowIsShown) {
    QtEmptyWorkAreaPanelHost host(log, 4242);
    const auto made = host.makePanel({100, 50, 400, 300}, [] {});
    auto* view = dynamic_cast<EmptyWorkAreaPanelView*>(made.get());
    ASSERT_NE(view, nullptr);
    int asked = 0;
    const auto isCurrent = [&] {
        ++asked;
        return true;
    };

    made->orderFrontAndMakeKey(isCurrent);
    host.activateIgnoringOtherApplications(isCurrent);
    EXPECT_EQ(asked, 0) << "asked before the window is shown";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    EXPECT_EQ(asked, 1);

    host.activateIgnoringOtherApplications(isCurrent);
    EXPECT_EQ(asked, 1);

    // Hidden before it is shown again: the activation goes with it.
    made->orderOut();
    made->orderFrontAndMakeKey(isCurrent);
    made->orderOut();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
}

// Where the window manager takes in other programs' windows in its own
// time, the panel looks at its activation only once the window manager has
// caught up, once for the panel and the program together: a window taken in
// meanwhile has made the activation stale, and the panel asks for nothing.
TEST_F(EmptyWorkAreaPanelViewTest, ThePanelLooksAtItsActivationOnlyOnceTheWindowManagerCaughtUp) {
    std::vector<std::function<void(std::optional<std::uint32_t>)>> waiting;
    QtEmptyWorkAreaPanelHost host(log, 4242, nullptr, [&](std::function<void(std::optional<std::uint32_t>)> then) { waiting.push_back(std::move(then)); });
    const auto made = host.makePanel({100, 50, 400, 300}, [] {});
    auto* view = dynamic_cast<EmptyWorkAreaPanelView*>(made.get());
    ASSERT_NE(view, nullptr);
    for (const bool stillCurrent : {false, true}) {
        SCOPED_TRACE(stillCurrent ? "nothing changed meanwhile" : "a window was taken in meanwhile");
        int asked = 0;
        const auto isCurrent = [&] {
            ++asked;
            return stillCurrent;
        };
        made->orderFrontAndMakeKey(isCurrent);
        host.activateIgnoringOtherApplications(isCurrent);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        EXPECT_EQ(asked, 0) << "asked before the window manager caught up";
        ASSERT_EQ(waiting.size(), 1U);

        std::exchange(waiting, {}).front()(std::nullopt);
        EXPECT_EQ(asked, 1);
        // The offscreen platform activates every window it shows: only a
        // current activation is seen to take effect.
        if (stillCurrent) EXPECT_TRUE(QTest::qWaitForWindowActive(view));
        made->orderOut();
    }
}

// Qt names the program active some time after another application took
// the keyboard from the panel; the workspace that sees the panel's window
// take and lose the keyboard tells it as it happens.
TEST_F(EmptyWorkAreaPanelViewTest, WhetherTheProgramIsFrontmostComesFromTheWorkspaceThatSeesThePanel) {
    constexpr ProcessID kProgram = 4242;
    constexpr ProcessID kTerminal = 5151;
    const auto workspace = std::make_shared<testing::FakeApplicationWorkspace>();
    workspace->add(kProgram);
    workspace->add(kTerminal);
    QtEmptyWorkAreaPanelHost toldByQt(log, kProgram);
    QtEmptyWorkAreaPanelHost toldByWorkspace(log, kProgram, workspace);
    const auto panel = toldByQt.makePanel({100, 50, 400, 300}, [] {});
    panel->orderFrontAndMakeKey([] { return true; });
    ASSERT_TRUE(QTest::qWaitForWindowActive(dynamic_cast<QWidget*>(panel.get())));
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    EXPECT_TRUE(toldByQt.isFrontmostApplication());

    workspace->setFrontmost(kTerminal);
    EXPECT_FALSE(toldByWorkspace.isFrontmostApplication()) << "while Qt still names the program active";
    EXPECT_FALSE(toldByWorkspace.isActive());
    workspace->setFrontmost(kProgram);
    EXPECT_TRUE(toldByWorkspace.isFrontmostApplication());
    EXPECT_TRUE(toldByWorkspace.isActive());
    workspace->setFrontmost(std::nullopt);
    EXPECT_FALSE(toldByWorkspace.isFrontmostApplication());
    panel->orderOut();
}

}  // namespace
}  // namespace corvane
