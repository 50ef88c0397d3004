// The Settings window as a real X client: Qt on xcb against a private
// Xvfb with openbox, the window checked on the server and photographed on
// its General and Appearance pages, and its General page again once a
// damaged settings file holds management. Every wait ends on the state it
// waits for, with a deadline.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <xcb/xcb.h>

#include "CorvaneCore/menubar/AppearanceSettingsController.hpp"
#include "CorvaneCore/menubar/ui/AppearancePaneView.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvaneCore/settings/ui/QtSettingsWindow.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

namespace corvane {
namespace {

using testing::X11TestDisplay;

std::string windowName(const X11TestDisplay& display, xcb_window_t window) {
    // The length of 256 counts four-byte units, so up to 1024 bytes of the name come back. A
    // window without the property still gets a reply, with no bytes in it, and so an empty name.
    const auto cookie = xcb_get_property(display.connection(), 0, window, display.atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(display.connection(), cookie, nullptr);
    if (!reply) return {};
    // The property's bytes carry no terminating zero, so the string is built from pointer and
    // length.
    std::string name(static_cast<const char*>(xcb_get_property_value(reply)), static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    // xcb hands the reply over as malloc'ed memory. The name is a copy by now, so it outlives the
    // reply.
    std::free(reply);
    return name;
}

// The managed window with that name, 0 while there is none.
xcb_window_t clientNamed(const X11TestDisplay& display, const std::string& name) {
    // Each call asks the server afresh, so a waiting caller can repeat it until the window
    // appears. With two windows of one name, the first in the list wins.
    for (const xcb_window_t window : display.clientList()) {
        if (windowName(display, window) == name) return window;
    }
    return 0;
}

// The shown child of the page whose text starts with `text`, if any.
template <class Widget>
Widget* shownStartingWith(const QWidget& page, const QString& text) {
    // findChildren searches the whole tree below the page, not just its direct children. isVisible
    // also needs every ancestor to be shown, so a match inside a hidden part is passed over.
    for (Widget* widget : page.findChildren<Widget*>()) {
        if (widget->isVisible() && widget->text().startsWith(text)) return widget;
    }
    return nullptr;
}

// What the server shows where the widget lies.
std::vector<testing::X11Pixel> pixelsUnder(const X11TestDisplay& display, const QWidget& widget) {
    // The picture is of the whole root window, so it holds what is really on the screen there,
    // including anything that covers the widget. Qt's global coordinates serve directly as
    // positions in it.
    const auto image = testing::readX11Screen(display.connection(), display.root());
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    std::vector<testing::X11Pixel> pixels;
    for (int y = 0; y < widget.height(); ++y) {
        // Pixels go in row by row: in a widget 100 wide, the one at (5, 2) has index 205. Two
        // lists of different length compare unequal, so a changed pixel count also counts as a
        // changed look.
        for (int x = 0; x < widget.width(); ++x) pixels.push_back(image.pixel(origin.x() + x, origin.y() + y));
    }
    return pixels;
}

TEST(SettingsWindowLive, TheRealWindowShowsItsPagesAtItsSizeOnTheServer) {
    // The display comes first because Qt reads DISPLAY and the platform name when the application
    // is constructed. Locals die in reverse order, so the application is gone before its server
    // is.
    X11TestDisplay display(Size{1600, 1000});
    ::setenv("DISPLAY", display.displayName().c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "xcb");
    // QApplication keeps references to argc and argv, so both must stay valid as long as it lives.
    static int argc = 1;
    static char name[] = "menubar_live_tests";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    DeterministicRuntime runtime{deterministicTestOptions()};
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), runtime.systemLog(), sessionHealth};
    // The test keeps its own share of this state, so that it can hold management later, while the
    // window is open.
    auto managementState = std::make_shared<ManagementStateController>(nullptr, log);
    auto appearance = std::make_shared<AppearanceSettingsStore>();
    QtSettingsWindow* window = nullptr;
    auto controller = UnifiedSettingsController::make({
        .runtime = runtime,
        .makeWindow =
            [&window](std::weak_ptr<SettingsWindowDelegate> delegate) {
                auto made = makeQtSettingsWindowFactory()(std::move(delegate));
                // This raw pointer owns nothing; the shared pointer returned below is what passes
                // on ownership. The cast gives null if the factory made another type of window.
                window = std::dynamic_pointer_cast<QtSettingsWindow>(made).get();
                return made;
            },
        .launchAtLogin = nullptr,
        .settingsArchive = nullptr,
        .diagnostics = nullptr,
        .support = nullptr,
        .managementState = managementState,
        .isAccessibilityTrusted = [] { return true; },
        .requestAccessibilityPermission = {},
        .nativeSpaceUnavailableMessage = [] { return std::nullopt; },
        .retryNativeSpaceDetection = {},
        .isRestartRestoreEnabled = {},
        .setRestartRestoreEnabled = {},
        .userDefaults = nullptr,
        .openURL = {},
        .loginItemsSettingsURL = {},
        .bundleInfo = {},
        .operatingSystemDescription = {},
        .makeAppearanceController =
            [appearance] {
                return std::make_shared<AppearanceSettingsController>(AppearanceSettingsController::Collaborators{
                    .store = appearance,
                    .performExplicitly = [](const std::function<void()>& body) { body(); },
                    .applyLayout = [] {},
                    .isManagementAvailable = [] { return true; },
                    .invalidateUndoOperation = [] {},
                    .feedbackPresenter = nullptr,
                });
            },
        .makeHotKeySettingsPage = {},
    });
    controller->show();

    xcb_window_t client = 0;
    // The test thread runs no event loop of its own, so each pass of the wait lets Qt handle its
    // events. Name and size must hold in the same pass, as a window can be listed before it has
    // its final size.
    ASSERT_TRUE(display.waitUntil([&] {
        QApplication::processEvents();
        client = clientNamed(display, "Corvane Settings");
        return client != 0 && display.clientArea(client).size == (Size{QtSettingsWindow::kWidth, QtSettingsWindow::kHeight});
    })) << "no 1160 x 820 window named Corvane Settings";
    const Rect area = display.clientArea(client);
    // The screen is 1600 wide, so its centre is at 800. A window 1160 wide is centred with its
    // left edge at 220, and any left edge from 180 to 260 passes. The vertical position is not
    // checked.
    EXPECT_NEAR(area.minX() + area.width() / 2, 800, 40) << "centred on the screen";

    const auto folder = testing::testArtefactsFolder();
    // Painting has happened once the server shows the page's light background.
    const auto painted = [&] {
        // The sample point is counted from the area read above, so the window must stay where it
        // was. With its left edge at 220, the sample is taken at x = 820. Any colour but black
        // ends the wait.
        QApplication::processEvents();
        const auto image = testing::readX11Screen(display.connection(), display.root());
        return image.pixel(static_cast<int>(area.minX() + 600), static_cast<int>(area.minY() + 400)) != testing::X11Pixel{0, 0, 0};
    };
    ASSERT_TRUE(display.waitUntil(painted));
    testing::writeX11Screenshot(display.connection(), display.root(), folder / "settings-general.png");

    // A damaged settings file comes while General is open: its note and ways
    // back follow the page's last control, so Pause Corvane, where the
    // pointer may be, shows on the server exactly where it was.
    const QPushButton* pause = shownStartingWith<QPushButton>(*window->contentView(), "Pause Corvane");
    const QLabel* management = shownStartingWith<QLabel>(*window->contentView(), "Management: ");
    // Both pointers are dereferenced below, so the test stops here if either is missing.
    ASSERT_TRUE(pause && management);
    const QPoint pauseAt = pause->mapToGlobal(QPoint(0, 0));
    // Both pictures must be taken before the pause is set, since later checks compare against
    // them.
    const auto pauseBefore = pixelsUnder(display, *pause);
    const auto managementBefore = pixelsUnder(display, *management);
    managementState->setSafetyPause(safety_pause_source::kWindowRules, "Window Rules could not be read.");
    controller->showPage(SettingsPage::general);
    const QLabel* note = nullptr;
    ASSERT_TRUE(display.waitUntil([&] {
        QApplication::processEvents();
        // The labels are looked up anew on each pass, so the wait doesn't depend on whether the
        // page keeps or replaces its widgets.
        note = shownStartingWith<QLabel>(*window->contentView(), "window-rules.json: ");
        management = shownStartingWith<QLabel>(*window->contentView(), "Management: Window Rules could not be read.");
        // The null checks come first because the comparison dereferences the label. A label can
        // have its new text in Qt before the server shows it, so the pixels must differ too.
        if (!note || !management || pixelsUnder(display, *management) == managementBefore) return false;
        // The note's words are on the server: its pixels are not all the background's.
        const auto notePixels = pixelsUnder(display, *note);
        // One pixel unlike the first is enough. With an empty list the predicate never runs, so
        // front() is not called and the wait goes on.
        return std::ranges::any_of(notePixels, [&](const testing::X11Pixel& pixel) { return pixel != notePixels.front(); });
    })) << "the held management and its note are painted";
    testing::writeX11Screenshot(display.connection(), display.root(), folder / "settings-general-held-file.png");
    pause = shownStartingWith<QPushButton>(*window->contentView(), "Pause Corvane");
    ASSERT_TRUE(pause);
    EXPECT_EQ(pause->mapToGlobal(QPoint(0, 0)), pauseAt);
    // The button's pixels are compared as a whole, so a change in its size, colour or text fails
    // here even if its corner stayed in place.
    EXPECT_TRUE(pixelsUnder(display, *pause) == pauseBefore) << "Pause Corvane looks as it did, where it was";
    // The note's top must lie past the button's bottom: for a button at y = 500 and 30 high, the
    // note must start at 531 or lower.
    EXPECT_GT(note->mapToGlobal(QPoint(0, 0)).y(), pauseAt.y() + pause->height()) << "the note lies below the controls";

    controller->showPage(SettingsPage::appearance);
    ASSERT_TRUE(display.waitUntil([&] {
        QApplication::processEvents();
        // The cast gives null both for no content view and for another page's view, so isVisible
        // is asked only of a real Appearance page.
        return dynamic_cast<AppearancePaneView*>(window->contentView()) != nullptr && window->contentView()->isVisible();
    }));
    ASSERT_TRUE(display.waitUntil(painted));
    testing::writeX11Screenshot(display.connection(), display.root(), folder / "settings-appearance.png");
    EXPECT_TRUE(std::filesystem::exists(folder / "settings-general.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "settings-appearance.png"));

    controller->windowWillClose();
    // deleteLater only posts an event, and processEvents does not normally deliver it outside a
    // running loop. Sending these events here carries out pending deletions while the application
    // still exists, which widgets need.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace corvane
