// Windows that clients place themselves: a launcher's search panel is listed
// at the panel level with its process, that process is an application while
// the panel shows, and Accessibility tells of the panel like of any window of
// it but lets nothing of it be changed. Menus and tooltips are listed at the
// menu level and are no windows of their application; a window that shows
// nothing is not listed.

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "CorvanePlatform/x11/X11WindowLayer.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/X11TestDisplay.hpp"
#include "Support/X11TestPlatform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// Made-up atoms: only their being different counts.
X11LayerAtoms overrideRedirectTestAtoms() {
    return X11LayerAtoms{.desktopType = 101, .dockType = 102, .aboveState = 103, .skipTaskbarState = 104, .transientTypes = {105, 106}};
}

TEST(X11WindowLayer, eachKindOfWindowIsListedAtItsLevel) {
    struct Case {
        const char* name;
        bool overrideRedirect;
        std::vector<xcb_atom_t> types;
        std::vector<xcb_atom_t> states;
        std::int64_t layer;
        bool isPanel;
    };
    const Case cases[] = {
        {"a normal window", false, {}, {}, kX11NormalLayer, false},
        {"a normal window kept above", false, {}, {103}, kX11NormalLayer, false},
        {"a window left out of the taskbar", false, {}, {104}, kX11NormalLayer, false},
        {"a window kept above and left out of the taskbar", false, {}, {104, 103}, kX11PanelLayer, false},
        {"a dock", false, {102}, {}, kX11DockLayer, false},
        {"the desktop", false, {101}, {}, kX11DesktopLayer, false},
        {"an override-redirect window", true, {}, {}, kX11PanelLayer, true},
        {"an override-redirect window kept above", true, {}, {103}, kX11PanelLayer, true},
        {"an override-redirect menu", true, {105}, {}, kX11PopUpMenuLayer, false},
        {"an override-redirect tooltip", true, {106}, {}, kX11PopUpMenuLayer, false},
        {"a managed window typed as a menu", false, {105}, {}, kX11NormalLayer, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        X11WindowSnapshot snapshot;
        snapshot.overrideRedirect = row.overrideRedirect;
        snapshot.types = row.types;
        snapshot.states = row.states;
        EXPECT_EQ(x11WindowListLayer(snapshot, overrideRedirectTestAtoms()), row.layer);
        EXPECT_EQ(x11IsOverrideRedirectPanel(snapshot, overrideRedirectTestAtoms()), row.isPanel);
    }
}

// The window list's row of `window`, when it lists one.
std::optional<PlistMap> overrideRedirectListedRow(WindowServer& windowServer, std::int64_t window) {
    const auto list = windowServer.copyWindowList(window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements);
    if (!list || !list->listValue()) return std::nullopt;
    for (const PlistValue& row : *list->listValue()) {
        const PlistValue* number = row.find(window_list_key::kNumber);
        if (number && *number == PlistValue(window) && row.mapValue()) return *row.mapValue();
    }
    return std::nullopt;
}

// The first window Accessibility lists for the application, when it lists any.
std::optional<AXElement> overrideRedirectFirstWindow(Accessibility& accessibility, ProcessID pid) {
    const auto windows = accessibility.copyAttributeValue(AXElement::application(pid), ax_attribute::kWindows);
    if (!windows || !windows->listValue() || windows->listValue()->empty()) return std::nullopt;
    return windows->listValue()->front().elementValue();
}

// The application a workspace notice names; null for none.
std::shared_ptr<RunningApplication> overrideRedirectNoticeApplication(const Notification& notice) {
    const auto found = notice.userInfo.find(workspace_notification::kApplicationKey);
    if (found == notice.userInfo.end()) return nullptr;
    const auto* application = std::get_if<std::shared_ptr<RunningApplication>>(&found->second);
    return application ? *application : nullptr;
}

// The live platform on the shared display, and a launcher that shows its panel there.
class X11OverrideRedirect : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(services.has_value()); }

    pid_t startLauncher() {
        return display.startProgram({"rofi", "-show", "run", "-no-lazy-grab"}, {"HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                                                                                 "XDG_CACHE_HOME=" + (home / "cache").string()});
    }

    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    std::optional<PlatformServices> services = testing::makeTestX11Platform(runtime, display.displayName());
    testing::ScratchFolder home;
};

// A window this process places itself over the screen, of the given
// window type (none: untyped), mapped.
xcb_window_t mapOwnPlacedWindow(testing::X11TestDisplay& display, const char* type) {
    xcb_connection_t* connection = display.connection();
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, display.root(), 300, 200, 160, 120, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    if (type != nullptr) {
        const xcb_atom_t typed = display.atom(type);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, display.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &typed);
    }
    xcb_map_window(connection, window);
    xcb_flush(connection);
    return window;
}

