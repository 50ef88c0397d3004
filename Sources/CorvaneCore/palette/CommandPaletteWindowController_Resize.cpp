// Resize mode's session: entering it (directly or from the palette),
// turning each step, edit, commit and cancel into one call of the explicit
// gate's open session, and ending it. A keyboard or drag step is computed
// off the main thread, one at a time: repeats that arrive meanwhile are
// dropped, the newest drag waits, and a commit or an edit waits for the
// step's result. A cancel leaves the screen at once and releases the
// session when the running step has come back.

#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvaneCore/shell/ExceptionDescription.hpp"

#include <exception>

#include "CorvaneCore/commands/ExplicitOperationGate.hpp"
#include "CorvaneCore/model/ExpectedCommandRefusal.hpp"
#include "CorvaneCore/model/ExplicitLayoutAdmissionError.hpp"
#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/layout/LayoutTransactionError.hpp"
#include "CorvaneCore/layout/WorkAreaResizeError.hpp"
#include "CorvaneCore/palette/CommandPaletteCommandPerformer.hpp"
#include "CorvaneCore/palette/LayoutManagerCommandPalette.hpp"
#include "CorvaneCore/autotile/FeedbackPresenter.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

constexpr const char* kResizeStepQueueLabel = "corvane.palette.resize-steps";
constexpr int kResizeStepQueueWidth = 2;

