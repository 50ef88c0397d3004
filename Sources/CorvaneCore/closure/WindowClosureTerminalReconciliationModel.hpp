#pragma once

// The Desktop model's side of a terminal reconciliation, on the model
// queue: which focus the model accepts at the end of a closure and the
// overlay content that shows it, the Desktop authorization its receipt is
// delivered under, and the delivery itself. The layout manager answers in
// production; tests script it.

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"
#include "CorvaneCore/layout/WindowClosureTerminalReconciliationToken.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/presentation/FocusPresentationApplicationAuthorization.hpp"
#include "CorvaneCore/presentation/FocusPresentationReceipt.hpp"

namespace corvane {

// The focus the model accepted at the end of a closure.
struct WindowClosureTerminalFocus {
    // None for an accepted clear.
    std::optional<NativeWindowIdentity> acceptedNativeIdentity{};
    WorkspaceProfileRevision profileRevision{};
    // What the overlay shows for the accepted window; none when it cannot
    // be built (or for a clear).
    std::optional<FocusOverlayContent> content{};
};

class WindowClosureTerminalReconciliationModel {
public:
    // The reason a step must be tried again, as traced.
    using RetryReason = std::string;
    using Delivered = std::function<void(FocusPresentationOutcome)>;

    virtual ~WindowClosureTerminalReconciliationModel() = default;

    // The token's Desktop brought into line with the system's focus.
    virtual std::variant<WindowClosureTerminalFocus, RetryReason> reconcileTerminalFocus(const WindowClosureTerminalReconciliationToken& token) = 0;
    // The active Desktop's current authorization when it is the token's,
    // else one built from the token's visible target; none without either.
    virtual std::optional<DesktopPresentationAuthorization> terminalPresentationAuthorization(const WindowClosureTerminalReconciliationToken& token,
                                                                                            const FocusPresentationReceipt& receipt) = 0;
    virtual void publishFocus(const FocusPresentationApplicationAuthorization& applicationAuthorization, const FocusOverlayContent& content,
                              const DesktopPresentationAuthorization& authorization, Delivered completion) = 0;
    virtual void publishClear(const FocusPresentationApplicationAuthorization& applicationAuthorization,
                              const DesktopPresentationAuthorization& authorization, Delivered completion) = 0;
    // Asks for an automatic update; `onRun` runs once it has run, or at
    // once when nothing could be asked. Any thread.
    virtual void requestAutomaticUpdate(WorkspaceEventKind kind, std::function<void()> onRun) = 0;
};

}  // namespace corvane
