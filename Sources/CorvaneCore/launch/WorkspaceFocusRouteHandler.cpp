/*
 * Turns each focus route into a call on the layout and reports the outcome back to the router.
 * Same-Desktop and changed-Space routes go to the layout at once; the two deferred kinds first
 * begin a transition there, sleep on the main queue and then ask the router, by the wait's token,
 * what became of the wait. A possible Space change that runs out comes back through handle as a
 * new route with the same completion. The router thus decides what a wait turns into, and the
 * transition ID taken at the start tells the layout which wait is meant.
 */
#include "CorvaneCore/launch/WorkspaceFocusRouteHandler.hpp"

#include <algorithm>

#include "CorvaneCore/launch/FocusRouteLayoutOperations.hpp"
#include "CorvaneCore/launch/WorkspaceFocusEventRouter.hpp"
#include "CorvaneCore/shell/Overloaded.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

std::shared_ptr<WorkspaceFocusRouteHandler> WorkspaceFocusRouteHandler::make(Collaborators collaborators) {
    return std::shared_ptr<WorkspaceFocusRouteHandler>(new WorkspaceFocusRouteHandler(std::move(collaborators)));
}

void WorkspaceFocusRouteHandler::handle(const WorkspaceFocusRoute& route, Completion onCompleted) {
    // Several branches move the completion, but a visit runs exactly one of them, so it is moved
    // at most once.
    std::visit(Overloaded{
                   [&](const WorkspaceFocusRoute::SameDesktop& same) { handleSameDesktop(same.intent, std::move(onCompleted)); },
                   [&](const WorkspaceFocusRoute::ChangedSpace& changed) { handleChangedSpace(changed.intent, std::move(onCompleted)); },
                   [&](const WorkspaceFocusRoute::DeferChangedSpace& wait) { handleDeferChangedSpace(wait, std::move(onCompleted)); },
                   [&](const WorkspaceFocusRoute::DeferPossibleSpaceChange& wait) { handleDeferPossibleSpaceChange(wait, std::move(onCompleted)); },
                   [&](const WorkspaceFocusRoute::None&) {
                       if (onCompleted) onCompleted(false);
                   },
               },
               route.value);
}

void WorkspaceFocusRouteHandler::handleSameDesktop(const ExternalActivationIntent& intent, Completion onCompleted) {
    // Read before the reconciliation can resolve the intent and drop its token.
    const std::optional<AutomaticActivationToken> token = c_.router->activationToken(intent);
    c_.layout->handleExternalActivationIntent(intent, [weakSelf = weak_from_this(), intent, token, onCompleted = std::move(onCompleted)](bool reconciled) {
        const auto self = weakSelf.lock();
        if (!self) return;
        // The caller hears the result of this first reconciliation; a fallback that succeeds later
        // is not reported to it.
        if (onCompleted) onCompleted(reconciled);
        if (reconciled) {
            self->c_.router->resolveIntent(intent.id);
        } else {
            // Queued, so the fallback runs after the layout's callback has returned. It is also
            // queued ahead of the release notice below, which gives it its turn before held-back
            // attempts resume.
            self->c_.mainQueue->async([weakSelf, intent, token] {
                if (const auto alive = weakSelf.lock()) alive->fallBackToCurrentFocusedWindow(intent, token);
            });
        }
        self->notifyFocusTransitionReleased();
    });
}

// One more chance for the window focused now; failing that, fast
// enrollment takes the activation when it issued a token for it.
void WorkspaceFocusRouteHandler::fallBackToCurrentFocusedWindow(const ExternalActivationIntent& intent, const std::optional<AutomaticActivationToken>& token) {
    // Success here settles the intent just as the first reconciliation would have. Without a
    // token, a failure ends the matter and the intent stays unresolved. An unknown process is
    // passed on as 0.
    if (c_.layout->reconcileCurrentFocusedWindow()) {
        c_.router->resolveIntent(intent.id);
    } else if (token && c_.onConfirmedSameDesktopActivation) {
        c_.onConfirmedSameDesktopActivation(*token, intent.targetProcessIdentifier.value_or(0));
    }
}

