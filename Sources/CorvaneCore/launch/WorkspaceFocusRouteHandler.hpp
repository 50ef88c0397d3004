#pragma once

// Carries out the focus routes the focus event router produces: calls the
// matching focus operation of the layout manager, tells the router which
// intents are settled when the reconciliation reports, starts the timers
// that end the deferred waits, and tells auto-tile when a focus transition
// was released or a same-Desktop activation still needs fast enrollment.
//
// Main thread only. Timers and queued blocks hold the handler weakly.

#include <cstdint>
#include <functional>
#include <memory>

#include "CorvaneCore/launch/WorkspaceFocusRoute.hpp"
#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class DispatchQueue;
class FocusRouteLayoutOperations;
class WorkspaceFocusEventRouter;

class WorkspaceFocusRouteHandler : public std::enable_shared_from_this<WorkspaceFocusRouteHandler> {
public:
    using Completion = std::function<void(bool)>;

    struct Collaborators {
        std::shared_ptr<WorkspaceFocusEventRouter> router;
        std::shared_ptr<FocusRouteLayoutOperations> layout;
        std::shared_ptr<DispatchQueue> mainQueue;
        // Auto-tile: fast enrollment of the activation's focused window.
        std::function<void(const AutomaticActivationToken& token, std::int32_t targetPID)> onConfirmedSameDesktopActivation{};
        // Auto-tile: candidate attempts held back for a focus transition resume.
        std::function<void()> onFocusTransitionReleased{};
    };

    static std::shared_ptr<WorkspaceFocusRouteHandler> make(Collaborators collaborators);

    // A completion given with a deferred wait is called once: by the route
    // the wait becomes, or with false when the wait ends in nothing.
    void handle(const WorkspaceFocusRoute& route, Completion onCompleted);

private:
    explicit WorkspaceFocusRouteHandler(Collaborators collaborators) : c_(std::move(collaborators)) {}

    void handleSameDesktop(const ExternalActivationIntent& intent, Completion onCompleted);
    void fallBackToCurrentFocusedWindow(const ExternalActivationIntent& intent, const std::optional<AutomaticActivationToken>& token);
    void handleChangedSpace(const std::optional<ExternalActivationIntent>& intent, Completion onCompleted);
    void handleDeferChangedSpace(const WorkspaceFocusRoute::DeferChangedSpace& wait, Completion onCompleted);
    void handleDeferPossibleSpaceChange(const WorkspaceFocusRoute::DeferPossibleSpaceChange& wait, Completion onCompleted);
    void endPossibleSpaceChange(const WorkspaceFocusRoute::DeferPossibleSpaceChange& wait, FocusTransitionID transition, const Completion& onCompleted);
    void notifyFocusTransitionReleased();
    void afterDelay(double delay, std::function<void(WorkspaceFocusRouteHandler&)> action);

    Collaborators c_;
};

}  // namespace corvane
