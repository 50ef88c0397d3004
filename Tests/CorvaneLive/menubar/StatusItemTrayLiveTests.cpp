// Corvane's tray icon as a real X client, made while the display has no
// system tray, as when the panel comes up after corvane at the start of a
// session: it docks in the tray once one starts.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <unistd.h>

#include "CorvaneCore/menubar/ui/QtStatusItem.hpp"
#include "Support/X11TestDisplay.hpp"
#include "Support/X11TestTray.hpp"

namespace corvane {
namespace {

TEST(StatusItemTrayLive, AnIconMadeBeforeTheDisplayHasATrayDocksOnceATrayStarts) {
    testing::X11TestDisplay display;
    ::setenv("DISPLAY", display.displayName().c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "xcb");
    // No session bus: the icon goes to a tray on the display.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-session-bus");
    static int argc = 1;
    static char name[] = "menubar_live_tests";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    QtStatusItem item({}, {});
    item.setIcon({"MenuBarIconTemplate", "square.grid.2x2", "Corvane"});
    QApplication::processEvents();
    EXPECT_FALSE(item.showsInSystemTray());

    testing::X11TestTray tray(display.displayName());
    xcb_window_t icon = 0;
    EXPECT_TRUE(display.waitUntil([&] {
        QApplication::processEvents();
        icon = tray.dockedIconOf(static_cast<ProcessID>(::getpid()));
        return icon != 0 && item.showsInSystemTray();
    })) << "the icon never docked in the tray that started after it";
}

}  // namespace
}  // namespace corvane
