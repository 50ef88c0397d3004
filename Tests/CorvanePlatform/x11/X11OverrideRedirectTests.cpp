// Windows that clients place themselves: a launcher's search panel is listed
// at the panel level with its process, that process is an application while
// the panel shows, and Accessibility tells of the panel like of any window of
// it but lets nothing of it be changed. Menus and tooltips are listed at the
// menu level and are no windows of their application; a window that shows
// nothing is not listed.

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/x11/X11WindowLayer.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/X11TestDisplay.hpp"
#include "Support/X11TestPlatform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

TEST(X11OverrideRedirect, aLaunchersPanelIsAWindowOfItsApplicationAtThePanelLevelWhileItShows) {
    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    auto live = testing::makeTestX11Platform(runtime, display.displayName());
    ASSERT_TRUE(live.has_value());
    PlatformServices& services = *live;
    std::vector<std::string> launched;
    const auto token = services.workspaceNotifications->addObserver(std::string(workspace_notification::kApplicationDidLaunch), [&](const Notification& notice) {
        const auto found = notice.userInfo.find(workspace_notification::kApplicationKey);
        if (found == notice.userInfo.end()) return;
        const auto* application = std::get_if<std::shared_ptr<RunningApplication>>(&found->second);
        if (application && *application) launched.push_back((*application)->bundleIdentifier().value_or(""));
    });

    // The window manager's check window, mapped beyond the screen's corner,
    // shows nothing: no panel is listed before the launcher's.
    const auto before = services.windowServer->copyWindowList(window_list_option::kOnScreenOnly);
    ASSERT_TRUE(before && before->listValue());
    EXPECT_TRUE(std::ranges::none_of(*before->listValue(), [](const PlistValue& row) {
        return row.find(window_list_key::kLayer) && *row.find(window_list_key::kLayer) == PlistValue(kX11PanelLayer);
    })) << describe(*before);

    testing::ScratchFolder home;
    const pid_t launcher = display.startProgram({"rofi", "-show", "run", "-no-lazy-grab"},
                                                {"HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                                                 "XDG_CACHE_HOME=" + (home / "cache").string()});
    const auto pid = static_cast<ProcessID>(launcher);
    std::shared_ptr<RunningApplication> application;
    std::optional<AXElement> panel;
    ASSERT_TRUE(runtime.runMainLoopUntil(
        [&] {
            application = services.applications->application(pid);
            panel = overrideRedirectFirstWindow(*services.accessibility, pid);
            return application && panel;
        },
        15))
        << "the launcher's process and its panel";
    EXPECT_EQ(application->bundleIdentifier(), "Rofi");
    EXPECT_EQ(application->localizedName(), "Rofi");
    EXPECT_EQ(application->activationPolicy(), ActivationPolicy::accessory) << "it shows no ordinary window";
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return std::ranges::count(launched, "Rofi") == 1; }, 10)) << "its launch is told once";

    const auto row = overrideRedirectListedRow(*services.windowServer, panel->objectID());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->at(std::string(window_list_key::kOwnerPID)), PlistValue(static_cast<std::int64_t>(pid)));
    EXPECT_EQ(row->at(std::string(window_list_key::kLayer)), PlistValue(kX11PanelLayer));
    EXPECT_EQ(row->at(std::string(window_list_key::kOwnerName)), PlistValue("Rofi"));
    EXPECT_TRUE(row->contains(std::string(window_list_key::kIsOnscreen)));

    auto& ax = *services.accessibility;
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
    EXPECT_FALSE(overrideRedirectListedRow(*services.windowServer, panel->objectID()).has_value());
    EXPECT_EQ(ax.pid(*panel), std::unexpected(AXError::invalidUIElement));
    (*watching)->invalidate();
    services.workspaceNotifications->removeObserver(token);
}

}  // namespace

}  // namespace corvane