// The layout gets two callbacks: the first settles the intent and announces the release, the
// second is the caller's completion, handed over untouched. A change without an intent has nothing
// to resolve, but the release is still announced.
void WorkspaceFocusRouteHandler::handleChangedSpace(const std::optional<ExternalActivationIntent>& intent, Completion onCompleted) {
    c_.layout->handleActiveSpaceDidChange(
        intent,
        [weakSelf = weak_from_this(), intent](bool reconciled) {
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reconciled && intent) self->c_.router->resolveIntent(intent->id);
            self->notifyFocusTransitionReleased();
        },
        std::move(onCompleted));
}

void WorkspaceFocusRouteHandler::handleDeferChangedSpace(const WorkspaceFocusRoute::DeferChangedSpace& wait, Completion onCompleted) {
    // The transition begins before the timer starts, so that its ID can be captured and handed
    // back to the layout when the wait runs out.
    const FocusTransitionID transition = c_.layout->beginDeferredExternalActivationSpaceChange();
    afterDelay(wait.remainingLifetime, [token = wait.token, transition, onCompleted = std::move(onCompleted)](WorkspaceFocusRouteHandler& self) {
        const WorkspaceFocusRoute expired = self.c_.router->expireDeferredSpace(token);
        // Exactly changedSpace without an intent means that the wait ran out unanswered. Anything
        // else, even changedSpace with an intent, counts as answered.
        if (expired != WorkspaceFocusRoute::changedSpace(std::nullopt)) {
            // The launcher's target (or a parked route) answered the wait.
            if (onCompleted) onCompleted(false);
            return;
        }
        self.c_.layout->expireDeferredExternalActivationSpaceChange(transition, [onCompleted](bool reconciled) {
            if (onCompleted) onCompleted(reconciled);
        });
    });
}

void WorkspaceFocusRouteHandler::handleDeferPossibleSpaceChange(const WorkspaceFocusRoute::DeferPossibleSpaceChange& wait, Completion onCompleted) {
    const FocusTransitionID transition = c_.layout->beginDeferredExternalActivationPossibleSpaceChange(wait.intent);
    afterDelay(wait.gracePeriod, [wait, transition, onCompleted = std::move(onCompleted)](WorkspaceFocusRouteHandler& self) {
        self.endPossibleSpaceChange(wait, transition, onCompleted);
    });
}

void WorkspaceFocusRouteHandler::endPossibleSpaceChange(const WorkspaceFocusRoute::DeferPossibleSpaceChange& wait, FocusTransitionID transition,
                                                        const Completion& onCompleted) {
    // This check has to come before the router is asked to expire the wait, because that call can
    // yield a route which would then be carried out over the newer transition. Cancelling with the
    // token ends the wait in the router without producing a route.
    if (c_.layout->currentFocusTransitionID() != transition) {
        // A later focus transition replaced the wait: no late same-Desktop route.
        c_.router->cancelPossibleSpaceChange(wait.token);
        if (onCompleted) onCompleted(false);
        return;
    }
    const WorkspaceFocusRoute route = c_.router->expirePossibleSpaceChange(wait.token);
    // The router has nothing left for this token, so the transition begun for the wait is closed
    // here and its release announced; no other route will do it.
    if (route.isNone()) {
        c_.layout->finishDeferredExternalActivationPossibleSpaceChangeIfCurrent(transition);
        notifyFocusTransitionReleased();
        if (onCompleted) onCompleted(false);
        return;
    }
    handle(route, onCompleted);
}

// The notice is queued instead of called directly, so the listener runs after the present callback
// has finished and not in the middle of it.
void WorkspaceFocusRouteHandler::notifyFocusTransitionReleased() {
    c_.mainQueue->async([weakSelf = weak_from_this()] {
        const auto self = weakSelf.lock();
        if (self && self->c_.onFocusTransitionReleased) self->c_.onFocusTransitionReleased();
    });
}

// A negative delay counts as zero. The action receives the live handler as an argument, so the
// lambdas passed in need not capture it; if the handler is gone by then, the action is dropped
// along with any completion it holds.
void WorkspaceFocusRouteHandler::afterDelay(double delay, std::function<void(WorkspaceFocusRouteHandler&)> action) {
    c_.mainQueue->asyncAfter(std::max(0.0, delay), [weakSelf = weak_from_this(), action = std::move(action)] {
        if (const auto self = weakSelf.lock()) action(*self);
    });
}

}  // namespace corvane
