#pragma once

// The handlers the drawing side installs in the workspace presentation
// controller, one per kind of presentation. They only name their arguments,
// so whoever installs or forwards a handler need not see the overlay models.

#include <cstdint>
#include <functional>

namespace corvane {

class FocusOverlayContent;
enum class FocusPresentationOutcome;
struct DesktopPresentationAuthorization;
struct FocusPresentationApplication;
struct FocusProvisionalPresentationRevocationApplication;
struct FocusStructuralPresentationAuthorization;
struct FocusTransitionPresentationAuthority;
struct FocusVisualIntent;
struct FocusVisualIntentApplication;
struct WorkspaceNoticeState;
struct WorkspaceOverlayContent;

using PresentationReply = std::function<void(const FocusPresentationOutcome&)>;
using FocusPresentationHandler = std::function<void(const FocusOverlayContent&, std::uint64_t generation, const DesktopPresentationAuthorization&,
                                                    const FocusPresentationApplication&, PresentationReply)>;
using FocusPresentationClearHandler =
    std::function<void(const DesktopPresentationAuthorization&, const FocusPresentationApplication&, PresentationReply)>;
using ProvisionalFocusPresentationRevocationHandler = std::function<void(const FocusProvisionalPresentationRevocationApplication&)>;
using FocusVisualIntentHandler =
    std::function<void(const FocusVisualIntent&, const DesktopPresentationAuthorization&, const FocusVisualIntentApplication&)>;
using FocusVisualIntentRevocationHandler = std::function<void(const FocusTransitionPresentationAuthority&)>;
using StructuralPresentationHandler = std::function<void(const WorkspaceOverlayContent&, std::uint64_t generation,
                                                         const DesktopPresentationAuthorization&, const FocusStructuralPresentationAuthorization&)>;
using WorkspaceNoticeHandler = std::function<void(const WorkspaceNoticeState&, const DesktopPresentationAuthorization&)>;

}  // namespace corvane