// The program's own pop-ups (a Qt menu, a combo box's list, a tooltip) are
// listed as pop-ups, so that what gives way to its windows gives way to
// them; its overlays, placed by it as well, are not listed.
TEST_F(X11OverrideRedirect, theProgramsOwnPopUpsAreListedAsPopUpsAndItsOverlaysAreNot) {
    const xcb_window_t overlay = mapOwnPlacedWindow(display, nullptr);
    const xcb_window_t menu = mapOwnPlacedWindow(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    const xcb_window_t list = mapOwnPlacedWindow(display, "_NET_WM_WINDOW_TYPE_COMBO");
    std::optional<PlistMap> menuRow;
    std::optional<PlistMap> listRow;
    ASSERT_TRUE(runtime.runMainLoopUntil(
        [&] {
            menuRow = overrideRedirectListedRow(*services->windowServer, menu);
            listRow = overrideRedirectListedRow(*services->windowServer, list);
            return menuRow && listRow;
        },
        10));
    for (const auto& row : {*menuRow, *listRow}) {
        EXPECT_EQ(row.at(std::string(window_list_key::kOwnerPID)), PlistValue(static_cast<std::int64_t>(getpid())));
        EXPECT_EQ(row.at(std::string(window_list_key::kLayer)), PlistValue(kX11PopUpMenuLayer));
        EXPECT_EQ(row.at(std::string(window_list_key::kIsPlacedByClient)), PlistValue(true));
        EXPECT_EQ(row.at(std::string(window_list_key::kIsPopUp)), PlistValue(true));
    }
    EXPECT_FALSE(overrideRedirectListedRow(*services->windowServer, overlay)) << "the overlay was mapped first, and is not listed";

    for (const xcb_window_t window : {overlay, menu, list}) xcb_destroy_window(display.connection(), window);
    xcb_flush(display.connection());
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return !overrideRedirectListedRow(*services->windowServer, menu); }, 10));
}

TEST_F(X11OverrideRedirect, aLaunchersPanelIsAWindowOfItsApplicationAtThePanelLevelWhileItShows) {
    std::vector<std::string> launched;
    const auto token = services->workspaceNotifications->addObserver(std::string(workspace_notification::kApplicationDidLaunch), [&](const Notification& notice) {
        if (const auto application = overrideRedirectNoticeApplication(notice)) launched.push_back(application->bundleIdentifier().value_or(""));
    });

    // The window manager's check window, mapped beyond the screen's corner,
    // shows nothing: no panel is listed before the launcher's.
    const auto before = services->windowServer->copyWindowList(window_list_option::kOnScreenOnly);
    ASSERT_TRUE(before && before->listValue());
    EXPECT_TRUE(std::ranges::none_of(*before->listValue(), [](const PlistValue& row) {
        return row.find(window_list_key::kLayer) && *row.find(window_list_key::kLayer) == PlistValue(kX11PanelLayer);
    })) << describe(*before);

    const pid_t launcher = startLauncher();
    const auto pid = static_cast<ProcessID>(launcher);
    std::shared_ptr<RunningApplication> application;
    std::optional<AXElement> panel;
    ASSERT_TRUE(runtime.runMainLoopUntil(
        [&] {
            application = services->applications->application(pid);
            panel = overrideRedirectFirstWindow(*services->accessibility, pid);
            return application && panel;
        },
        15))
        << "the launcher's process and its panel";
    EXPECT_EQ(application->bundleIdentifier(), "Rofi");
    EXPECT_EQ(application->localizedName(), "Rofi");
    EXPECT_EQ(application->activationPolicy(), ActivationPolicy::accessory) << "it shows no ordinary window";
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return std::ranges::count(launched, "Rofi") == 1; }, 10)) << "its launch is told once";

    const auto row = overrideRedirectListedRow(*services->windowServer, panel->objectID());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->at(std::string(window_list_key::kOwnerPID)), PlistValue(static_cast<std::int64_t>(pid)));
    EXPECT_EQ(row->at(std::string(window_list_key::kLayer)), PlistValue(kX11PanelLayer));
    EXPECT_EQ(row->at(std::string(window_list_key::kOwnerName)), PlistValue("Rofi"));
    EXPECT_TRUE(row->contains(std::string(window_list_key::kIsOnscreen)));

    auto& ax = *services->accessibility;
    EXPECT_EQ(ax.pid(*panel), pid);
    EXPECT_EQ(ax.copyAttributeValue(*panel, ax_attribute::kRole), PlistValue(ax_value::kWindowRole));
    EXPECT_EQ(ax.copyAttributeValue(*panel, ax_attribute::kSubrole), PlistValue("AXUnknown")) << "never a window to manage";
    EXPECT_EQ(ax.isAttributeSettable(*panel, ax_attribute::kPosition), false);
    EXPECT_EQ(ax.setAttributeValue(*panel, ax_attribute::kPosition, PlistValue(Point{0, 0})), AXError::cannotComplete);
    const PlistValue bounds = row->at(std::string(window_list_key::kBounds));
    const auto position = ax.copyAttributeValue(*panel, ax_attribute::kPosition);
    ASSERT_TRUE(position.has_value() && position->pointValue() && bounds.find(window_list_key::kBoundsX));
    EXPECT_EQ(*bounds.find(window_list_key::kBoundsX), PlistValue(position->pointValue()->x)) << "one frame for both";

    // Its end is told to whoever watches the panel, and the application ends with its process.
    bool destroyed = false;
    auto watching = ax.createObserver(pid, [&](AXObserver&, const AXElement& element, std::string_view notification, std::uint64_t) {
        if (element == *panel && notification == ax_notification::kUIElementDestroyed) destroyed = true;
    });
    ASSERT_TRUE(watching.has_value());
    ASSERT_EQ((*watching)->addNotification(*panel, ax_notification::kUIElementDestroyed, 1), AXError::success);
    (*watching)->attachToMainRunLoop();
    display.stopProgram(launcher);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return destroyed && application->isTerminated(); }, 10));
    EXPECT_FALSE(overrideRedirectListedRow(*services->windowServer, panel->objectID()).has_value());
    EXPECT_EQ(ax.pid(*panel), std::unexpected(AXError::invalidUIElement));
    (*watching)->invalidate();
    services->workspaceNotifications->removeObserver(token);
}

