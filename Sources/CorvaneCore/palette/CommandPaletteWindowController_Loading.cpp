// The snapshot the palette shows: captured off the main thread when it
// opens and installed only while it still belongs to the presentation that
// asked; refreshed in place when the management state changes; and the
// whole presentation torn down at once when the system changes under it.

#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"

#include <algorithm>

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/ShortcutDisplayTitle.hpp"
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/palette/LayoutManagerCommandPalette.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// Each load carries a fresh request ID, is captured asynchronously and comes back on the main
// queue, where it is accepted if that ID is still pending and its model is still on screen.
// Installing, refreshing and entering resize mode all build their data through the same snapshot()
// conversion. What the user asks for while loading is kept as flags that the install consumes.
// Cancelling clears the ID and those flags together, so a late result has nothing to act on.
constexpr const char* kPaletteNoActiveLayoutTitle = "No active layout";

}  // namespace

// The ID is stored before the capture starts, so a second load overwrites it and the first result
// is dropped on arrival. Controller and model are held weakly, so a capture still running does not
// keep a closed palette alive.
void CommandPaletteWindowController::loadSnapshot(const std::shared_ptr<CommandPaletteModel>& model) {
    const Uuid requestID = collaborators_.uuids->makeUuid();
    pendingSnapshotID_ = requestID;
    if (!collaborators_.capture) return;
    collaborators_.capture->commandPaletteCaptureAsync(
        [weak = weak_from_this(), requestID, weakModel = std::weak_ptr<CommandPaletteModel>(model),
         main = collaborators_.runtime.mainQueue()](CommandPaletteCapture capture) {
            main->async([weak, requestID, weakModel, capture = std::move(capture)] {
                if (const auto controller = weak.lock()) controller->installSnapshot(requestID, weakModel.lock(), capture);
            });
        });
}

void CommandPaletteWindowController::installSnapshot(const Uuid& requestID, const std::shared_ptr<CommandPaletteModel>& model,
                                                     const CommandPaletteCapture& capture) {
    // An empty pending ID also differs from any request ID, so a result that comes after a cancel
    // stops here, and an outdated one leaves the newer request pending.
    if (pendingSnapshotID_ != requestID) return;
    if (!model || model != model_ || !lifecycle_.isVisible() || !panel_) return;
    pendingSnapshotID_.reset();

    CommandPaletteSnapshot installed = snapshot(capture);
    // Has to be read before the next line moves installed away. The capture's own target display
    // wins; the desktop's display is the fallback.
    lastTargetDisplayIdentifier_ = capture.targetDisplayIdentifier ? capture.targetDisplayIdentifier : installed.desktop.displayIdentifier;
    model->replaceSnapshot(std::move(installed));
    render();
    position(*panel_, lastTargetDisplayIdentifier_);

    // Each flag is cleared before its action runs, so it fires once. The search opens first
    // because the selection below must see whether window results are awaited.
    if (startsWindowSearchAfterSnapshot_) {
        startsWindowSearchAfterSnapshot_ = false;
        openWindowSearch(true);
    }
    if (runsSelectionAfterSnapshot_) {
        runsSelectionAfterSnapshot_ = false;
        // The selection at install time runs, not the one at the key press.
        if (model->awaitingWindowResults) {
            runsSelectionAfterWindowSearch_ = model->windowSearchRequestID;
        } else {
            runSelected();
        }
    }
}

