// Step 14: the automatic updates the model asks for (a system layout
// change, a retry) run as workspace events, one at a time, on the
// workspace events queue; their message or error goes to the layout log.
// After a wake the user is shown where focus is: the focused window is
// reconciled, or else the layout overlay shown.

#include <atomic>
#include <memory>

#include "CorvaneCore/focus/LayoutManagerObservedFocus.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/presentation/WorkspaceFeedbackPresenter.hpp"
#include "CorvaneCore/shell/AutomaticReconciliationFailureLog.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

// A start-up pass is asked for again after each pass that spent its write
// budget, while the passes the windows' own events bring run as well: one
// still waiting in the queue takes the next windows whoever asked, so a
// second is not queued behind it (hundreds of windows would otherwise leave
// a pass for every batch to run after all are in place).
void CorvaneAppSession::installAutomaticUpdateRequests() {
    std::weak_ptr<CorvaneAppSession*> session = lifetime_;
    std::weak_ptr<WorkspaceEventLoop> weakLoop = components_.workspaceEventLoop;
    auto startupPassQueued = std::make_shared<std::atomic<bool>>(false);
    components_.layoutManager->setAutomaticUpdateRequestHandler([session, weakLoop, startupPassQueued](WorkspaceEventKind kind) {
        const auto loop = weakLoop.lock();
        if (!loop) return;
        const bool isStartup = kind == WorkspaceEventKind::startup;
        if (isStartup && startupPassQueued->exchange(true)) return;
        loop->submit(kind, [session, startupPassQueued, isStartup](const WorkspaceEvent& event) {
            if (isStartup) startupPassQueued->store(false);
            if (auto alive = session.lock()) (*alive)->runAutomaticUpdateRequest(event);
        });
    });
}

// On the workspace events queue.
void CorvaneAppSession::runAutomaticUpdateRequest(const WorkspaceEvent& event) {
    const auto manager = components_.layoutManager;
    if (!manager) return;
    const Logger& layout = log_.layout();
    std::optional<std::string> message;
    try {
        message = manager->performAutomaticUpdate(event);
    } catch (...) {
        const auto failure = std::current_exception();
        logAutomaticReconciliationFailure(layout, failure);
        rethrowIfRuntimeInterruption(failure);
        return;
    }
    if (message) layout.info("[layout] " + *message);
    if (event.kind == WorkspaceEventKind::wake) presentFocusAfterWake();
}

// Whatever the screen showed before the sleep is stale: a focused window
// the model can reconcile presents itself; otherwise the layout does.
void CorvaneAppSession::presentFocusAfterWake() {
    const auto manager = components_.layoutManager;
    if (manager->observedFocus().reconcileCurrentFocusedWindow(nullptr)) return;
    if (const auto presenter = components_.feedbackPresenter) presenter->showLayout(nullptr);
}

}  // namespace corvane