// A run loop that keeps what it is handed while closed and hands it on, in
// order, once opened: the thread of a tap that is late.
class OverrideRedirectGatedRunLoop final : public RunLoop {
public:
    explicit OverrideRedirectGatedRunLoop(std::shared_ptr<RunLoop> inner) : inner_(std::move(inner)) {}

    const std::string& name() const override { return inner_->name(); }
    void run() override { inner_->run(); }
    void stop() override { inner_->stop(); }
    void wake() override { inner_->wake(); }
    bool isCurrent() const override { return inner_->isCurrent(); }
    bool isRunning() const override { return inner_->isRunning(); }
    void perform(std::function<void()> block) override {
        std::lock_guard<std::mutex> guard(mutex_);
        if (isClosed_) return kept_.push_back(std::move(block));
        inner_->perform(std::move(block));
    }

    void close() {
        std::lock_guard<std::mutex> guard(mutex_);
        isClosed_ = true;
    }
    void open() {
        std::lock_guard<std::mutex> guard(mutex_);
        isClosed_ = false;
        for (auto& block : std::exchange(kept_, {})) inner_->perform(std::move(block));
    }
    std::size_t keptCount() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return kept_.size();
    }

private:
    std::shared_ptr<RunLoop> inner_;
    mutable std::mutex mutex_;
    bool isClosed_ = false;
    std::vector<std::function<void()>> kept_;
};