// Refusals of the planner keep the session: the guide explains them.
bool isPlanningRefusal(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const WorkAreaResizeError&) {
        return true;
    } catch (const LayoutTransactionError&) {
        return true;
    } catch (const LayoutStoreError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

std::shared_ptr<CommandPaletteWindowController> CommandPaletteWindowController::make(Collaborators collaborators, CommandPaletteResizeServices resize) {
    auto controller = std::shared_ptr<CommandPaletteWindowController>(new CommandPaletteWindowController(std::move(collaborators)));
    controller->resize_ = std::move(resize);
    controller->prepareResizeKeyboardEventTap();
    return controller;
}

void CommandPaletteWindowController::prepareResizeKeyboardEventTap() {
    const std::weak_ptr<CommandPaletteWindowController> weak = weak_from_this();
    const std::shared_ptr<DispatchQueue> main = collaborators_.runtime.mainQueue();
    std::function<void()> traceUnavailable;
    if (const AppLog* log = resize_.log) {
        traceUnavailable = [log] { log->trace(ResizeModeKeyboardEventTapDriver::kUnavailableTraceEvent); };
    }
    // The tap thread never touches the controller: intents and the tap's
    // failure are carried out on the main thread, where the session lives.
    resizeKeyboardEventTap_ = ResizeModeKeyboardEventTapDriver::make(
        {collaborators_.runtime, collaborators_.input, std::move(traceUnavailable)},
        [weak, main](const CommandPaletteResizeKeyIntent& intent) {
            main->async([weak, intent] {
                if (const auto controller = weak.lock()) controller->performResizeKeyIntent(intent);
            });
        },
        [weak, main] {
            main->async([weak] {
                if (const auto controller = weak.lock()) controller->cancelActiveResizeSession();
            });
        });
    resizeKeyboardEventTap_->prepare();
}

void CommandPaletteWindowController::stopResizeKeyboardEventTap() {
    if (resizeKeyboardEventTap_) resizeKeyboardEventTap_->stop();
}

void CommandPaletteWindowController::performResizeKeyIntent(const CommandPaletteResizeKeyIntent& intent) {
    // A key that raced with the mode's end was swallowed; it does nothing now.
    if (!isResizeSessionOpen()) return;
    if (std::holds_alternative<CommandPaletteResizeKeyIntent::Commit>(intent.value)) return commitResize();
    if (std::holds_alternative<CommandPaletteResizeKeyIntent::Cancel>(intent.value)) return cancelActiveResizeSession();
    const auto& adjust = std::get<CommandPaletteResizeKeyIntent::Adjust>(intent.value);
    updateResize(adjust.direction, adjust.adjustment, CommandPaletteResizeKeyIntent::kKeyboardStep);
}

void CommandPaletteWindowController::showResizeMode() {
    if (isResizeSessionOpen()) return;
    cancelPalettePresentation();
    if (collaborators_.capture) {
        model_ = std::make_shared<CommandPaletteModel>(snapshot(collaborators_.capture->commandPaletteCapture()), collaborators_.hotKeyManager);
    }
    installLocalMonitorIfNeeded();
    setVisibility(true);
    if (beginResize()) return;
    const bool paletteVisible = panel_ && panel_->isVisible();
    setVisibility(paletteVisible);
    if (paletteVisible) return;
    removeLocalMonitor();
    model_.reset();
}

bool CommandPaletteWindowController::beginResize() {
    if (isResizeSessionOpen() || !model_ || !model_->snapshot().session) return false;
    const CommandPaletteSessionContext context = *model_->snapshot().session;
    std::optional<WorkAreaResizeSessionStart> start;
    try {
        if (!resize_.gate || !resize_.explicitModel || !collaborators_.performer) throw ExplicitLayoutAdmissionError::authorityUnavailable();
        collaborators_.performer->validate(context, true, false);
        start = resize_.gate->beginWorkAreaResize(true, context.nativeSpaceID, context.activeWorkAreaID, *resize_.explicitModel);
    } catch (...) {
        logResize(!isExpectedCommandRefusal(std::current_exception()), "[palette] Could not begin resize mode: " + describeException(std::current_exception()));
        rethrowIfRuntimeInterruption(std::current_exception());
        return false;
    }

    resizeSessionID_ = start->id;
    editWorkAreaID_ = context.activeWorkAreaID;
    editPreview_ = start->preview;
    WorkAreaDisplayNumbering numbering;
    numbering.numbers = WorkAreaDisplayNumbering::spatialNumbers(start->preview.configuration.workAreas);
    numbering.nextNumber = static_cast<int>(numbering.numbers.size()) + 1;
    editDisplayNumbering_ = std::move(numbering);

    if (!installResizeInputMonitoringIfNeeded()) {
        // Without the tap the keys would reach the focused application.
        cancelActiveResizeSession();
        logResize(true, "[palette] Could not install suppressing resize input monitor.");
        return false;
    }
    lifecycle_.phase = CommandPalettePresentationLifecycle::hidden();
    if (panel_) panel_->orderOut();
    if (onResizeStateChanged) onResizeStateChanged(true);
    showResizeOverlay(context.activeWorkAreaID, start->preview);
    return true;
}

void CommandPaletteWindowController::updateResize(WorkAreaFocusDirection direction, WorkAreaResizeAdjustment adjustment, double step) {
    if (!isResizeSessionOpen()) return;
    // Key repeats that arrive while a step is computed are lost on purpose.
    if (resizeUpdateInFlight_) return;
    resizeUpdateInFlight_ = true;
    runResizeStep(*resizeSessionID_, direction, adjustment, step);
}

void CommandPaletteWindowController::runResizeStep(const WorkAreaResizeSessionID& id, WorkAreaFocusDirection direction,
                                                   WorkAreaResizeAdjustment adjustment, double step) {
    auto work = [weak = weak_from_this(), gate = resize_.gate, model = resize_.explicitModel, main = collaborators_.runtime.mainQueue(), id, direction,
                 adjustment, step] {
        std::optional<WorkAreaResizePreview> preview;
        std::exception_ptr error;
        try {
            if (!gate || !model) throw ExplicitLayoutAdmissionError::authorityUnavailable();
            // Under the gate's operation lock, on the model queue; the gate
            // keeps the preview for the session before it unlocks.
            preview = gate->updateWorkAreaResize(id, direction, adjustment, step, *model);
        } catch (...) {
            error = std::current_exception();
        }
        main->async([weak, id, direction, preview = std::move(preview), error] {
            if (const auto controller = weak.lock()) controller->finishResizeUpdate(id, direction, preview, error);
        });
        // The session ends as for any failed step; the runtime's own fault
        // still goes to the runtime.
        rethrowIfRuntimeInterruption(error);
    };
    if (resize_.stepExecutor) return resize_.stepExecutor(std::move(work));
    if (!resizeStepQueue_) {
        resizeStepQueue_ = collaborators_.runtime.makeConcurrentQueue(kResizeStepQueueLabel, kResizeStepQueueWidth, QualityOfService::userInitiated);
    }
    resizeStepQueue_->async(std::move(work));
}

void CommandPaletteWindowController::finishResizeUpdate(const WorkAreaResizeSessionID& id, WorkAreaFocusDirection direction,
                                                        const std::optional<WorkAreaResizePreview>& preview, std::exception_ptr error) {
    resizeUpdateInFlight_ = false;
    if (abandonedResizeSessionID_ == id) {
        abandonedResizeSessionID_.reset();
        releaseResizeSession(id);
        return;
    }
    if (resizeSessionID_ != id) return;

    if (error || !preview) {
        pendingResizeDrag_.reset();
        if (error && isPlanningRefusal(error)) {
            showResizeRefusal(describeException(error));
        } else {
            logResize(!isExpectedCommandRefusal(error), "[edit-layout] Could not resize: " + describeException(error));
            cancelActiveResizeSession();
        }
    } else {
        editPreview_ = preview;
        configureEditGuide();
        updateResizeOverlayFrame(preview->activeWorkAreaFrame, direction, preview->availableAdjustments);
    }

    // The parked drag goes first; a commit or edit waits behind its step.
    if (pendingResizeDrag_) {
        const auto [dragDirection, point] = *std::exchange(pendingResizeDrag_, std::nullopt);
        dragResizeEdge(dragDirection, point);
        if (resizeUpdateInFlight_) return;
    }
    runAfterResizeUpdate();
}

void CommandPaletteWindowController::runAfterResizeUpdate() {
    if (auto deferred = std::exchange(afterResizeUpdate_, nullptr)) deferred();
}

void CommandPaletteWindowController::editLayout(const WorkAreaEditAction& action) {
    if (resizeUpdateInFlight_) {
        afterResizeUpdate_ = [weak = weak_from_this(), action] {
            if (const auto controller = weak.lock()) controller->editLayout(action);
        };
        return;
    }
    if (!isResizeSessionOpen()) return;
    WorkAreaResizePreview preview;
    try {
        if (!resize_.gate || !resize_.explicitModel) throw ExplicitLayoutAdmissionError::authorityUnavailable();
        preview = resize_.gate->editWorkArea(*resizeSessionID_, action, *resize_.explicitModel);
    } catch (...) {
        const std::string description = describeException(std::current_exception());
        if (resize_.beep) resize_.beep();
        showResizeRefusal(description);
        logResize(true, "[edit-layout] " + description);
        rethrowIfRuntimeInterruption(std::current_exception());
        return;
    }
    if (preview.selectedWorkAreaID) editWorkAreaID_ = *preview.selectedWorkAreaID;
    editPreview_ = preview;
    // Another WorkArea may be selected now: the outline takes its frame whole.
    resizeWorkAreaFrame_.reset();
    updateResizeOverlayFrame(preview.activeWorkAreaFrame, WorkAreaFocusDirection::right, preview.availableAdjustments);
    configureEditGuide();
}

void CommandPaletteWindowController::commitResize() {
    if (resizeUpdateInFlight_) {
        afterResizeUpdate_ = [weak = weak_from_this()] {
            if (const auto controller = weak.lock()) controller->commitResize();
        };
        return;
    }
    if (!isResizeSessionOpen()) return;
    const WorkAreaResizeSessionID id = *std::exchange(resizeSessionID_, std::nullopt);
    std::string message;
    try {
        if (!resize_.gate || !resize_.explicitModel) throw ExplicitLayoutAdmissionError::authorityUnavailable();
        message = resize_.gate->finishWorkAreaResize(id, true, *resize_.explicitModel);
    } catch (...) {
        finishResizePresentation();
        logResize(!isExpectedCommandRefusal(std::current_exception()), "[palette] Could not commit resize mode: " + describeException(std::current_exception()));
        rethrowIfRuntimeInterruption(std::current_exception());
        return;
    }
    // Told once the mode has ended: a key typed after the message is the
    // focused application's.
    finishResizePresentation();
    logResize(false, "[palette] " + message);
    if (resize_.feedback) resize_.feedback->showLayout({});
}

void CommandPaletteWindowController::cancelActiveResizeSession() {
    pendingResizeDrag_.reset();
    if (!isResizeSessionOpen()) return;
    const WorkAreaResizeSessionID id = *std::exchange(resizeSessionID_, std::nullopt);
    // The running step still works on the session: it is released when the
    // step comes back, and its result is dropped.
    if (resizeUpdateInFlight_) {
        abandonedResizeSessionID_ = id;
    } else {
        releaseResizeSession(id);
    }
    finishResizePresentation();
}

void CommandPaletteWindowController::releaseResizeSession(const WorkAreaResizeSessionID& id) {
    try {
        if (!resize_.gate || !resize_.explicitModel) throw ExplicitLayoutAdmissionError::authorityUnavailable();
        logResize(false, "[palette] " + resize_.gate->finishWorkAreaResize(id, false, *resize_.explicitModel));
    } catch (...) {
        logResize(!isExpectedCommandRefusal(std::current_exception()), "[palette] Could not cancel resize mode: " + describeException(std::current_exception()));
        rethrowIfRuntimeInterruption(std::current_exception());
    }
}

void CommandPaletteWindowController::finishResizePresentation() {
    // The keys go back first: taking the windows down can take a while,
    // and what the user types meanwhile is no longer the mode's.
    removeResizeInputMonitoring();
    removeLocalMonitor();
    if (onResizeStateChanged) onResizeStateChanged(false);
    for (const auto& [direction, divider] : resizeDividerPanels_) divider->orderOut();
    setVisibility(false);
    if (resizePanel_) resizePanel_->orderOut();
    if (resizeGuidePanel_) resizeGuidePanel_->orderOut();
    for (const auto& [direction, handle] : resizeHandlePanels_) handle->orderOut();
    resizeWorkAreaFrame_.reset();
    editPreview_.reset();
    editDisplayNumbering_.reset();
    if (editBackdropPanel_) editBackdropPanel_->orderOut();
    editBackdropPanel_.reset();
    for (const auto& [workAreaID, tile] : editSelectionPanels_) tile->orderOut();
    editSelectionPanels_.clear();
    pendingResizeDrag_.reset();
    afterResizeUpdate_ = nullptr;
    resizeAvailableAdjustments_.clear();
    resizeAdjustment_ = WorkAreaResizeAdjustment::expand;
    model_.reset();
}

void CommandPaletteWindowController::showResizeRefusal(const std::string& description) {
    if (resizeGuidePanel_) resizeGuidePanel_->showHint(description);
}

void CommandPaletteWindowController::logResize(bool isError, const std::string& message) const {
    if (!resize_.log) return;
    if (isError) {
        resize_.log->menu().error(message);
    } else {
        resize_.log->menu().info(message);
    }
}

}  // namespace corvane
