#pragma once

// The one hand-off point between the side that decides what the overlays
// show (the layout manager's publishers, closure focus work) and the side
// that draws (the feedback presenter and the overlay controller). It keeps
// one replaceable handler per kind of presentation, installed at start-up,
// under its state lock, and never calls a handler holding it. Every focus
// or clear receipt becomes an application the overlay applies on the main
// thread, in the presentation application gate, only while the closure
// coordinator still lets it and the arbiter decides for it; every such
// delivery ends in exactly one outcome reported to its publisher.

#include <cstdint>
#include <functional>
#include <memory>

#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/focus/DesktopPresentationSupersessionAuthority.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"
#include "CorvaneCore/layout/WorkspacePresentationHandlers.hpp"
#include "CorvaneCore/presentation/FocusPresentationApplication.hpp"
#include "CorvaneCore/presentation/FocusPresentationApplicationAuthorization.hpp"
#include "CorvaneCore/presentation/FocusPresentationArbiter.hpp"
#include "CorvaneCore/presentation/FocusProvisionalPresentationRevocationAuthorization.hpp"
#include "CorvaneCore/presentation/FocusStructuralPresentationAuthorization.hpp"
#include "CorvaneCore/presentation/PresentationStateBuilder.hpp"
#include "CorvaneCore/presentation/WorkspaceNoticeState.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class FocusTransitionPresentationCapability;

class WorkspacePresentationController : public std::enable_shared_from_this<WorkspacePresentationController> {
public:
    using PresentationReply = corvane::PresentationReply;
    using FocusHandler = FocusPresentationHandler;
    using ClearHandler = FocusPresentationClearHandler;
    using ProvisionalRevocationHandler = ProvisionalFocusPresentationRevocationHandler;
    using FocusVisualIntentHandler = corvane::FocusVisualIntentHandler;
    using FocusVisualIntentRevocationHandler = corvane::FocusVisualIntentRevocationHandler;
    using StructuralHandler = StructuralPresentationHandler;
    using NoticeHandler = WorkspaceNoticeHandler;
    using LifecycleRefreshHandler = std::function<void()>;

    struct State {
        FocusHandler focusHandler;
        ClearHandler clearHandler;
        StructuralHandler structuralHandler;
        NoticeHandler noticeHandler;
        ProvisionalRevocationHandler provisionalRevocationHandler;
        FocusVisualIntentHandler focusVisualIntentHandler;
        FocusVisualIntentRevocationHandler focusVisualIntentRevocationHandler;
        // Presentation delivery.
        LifecycleRefreshHandler lifecycleRefreshHandler;
    };

    // No handler installed and a new arbiter.
    WorkspacePresentationController();
    virtual ~WorkspacePresentationController() = default;
    WorkspacePresentationController(const WorkspacePresentationController&) = delete;
    WorkspacePresentationController& operator=(const WorkspacePresentationController&) = delete;

    StateLocked<State>& state() { return state_; }
    const StateLocked<State>& state() const { return state_; }

    // Withdraws a provisional focus highlight the authorization's receipt
    // still owns: the revocation handler gets an application that runs the
    // overlay's operation only then.
    virtual void revokeProvisionalFocusPresentation(const FocusProvisionalPresentationRevocationAuthorization& authorization);

    // Notices: handed to the installed notice handler, outside the lock,
    // while the authorization is still current; otherwise dropped.
    void publishNotice(const WorkspaceNoticeState& notice, const DesktopPresentationAuthorization& authorization) {
        const NoticeHandler handler = state_.withLock([](const State& state) { return state.noticeHandler; });
        if (!handler) return;
        if (authorization.supersessionAuthority && !authorization.supersessionAuthority->authorizationIsCurrent()) return;
        handler(notice, authorization);
    }

    // Presentation delivery.
    //
    // The arbiter that decides every focus and clear receipt.
    const std::shared_ptr<FocusPresentationArbiter>& focusArbiter() const { return focusArbiter_; }
    const PresentationStateBuilder& builder() const { return builder_; }

    void setLifecycleRefreshHandler(LifecycleRefreshHandler handler);
    void setFocusHandler(FocusHandler handler);
    void setClearHandler(ClearHandler handler);
    void setStructuralHandler(StructuralHandler handler);
    void setNoticeHandler(NoticeHandler handler);
    void setProvisionalRevocationHandler(ProvisionalRevocationHandler handler);
    void setFocusVisualIntentHandler(FocusVisualIntentHandler handler);
    void setFocusVisualIntentRevocationHandler(FocusVisualIntentRevocationHandler handler);

    // True when the delivery went to the focus handler and its outcome comes
    // later; false when it ended at once (the completion has run).
    bool publishFocus(const FocusPresentationApplicationAuthorization& applicationAuthorization, const FocusOverlayContent& content,
                      std::uint64_t transactionID, const DesktopPresentationAuthorization& authorization, PresentationReply completion);
    // The same, through the clear handler.
    bool publishClear(const FocusPresentationApplicationAuthorization& applicationAuthorization,
                      const DesktopPresentationAuthorization& authorization, PresentationReply completion);
    void publishStructural(const WorkspaceOverlayContent& content, std::uint64_t transactionID, const DesktopPresentationAuthorization& authorization,
                           const FocusStructuralPresentationAuthorization& structuralAuthorization);
    // True when the intent went to the handler: only while the capability
    // still authorizes it; its revocation later withdraws the intent.
    bool publishFocusVisualIntent(const FocusVisualIntent& intent, const DesktopPresentationAuthorization& authorization,
                                  const std::shared_ptr<FocusTransitionPresentationCapability>& capability);
    void requestLifecycleRefresh();

private:
    // Copies one handler out under the lock.
    template <class Handler>
    Handler handler(Handler State::*slot) const {
        return state_.withLock([&](const State& state) { return state.*slot; });
    }
    template <class Handler>
    void install(Handler State::*slot, Handler handler);
    // The common road of focus and clear deliveries: the handler call is
    // given the application and the once-only completion.
    bool deliver(const FocusPresentationApplicationAuthorization& applicationAuthorization, PresentationReply completion,
                 const std::function<bool(const FocusPresentationApplication&, PresentationReply)>& callHandler);
    FocusPresentationApplication application(const FocusPresentationApplicationAuthorization& applicationAuthorization) const;

    StateLocked<State> state_{State{}, "workspace-presentation-controller"};
    PresentationStateBuilder builder_;
    std::shared_ptr<FocusPresentationArbiter> focusArbiter_;
};

}  // namespace corvane
