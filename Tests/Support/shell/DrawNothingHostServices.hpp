#pragma once

// A start-up without a display still needs every window the program shows:
// this gives each one the composition left out a host that draws nothing
// (or a panel, prompt or alert that is cancelled), and keeps those a test
// supplied itself.

#include <memory>

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "Support/focus/DrawNothingEmptyWorkAreaPanelHost.hpp"
#include "Support/layers/DrawNothingLayerCurtainPanel.hpp"
#include "Support/menubar/DrawNothingOnboardingWindow.hpp"
#include "Support/shell/CancellingAlertWindows.hpp"
#include "Support/shell/DrawNothingCommandPalette.hpp"
#include "Support/shell/DrawNothingOverlayHosts.hpp"
#include "Support/shell/DrawNothingResizeModeWindows.hpp"
#include "Support/shell/HeadlessSettingsServices.hpp"

namespace corvane::testing {

// Each overlay host the given factories leave out draws nothing.
inline OverlayHostFactories completedOverlayHostFactories(OverlayHostFactories factories) {
    const OverlayHostFactories nothing = drawNothingOverlayHostFactories();
    // A test that gives just makeNoticeHost keeps it and gets the other two from the
    // drawing-nothing set.
    if (!factories.makePersistentHost) factories.makePersistentHost = nothing.makePersistentHost;
    if (!factories.makeLayoutPreviewHost) factories.makeLayoutPreviewHost = nothing.makeLayoutPreviewHost;
    if (!factories.makeNoticeHost) factories.makeNoticeHost = nothing.makeNoticeHost;
    return factories;
}

inline void supplyDrawNothingHosts(CorvaneAppServices& services) {
    Runtime& runtime = services.runtime;
    const std::shared_ptr<DispatchQueue> mainQueue = runtime.mainQueue();
    if (!services.makeOverlayHostFactories) {
        services.makeOverlayHostFactories = [](OverlayHostEnvironment) { return drawNothingOverlayHostFactories(); };
    } else {
        // The given factories exist only once the environment is known, so the completion has to
        // wrap the call. The capture copies the test's function before this assignment replaces
        // it. Overlay factories set after supplyDrawNothingHosts has run are not completed.
        services.makeOverlayHostFactories = [given = services.makeOverlayHostFactories](OverlayHostEnvironment environment) {
            return completedOverlayHostFactories(given(std::move(environment)));
        };
    }
    if (!services.makeEmptyWorkAreaPanelHost) {
        // The applications service is captured now and not when the host is made, so it must be
        // set before this function runs.
        services.makeEmptyWorkAreaPanelHost = [applications = services.platform.applications](const AppLog&, ProcessID ownProcess) {
            return std::make_shared<DrawNothingEmptyWorkAreaPanelHost>(applications, ownProcess);
        };
    }
    // The palette panel and the layer curtain get the same main queue; the panel posts its fade
    // completions there instead of calling them inline.
    if (!services.makeCommandPalettePanel) services.makeCommandPalettePanel = drawNothingCommandPalettePanels(mainQueue);
    if (!services.commandPaletteAlerts) services.commandPaletteAlerts = std::make_shared<CancelledCommandPaletteAlerts>();
    if (!services.makeLayerCurtainPanel) services.makeLayerCurtainPanel = DrawNothingLayerCurtainPanel::factory(mainQueue);
    // makeOutline speaks for the whole group: without it the other resize-mode factories are
    // replaced too, and with it none of them is filled in. A test that brings its own windows must
    // therefore set the outline as well.
    if (!services.makeResizeModeWindows.makeOutline) services.makeResizeModeWindows = drawNothingResizeModeWindows();
    if (!services.makeSettingsWindow) {
        services.makeSettingsWindow = [](std::weak_ptr<SettingsWindowDelegate>) { return std::make_shared<HeadlessSettingsWindow>(); };
    }
    if (!services.archiveFilePanels) services.archiveFilePanels = std::make_shared<CancellingArchiveFilePanels>();
    if (!services.makeOnboardingWindow) {
        services.makeOnboardingWindow = [](std::weak_ptr<OnboardingWindowDelegate> delegate) { return std::make_shared<DrawNothingOnboardingWindow>(delegate); };
    }
    if (!services.makeLayerNamePrompt) services.makeLayerNamePrompt = [](const AppLog&) { return std::make_shared<CancelledLayerNamePrompt>(); };
    if (!services.alertWindows) services.alertWindows = std::make_shared<CancellingAlertWindows>(runtime);
}

}  // namespace corvane::testing
