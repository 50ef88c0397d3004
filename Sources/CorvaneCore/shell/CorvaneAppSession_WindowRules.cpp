// The window-rules controllers of the Settings window and of the command
// palette: both read and save the rules through the layout manager, on the
// settings work queue.

#include <stdexcept>

#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/settings/WindowRulesSettingsController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"

namespace corvane {

// Builds a new controller on each call, made of closures over the session's components. The layout
// manager and the rule store must already be in place, because their weak references are taken
// here.
std::shared_ptr<WindowRulesSettingsController> CorvaneAppSession::makeWindowRulesSettingsController() {
    Components& c = components_;
    // Created on first use and kept in the components, so controllers from later calls share one
    // work object rather than each having its own.
    if (!c.settingsWork) c.settingsWork = std::make_shared<SettingsArchiveWork>(runtime_);
    // Weak references, so a controller that stays open does not keep the layout manager or the
    // rule store alive.
    std::weak_ptr<LayoutManager> layout = c.layoutManager;
    std::weak_ptr<WindowRuleFileStore> store = c.windowRules;
    // Seeds and saving go through this lock and throw once the layout manager is gone. The three
    // plain reads return empty values instead, so a lost save is reported and not mistaken for
    // success.
    const auto liveLayout = [layout] {
        auto live = layout.lock();
        if (!live) throw std::runtime_error("Window Rules are not available.");
        return live;
    };
    auto controller = WindowRulesSettingsController::make({
        .ruleState = [store] {
            const auto live = store.lock();
            return live ? live->state() : WindowRuleStore::State{};
        },
        .desktops = [layout] {
            const auto live = layout.lock();
            return live ? live->windowRules().windowRuleDesktops() : std::vector<NativeSpaceInfo>{};
        },
        .desktopLayouts = [layout] {
            const auto live = layout.lock();
            return live ? live->windowRules().windowRuleDesktopLayouts() : WindowRuleDesktopLayouts{};
        },
        .seeds = [liveLayout] { return liveLayout()->windowRules().windowRuleSeeds(); },
        .replaceWindowRules =
            [liveLayout](const std::vector<WindowRule>& rules, bool recovering, const std::optional<std::vector<WindowRule>>& expected) {
                liveLayout()->windowRules().replaceWindowRules(rules, recovering, expected);
            },
        .work = c.settingsWork,
        .alerts = alertPresenter(),
        .mainQueue = runtime_.mainQueue(),
        .notifications = services_.platform.defaultNotifications,
        .makeUuid = [this] { return uuids_.makeUuid(); },
    });
    // Done after construction because the host factory needs the finished controller. The factory
    // is optional; without one, editorHost stays as make() left it.
    if (services_.makeWindowRuleEditorHost) controller->editorHost = services_.makeWindowRuleEditorHost(controller);
    return controller;
}

}  // namespace corvane
