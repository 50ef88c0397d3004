#pragma once

// The presentation controller as the layout manager fills it: the handler
// slots the start-up installs (the focus highlight, its clear, a provisional
// highlight's revocation, focus visual intents and their revocation, the
// structural overlay and notices), kept under the controller's state lock,
// and the revocation of a provisional focus highlight. Users copy a handler
// out under the lock and call it after releasing it.

#include <cstdint>
#include <functional>

#include "CorvanePlatform/dispatch/StateLock.hpp"
// Notices.
#include "CorvaneCore/presentation/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/presentation/DesktopPresentationSupersessionAuthority.hpp"
#include "CorvaneCore/presentation/WorkspaceNoticeState.hpp"

namespace corvane {

struct DesktopPresentationAuthorization;
struct FocusOverlayContent;
struct FocusPresentationApplication;
struct FocusPresentationOutcome;
struct FocusProvisionalPresentationRevocationApplication;
struct FocusProvisionalPresentationRevocationAuthorization;
struct FocusStructuralPresentationAuthorization;
struct FocusTransitionPresentationAuthority;
struct FocusVisualIntent;
struct FocusVisualIntentApplication;
struct WorkspaceNoticeState;
struct WorkspaceOverlayContent;

class WorkspacePresentationController {
public:
    using PresentationReply = std::function<void(const FocusPresentationOutcome&)>;
    using FocusHandler = std::function<void(const FocusOverlayContent&, std::uint64_t generation, const DesktopPresentationAuthorization&,
                                            const FocusPresentationApplication&, PresentationReply)>;
    using ClearHandler = std::function<void(const DesktopPresentationAuthorization&, const FocusPresentationApplication&, PresentationReply)>;
    using ProvisionalRevocationHandler = std::function<void(const FocusProvisionalPresentationRevocationApplication&)>;
    using FocusVisualIntentHandler =
        std::function<void(const FocusVisualIntent&, const DesktopPresentationAuthorization&, const FocusVisualIntentApplication&)>;
    using FocusVisualIntentRevocationHandler = std::function<void(const FocusTransitionPresentationAuthority&)>;
    using StructuralHandler = std::function<void(const WorkspaceOverlayContent&, std::uint64_t generation, const DesktopPresentationAuthorization&,
                                                 const FocusStructuralPresentationAuthorization&)>;
    using NoticeHandler = std::function<void(const WorkspaceNoticeState&, const DesktopPresentationAuthorization&)>;

    struct State {
        FocusHandler focusHandler;
        ClearHandler clearHandler;
        StructuralHandler structuralHandler;
        NoticeHandler noticeHandler;
        ProvisionalRevocationHandler provisionalRevocationHandler;
        FocusVisualIntentHandler focusVisualIntentHandler;
        FocusVisualIntentRevocationHandler focusVisualIntentRevocationHandler;
    };

    virtual ~WorkspacePresentationController() = default;

    StateLocked<State>& state() { return state_; }
    const StateLocked<State>& state() const { return state_; }

    // Takes back a provisional focus highlight the authorization still owns.
    virtual void revokeProvisionalFocusPresentation(const FocusProvisionalPresentationRevocationAuthorization& authorization) = 0;

    // Notices: handed to the installed notice handler, outside the lock,
    // while the authorization is still current; otherwise dropped.
    void publishNotice(const WorkspaceNoticeState& notice, const DesktopPresentationAuthorization& authorization) {
        const NoticeHandler handler = state_.withLock([](const State& state) { return state.noticeHandler; });
        if (!handler) return;
        if (authorization.supersessionAuthority && !authorization.supersessionAuthority->authorizationIsCurrent()) return;
        handler(notice, authorization);
    }

private:
    StateLocked<State> state_{State{}, "workspace-presentation-controller"};
};

}  // namespace corvane