// A launcher acts on a key as soon as it reads it and may take its panel
// down at once; the key's raw event may reach the taps later. Whatever
// listens for the key must still have seen it when it hears of the panel's
// end, and of its application's.
TEST_F(X11OverrideRedirect, aPanelsEndIsToldOnlyOnceTheTapsHaveSeenTheKeysPressedBeforeIt) {
    auto tapLoop = runtime.makeRunLoop("test.late-tap");
    auto tapThread = runtime.startThread("test.late-tap", QualityOfService::userInteractive, [tapLoop] { tapLoop->run(); });
    auto lateTap = std::make_shared<OverrideRedirectGatedRunLoop>(tapLoop);
    std::atomic<bool> keySeen{false};
    auto tap = services->input->createListenOnlyEventTap(eventMaskBit(InputEventType::keyDown), [&](InputEventType type, const InputEvent&) {
        if (type == InputEventType::keyDown) keySeen = true;
    });
    ASSERT_NE(tap, nullptr);
    ASSERT_TRUE(tap->addToRunLoop(lateTap));
    tap->setEnabled(true);

    const pid_t launcher = startLauncher();
    const auto pid = static_cast<ProcessID>(launcher);
    std::optional<AXElement> panel;
    ASSERT_TRUE(runtime.runMainLoopUntil(
        [&] {
            panel = overrideRedirectFirstWindow(*services->accessibility, pid);
            return panel.has_value();
        },
        15))
        << "the launcher's panel";

    std::optional<bool> seenWhenDestroyed;
    std::optional<bool> seenWhenTerminated;
    auto watching = services->accessibility->createObserver(pid, [&](AXObserver&, const AXElement& element, std::string_view notification, std::uint64_t) {
        if (element == *panel && notification == ax_notification::kUIElementDestroyed) seenWhenDestroyed = keySeen.load();
    });
    ASSERT_TRUE(watching.has_value());
    ASSERT_EQ((*watching)->addNotification(*panel, ax_notification::kUIElementDestroyed, 1), AXError::success);
    (*watching)->attachToMainRunLoop();
    const auto token = services->workspaceNotifications->addObserver(std::string(workspace_notification::kApplicationDidTerminate), [&](const Notification& notice) {
        const auto application = overrideRedirectNoticeApplication(notice);
        if (application && application->processIdentifier() == pid) seenWhenTerminated = keySeen.load();
    });

    // The key, then at once the panel's end, while the tap is late. The
    // server sent the key's raw event before the panel's end.
    lateTap->close();
    const auto key = x11KeyCode(0x00).value();
    display.pressKey(key);
    xcb_destroy_window(display.connection(), static_cast<xcb_window_t>(panel->objectID()));
    xcb_flush(display.connection());
    // Told while the tap is late, or waiting behind it: the tap is handed
    // something after the key.
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return seenWhenDestroyed || seenWhenTerminated || lateTap->keptCount() >= 2; }, 10));
    lateTap->open();
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return seenWhenDestroyed && seenWhenTerminated; }, 10));
    EXPECT_EQ(seenWhenDestroyed, std::optional<bool>(true)) << "the panel's end";
    EXPECT_EQ(seenWhenTerminated, std::optional<bool>(true)) << "the end of its application, known by the panel alone";

    display.releaseKey(key);
    (*watching)->invalidate();
    services->workspaceNotifications->removeObserver(token);
    tap->invalidate();
    tapLoop->stop();
    tapThread->join();
    display.stopProgram(launcher);
}

// A launcher that shows a panel again right after its last one closed is
// launched anew under the same process: that launch must not be told
// before the end that the input barrier holds.
TEST(X11PanelEndBarrier, whatFollowsAPanelsEndWaitsBehindItsInputBarrierInOrder) {
    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    const auto centers = SimNotificationCenters::make(runtime);
    std::mutex mutex;
    std::vector<std::function<void()>> barriers;
    const auto pid = static_cast<ProcessID>(::getpid());
    auto connection = X11Connection::open(display.displayName());
    ASSERT_NE(connection, nullptr);
    auto desktop = X11Desktop::make(runtime, std::move(connection),
                                    testing::x11OptionsTakingThisProcessForAnother(centers.workspace, centers.defaultCenter,
                                                                                   [&](std::function<void()> passed) {
                                                                                       std::lock_guard<std::mutex> guard(mutex);
                                                                                       barriers.push_back(std::move(passed));
                                                                                   }));
    desktop->start();
    std::vector<std::string> told;
    const auto note = [&](std::string what) {
        return [&told, pid, what](const Notification& notice) {
            const auto application = overrideRedirectNoticeApplication(notice);
            if (application && application->processIdentifier() == pid) told.push_back(what);
        };
    };
    const auto launches = centers.workspace->addObserver(std::string(workspace_notification::kApplicationDidLaunch), note("launch"));
    const auto ends = centers.workspace->addObserver(std::string(workspace_notification::kApplicationDidTerminate), note("end"));
    const auto barriersAsked = [&] {
        std::lock_guard<std::mutex> guard(mutex);
        return barriers.size();
    };

    const xcb_window_t first = display.showOverrideRedirectPanel();
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return told.size() == 1; }, 10));
    xcb_unmap_window(display.connection(), first);
    xcb_flush(display.connection());
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return barriersAsked() == 1; }, 10));
    const xcb_window_t second = display.showOverrideRedirectPanel();
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return desktop->panelsOf(pid) == std::vector<xcb_window_t>{second}; }, 10));
    bool mainQueueRan = false;
    runtime.mainQueue()->async([&] { mainQueueRan = true; });
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return mainQueueRan; }, 10));
    EXPECT_EQ(told, (std::vector<std::string>{"launch"})) << "nothing is told while the barrier waits";

    const auto passed = std::exchange(barriers, {});
    for (const auto& pass : passed) pass();
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return told.size() == 3; }, 10));
    EXPECT_EQ(told, (std::vector<std::string>{"launch", "end", "launch"}));

    xcb_destroy_window(display.connection(), first);
    xcb_destroy_window(display.connection(), second);
    xcb_flush(display.connection());
    desktop->stop();
    centers.workspace->removeObserver(launches);
    centers.workspace->removeObserver(ends);
}

}  // namespace

}  // namespace corvane
