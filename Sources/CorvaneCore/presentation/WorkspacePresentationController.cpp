/*
 * Turns each publisher's call into a call of the installed handler and wraps the overlay's drawing
 * step in an application that checks permission again when it is run. Focus and clear share one
 * path: the receipt is registered with the arbiter, the handler is called with an application and
 * a reply, and the first outcome closes the attempt. Visual intents are instead tied to a
 * capability whose revocation withdraws them, while structure and refresh requests go straight to
 * their handler and are dropped when there is none. The applications own copies of the arbiter
 * pointer and the authorization or authority they need, so they can outlive both the call and the
 * controller.
 */
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"

#include "CorvaneCore/focus/FocusTransitionPresentationCapability.hpp"
#include "CorvaneCore/shell/LockedCallback.hpp"

namespace corvane {

namespace {

// The publisher's completion of one delivery, run for its first outcome
// only, outside the slot's lock; released uncompleted, it runs nothing.
class PresentationDeliveryCompletionOnce {
public:
    explicit PresentationDeliveryCompletionOnce(std::function<void(FocusPresentationOutcome)> completion) : completion_(std::move(completion)) {}

    // Taking the callback empties the slot, so a second outcome finds nothing to call and is
    // ignored. Handlers may therefore reply on several paths without reporting twice.
    void complete(FocusPresentationOutcome outcome) {
        if (const auto completion = completion_.take()) completion(outcome);
    }

private:
    LockedCallback<FocusPresentationOutcome> completion_;
};

}  // namespace

WorkspacePresentationController::WorkspacePresentationController() : focusArbiter_(std::make_shared<FocusPresentationArbiter>()) {}

// Each setter below uses this with its own State member. Passing an empty handler uninstalls that
// kind. Publishers call a copy taken earlier, so the replaced handler may still be running, or
// about to run, after this returns.
template <class Handler>
void WorkspacePresentationController::install(Handler State::*slot, Handler handler) {
    // The previous handler is released outside the lock.
    Handler previous = state_.withLock([&](State& state) { return std::exchange(state.*slot, std::move(handler)); });
}

void WorkspacePresentationController::setLifecycleRefreshHandler(LifecycleRefreshHandler handler) {
    install(&State::lifecycleRefreshHandler, std::move(handler));
}
void WorkspacePresentationController::setFocusHandler(FocusHandler handler) { install(&State::focusHandler, std::move(handler)); }
void WorkspacePresentationController::setClearHandler(ClearHandler handler) { install(&State::clearHandler, std::move(handler)); }
void WorkspacePresentationController::setStructuralHandler(StructuralHandler handler) { install(&State::structuralHandler, std::move(handler)); }
void WorkspacePresentationController::setNoticeHandler(NoticeHandler handler) { install(&State::noticeHandler, std::move(handler)); }
void WorkspacePresentationController::setProvisionalRevocationHandler(ProvisionalRevocationHandler handler) {
    install(&State::provisionalRevocationHandler, std::move(handler));
}
void WorkspacePresentationController::setFocusVisualIntentHandler(FocusVisualIntentHandler handler) {
    install(&State::focusVisualIntentHandler, std::move(handler));
}
void WorkspacePresentationController::setFocusVisualIntentRevocationHandler(FocusVisualIntentRevocationHandler handler) {
    install(&State::focusVisualIntentRevocationHandler, std::move(handler));
}

FocusPresentationApplication WorkspacePresentationController::application(
    const FocusPresentationApplicationAuthorization& applicationAuthorization) const {
    // In the gate: the coordinator's claim, then the arbiter's decision
    // under its own lock, released before the overlay's operation runs.
    return FocusPresentationApplication{
        .receipt = applicationAuthorization.receipt,
        .applyOperation =
            [arbiter = focusArbiter_, applicationAuthorization](const std::function<void()>& operation) {
                // The two checks are nested so that the operation runs only if both agree: a
                // refusal by the claim means that the arbiter is never asked. The receipt is the
                // same one the handler sees in the application.
                return applicationAuthorization.applyIfCurrent([&] { return arbiter->apply(applicationAuthorization.receipt, operation); });
            },
    };
}

bool WorkspacePresentationController::deliver(const FocusPresentationApplicationAuthorization& applicationAuthorization, PresentationReply completion,
                                              const std::function<bool(const FocusPresentationApplication&, PresentationReply)>& callHandler) {
    const FocusPresentationReceipt& receipt = applicationAuthorization.receipt;
    // Registration comes before the handler is looked up, so a refused receipt never reaches the
    // overlay. The attempt is still finished here, because the once-only completion that normally
    // does it has not been built yet.
    if (!focusArbiter_->registerReceipt(receipt)) {
        applicationAuthorization.finishDeliveryAttempt();
        // A receipt the arbiter already holds a confirmed outcome for reports that same outcome
        // again; any other refused receipt is reported as superseded.
        const auto outcome = focusArbiter_->confirmedOutcome(receipt).value_or(FocusPresentationOutcome::supersededByNewerEpoch);
        if (completion) completion(outcome);
        return false;
    }
    // Shared by the handler's reply and the fallback below, so whichever comes first decides the
    // outcome. The closure holds copies, since the reply may arrive long after the caller's
    // references have ended.
    auto once = std::make_shared<PresentationDeliveryCompletionOnce>(
        [arbiter = focusArbiter_, applicationAuthorization, completion = std::move(completion)](FocusPresentationOutcome outcome) {
            // The attempt is finished and the arbiter resolved before the publisher hears of it,
            // so a publisher that publishes again from its completion finds this delivery already
            // closed.
            applicationAuthorization.finishDeliveryAttempt();
            arbiter->resolveWithoutApplication(applicationAuthorization.receipt, outcome);
            if (completion) completion(outcome);
        });
    // The callback runs within this call, which is why the publishers can capture their arguments
    // by reference. A handler may also reply before it returns; the completion has then already
    // run when true is returned.
    const bool handled = callHandler(application(applicationAuthorization), [once](const FocusPresentationOutcome& outcome) { once->complete(outcome); });
    if (handled) return true;
    // Resolved before completing, so that no later application of this
    // receipt can change the overlay.
    once->complete(FocusPresentationOutcome::abandonedWithoutPresentationHandler);
    return false;
}

bool WorkspacePresentationController::publishFocus(const FocusPresentationApplicationAuthorization& applicationAuthorization,
                                                   const FocusOverlayContent& content, std::uint64_t transactionID,
                                                   const DesktopPresentationAuthorization& authorization, PresentationReply completion) {
    return deliver(applicationAuthorization, std::move(completion), [&](const FocusPresentationApplication& application, PresentationReply reply) {
        // The handler is copied out only now, so one installed after the receipt was registered is
        // still used. Returning false without touching the reply lets the shared path report the
        // abandonment.
        const FocusHandler focusHandler = handler(&State::focusHandler);
        if (!focusHandler) return false;
        focusHandler(content, transactionID, authorization, application, std::move(reply));
        return true;
    });
}

bool WorkspacePresentationController::publishClear(const FocusPresentationApplicationAuthorization& applicationAuthorization,
                                                   const DesktopPresentationAuthorization& authorization, PresentationReply completion) {
    return deliver(applicationAuthorization, std::move(completion), [&](const FocusPresentationApplication& application, PresentationReply reply) {
        // Follows the focus path, except that there is no content or transaction number to pass
        // on: the receipt inside the application identifies the clear.
        const ClearHandler clearHandler = handler(&State::clearHandler);
        if (!clearHandler) return false;
        clearHandler(authorization, application, std::move(reply));
        return true;
    });
}

void WorkspacePresentationController::publishStructural(const WorkspaceOverlayContent& content, std::uint64_t transactionID,
                                                        const DesktopPresentationAuthorization& authorization,
                                                        const FocusStructuralPresentationAuthorization& structuralAuthorization) {
    // No receipt is registered and no outcome reported, so the caller cannot tell a delivered
    // structure from a dropped one.
    if (const auto structuralHandler = handler(&State::structuralHandler)) structuralHandler(content, transactionID, authorization, structuralAuthorization);
}

bool WorkspacePresentationController::publishFocusVisualIntent(const FocusVisualIntent& intent, const DesktopPresentationAuthorization& authorization,
                                                               const std::shared_ptr<FocusTransitionPresentationCapability>& capability) {
    // A null capability counts as a refusal. Both this test and the handler lookup come before the
    // revocation callback is registered, so an intent that cannot be delivered leaves no callback
    // behind.
    if (!capability || !capability->authorizes(intent.authority)) return false;
    const FocusVisualIntentHandler intentHandler = handler(&State::focusVisualIntentHandler);
    if (!intentHandler) return false;
    auto applied = std::make_shared<StateLocked<bool>>(false, "focus-visual-intent-applied");
    const FocusVisualIntentApplication application{
        .authority = intent.authority,
        .applyOperation =
            [applied](const std::function<void()>& operation) {
                // The flag is set under the lock but the operation runs after it is released. The
                // first call gets true and runs the operation; a second gets false and runs
                // nothing. An empty operation still uses up the single turn.
                const bool first = applied->withLock([](bool& done) { return !std::exchange(done, true); });
                if (first && operation) operation();
                return first;
            },
    };
    // Held weakly: a revocation after the controller is gone has nothing
    // to withdraw.
    auto revocation = [weak = weak_from_this(), authority = intent.authority] {
        const auto controller = weak.lock();
        if (!controller) return;
        if (const auto revocationHandler = controller->handler(&State::focusVisualIntentRevocationHandler)) revocationHandler(authority);
    };
    // The delivery closure captures this frame by reference and is valid only during this call.
    // The revocation closure owns its data and may be kept; it looks the handler up when it fires,
    // so it reaches the one installed then.
    return capability->registerRevocationCallback(std::move(revocation), [&] { intentHandler(intent, authorization, application); });
}

void WorkspacePresentationController::revokeProvisionalFocusPresentation(const FocusProvisionalPresentationRevocationAuthorization& authorization) {
    const FocusProvisionalPresentationRevocationApplication application{
        .receipt = authorization.receipt,
        .applyOperation =
            [arbiter = focusArbiter_, authorization](const std::function<void()>& operation) {
                return authorization.applyOnMain([&] {
                    // Ownership is given up in the arbiter first, and only a receipt that still
                    // owned the highlight goes on to the overlay's operation. A stale revocation
                    // returns false and leaves a newer highlight alone.
                    if (!arbiter->revokePresentedOwner(authorization.receipt)) return false;
                    if (operation) operation();
                    return true;
                });
            },
    };
    if (const auto revocationHandler = handler(&State::provisionalRevocationHandler)) revocationHandler(application);
}

void WorkspacePresentationController::requestLifecycleRefresh() {
    // A request made while no handler is installed is not remembered or replayed later.
    if (const auto refresh = handler(&State::lifecycleRefreshHandler)) refresh();
}

}  // namespace corvane
