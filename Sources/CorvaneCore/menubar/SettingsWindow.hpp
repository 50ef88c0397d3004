#pragma once

// The Settings window as the controller drives it: a sidebar of pages and
// one page's content. The Qt window implements it; without one the program
// keeps a window that shows nothing. Main thread.

#include <functional>
#include <memory>
#include <variant>

#include "CorvaneCore/menubar/SettingsPage.hpp"
#include "CorvaneCore/menubar/SettingsPageModel.hpp"

namespace corvane {

class AlertSheetHost;

class AppearanceSettingsController;
class HotKeySettingsPage;
class AppExclusionSettingsController;
class LauncherSettingsController;
class LayerSettingsController;
class LayoutSettingsController;
class WindowRulesSettingsController;

// What the content area shows: a page built from a value, the Appearance
// pane over its controller, the shortcut page, or the layouts, layers,
// excluded-apps and launchers panes.
struct AppearancePaneContent {
    std::shared_ptr<AppearanceSettingsController> controller;
};
struct HotKeysPaneContent {
    std::shared_ptr<HotKeySettingsPage> page;
};
struct LayoutsPaneContent {
    std::shared_ptr<LayoutSettingsController> controller;
};
struct LayersPaneContent {
    std::shared_ptr<LayerSettingsController> controller;
};
struct RulesPaneContent {
    std::shared_ptr<WindowRulesSettingsController> controller;
};
struct ExcludedAppsPaneContent {
    std::shared_ptr<AppExclusionSettingsController> controller;
};
struct LaunchersPaneContent {
    std::shared_ptr<LauncherSettingsController> controller;
};
using SettingsWindowContent = std::variant<SettingsPageModel, AppearancePaneContent, HotKeysPaneContent, LayoutsPaneContent, LayersPaneContent,
                                           ExcludedAppsPaneContent, RulesPaneContent, LaunchersPaneContent>;

// What the window tells its controller.
class SettingsWindowDelegate {
public:
    virtual ~SettingsWindowDelegate() = default;
    virtual void sidebarSelectionChanged(int row) = 0;
    // `checked` is a check box's new state; false for buttons.
    virtual void perform(SettingsAction action, bool checked) = 0;
    virtual void windowWillClose() = 0;
};

class SettingsWindow {
public:
    virtual ~SettingsWindow() = default;

    virtual void selectSidebarRow(SettingsPage page) = 0;
    // Replaces the content, or, for a page value of the same page, brings
    // its widgets up to date in place.
    virtual void showContent(SettingsPage page, const SettingsWindowContent& content) = 0;
    // Brings the application forward, centres the window and makes it key.
    virtual void present() = 0;
    // Where the panes' alerts attach as sheets; none for a window that
    // cannot carry them. Valid while the window is.
    virtual AlertSheetHost* alertSheetHost() { return nullptr; }
};

// Builds the window with the delegate it reports to; the delegate outlives it.
using SettingsWindowFactory = std::function<std::shared_ptr<SettingsWindow>(std::weak_ptr<SettingsWindowDelegate>)>;

}  // namespace corvane