// Joins the capture with management state, hot keys and exclusions read now, so the same capture
// can give a different snapshot later. Without a workspace the session stays empty, which makes
// beginResize refuse.
CommandPaletteSnapshot CommandPaletteWindowController::snapshot(const CommandPaletteCapture& capture) const {
    CommandPaletteSnapshot result;
    const auto& workspace = capture.workspace;
    if (workspace) {
        result.session = workspace->context;
        result.workAreas = workspace->workAreas;
        result.navigation = workspace->navigation;
        result.layers = workspace->layers;
        result.movableWindow = workspace->movableWindow;
    }
    if (collaborators_.managementSnapshot) result.management = collaborators_.managementSnapshot();
    result.desktop = capture.desktop;
    result.desktopSystemNames = collaborators_.desktopSystemNames;

    const auto hotKeys = collaborators_.hotKeyManager.lock();
    for (const auto& definition : capture.definitions) {
        CommandPaletteLayout layout{.definition = definition,
                                    .isActive = workspace && definition.id == workspace->activeLayoutID,
                                    .isDefault = definition.id == capture.defaultLayoutID};
        if (hotKeys) {
            const auto& bindings = hotKeys->layoutBindings();
            if (const auto binding = bindings.find(definition.id); binding != bindings.end()) layout.shortcut = shortcutDisplayTitle(binding->second.display, collaborators_.desktopSystemNames.keyNames);
        }
        result.layouts.push_back(std::move(layout));
    }
    // Stays when there is no workspace and also when the active ID matches none of the captured
    // definitions.
    result.activeLayoutTitle = kPaletteNoActiveLayoutTitle;
    if (workspace) {
        const auto active = std::find_if(capture.definitions.begin(), capture.definitions.end(),
                                         [&](const LayoutDefinition& definition) { return definition.id == workspace->activeLayoutID; });
        if (active != capture.definitions.end()) result.activeLayoutTitle = active->title;
    }

    result.ruleWindow = capture.ruleWindow;
    // An application already excluded, or a store that cannot take changes, offers no exclusion.
    const auto& exclusions = collaborators_.exclusions;
    if (capture.ruleWindow && exclusions && !exclusions->recovery().isUnavailable() && !exclusions->contains(capture.ruleWindow->bundleIdentifier)) {
        result.excludableApplication = capture.ruleWindow;
    }
    result.isLoading = false;
    return result;
}

// The running capture is not stopped; its result fails the ID check instead. Flags left behind
// would start a search or run a selection in the next presentation.
void CommandPaletteWindowController::cancelSnapshotLoad() {
    pendingSnapshotID_.reset();
    startsWindowSearchAfterSnapshot_ = false;
    runsSelectionAfterSnapshot_ = false;
    runsSelectionAfterWindowSearch_.reset();
}

void CommandPaletteWindowController::refreshIfVisible() {
    // Resize mode only checks that management can stay active; it ends when not.
    if (isResizeSessionOpen()) {
        try {
            if (resize_.ensureManagementActive) resize_.ensureManagementActive();
        } catch (...) {
            // Comes before the rethrow, which may leave this method, so the session does not
            // outlive the failure.
            cancelActiveResizeSession();
            rethrowIfRuntimeInterruption(std::current_exception());
        }
        return;
    }
    // While the first snapshot is loading, the pending install is left to bring the data. The
    // capture below is taken synchronously on the calling thread.
    if (!lifecycle_.isVisible() || !model_ || model_->snapshot().isLoading || !collaborators_.capture) return;
    const CommandPaletteSnapshot fresh = snapshot(collaborators_.capture->commandPaletteCapture());
    auto refreshed = model_->snapshot().refreshing(fresh);
    // The palette no longer describes the workspace it would act on.
    if (!refreshed) return cancelPalettePresentation();
    model_->replaceSnapshot(std::move(*refreshed));
    render();
}

// Resize mode calls this too, before it makes its own model. The search and load are forgotten
// first so that late results find nothing to reach. The panel is kept for reuse, hence the alpha
// going back to 1.
void CommandPaletteWindowController::cancelPalettePresentation() {
    forgetWindowSearch();
    cancelSnapshotLoad();
    lifecycle_.phase = CommandPalettePresentationLifecycle::hidden();
    setVisibility(false);
    removeLocalMonitor();
    if (panel_) {
        panel_->orderOut();
        panel_->setAlpha(1);
    }
    model_.reset();
}

}  // namespace corvane
