#include "CorvaneCore/shell/ui/QtTaskBarExclusion.hpp"

#include <gtest/gtest.h>

#include <QWidget>

#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

// The framed windows and the overlays leave the task bar; a frameless window
// that may take the keyboard keeps its entry, or openbox would not focus it.
TEST(QtTaskBarExclusion, OnlyFramelessWindowsThatMayTakeTheKeyboardKeepTheirEntry) {
    testing::ensureOffscreenApplication();
    struct Case {
        const char* window;
        Qt::WindowFlags flags;
        bool skips;
    };
    const Case cases[] = {
        {"Settings", Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint, true},
        {"alert", Qt::Dialog, true},
        {"overlay", Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint, true},
        {"layer curtain", Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus, true},
        {"empty-WorkArea panel", Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint, false},
        {"command palette", Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        QWidget window(nullptr, c.flags);
        EXPECT_EQ(qtWindowSkipsTaskBar(window), c.skips);
    }
}

}  // namespace
}  // namespace corvane
