#pragma once

// The terminal reconciliation as the layout manager carries it out: the
// token's Desktop model, the system's focus read through Accessibility,
// the focus commits of the focus model, the presentation snapshots and the
// model runtime's presentation controller. Every step runs on the model
// queue; the layout manager is held weakly and nothing is done once it is
// gone.

#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/closure/WindowClosureTerminalReconciliationModel.hpp"
#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

class AccessibilityWindowController;
class DesktopProfile;
class LayoutModelAccess;
class VisibleAcceptedFocusAuthorizations;
class WindowClosureFocusCoordinator;
class WorkspaceModelRuntime;
class WorkspacePresentationSnapshots;

class LayoutManagerTerminalReconciliationModel final : public WindowClosureTerminalReconciliationModel {
public:
    struct Collaborators {
        std::weak_ptr<LayoutModelAccess> layoutManager;
        std::shared_ptr<WorkspaceModelRuntime> runtime;
        std::shared_ptr<WindowClosureFocusCoordinator> closureFocus;
        std::shared_ptr<const WorkspacePresentationSnapshots> presentationSnapshots;
        std::shared_ptr<const VisibleAcceptedFocusAuthorizations> visibleAuthorizations;
        AccessibilityWindowController& accessibility;
        // Whether the closure's Desktop is still the one on screen as recorded.
        std::function<bool(const DesktopProfile&, const std::optional<VisibleDesktopTargetEvidence>&)> closureTargetIsCurrent;
        // Asks for an automatic update; the callback hears when it ran.
        std::function<void(WorkspaceEventKind, std::function<void()>)> requestAutomaticUpdate;
    };

    explicit LayoutManagerTerminalReconciliationModel(Collaborators collaborators) : c_(std::move(collaborators)) {}

    std::variant<WindowClosureTerminalFocus, RetryReason> reconcileTerminalFocus(const WindowClosureTerminalReconciliationToken& token) override;
    std::optional<DesktopPresentationAuthorization> terminalPresentationAuthorization(const WindowClosureTerminalReconciliationToken& token,
                                                                                    const FocusPresentationReceipt& receipt) override;
    void publishFocus(const FocusPresentationApplicationAuthorization& applicationAuthorization, const FocusOverlayContent& content,
                      const DesktopPresentationAuthorization& authorization, Delivered completion) override;
    void publishClear(const FocusPresentationApplicationAuthorization& applicationAuthorization, const DesktopPresentationAuthorization& authorization,
                      Delivered completion) override;
    void requestAutomaticUpdate(WorkspaceEventKind kind, std::function<void()> onRun) override;

private:
    std::shared_ptr<DesktopProfile> profile(const std::string& profileID) const;
    std::optional<FocusOverlayContent> overlayContent(const DesktopProfile& profile, const WindowClosureTerminalReconciliationToken& token,
                                                      std::int64_t workAreaID, const std::vector<DebugWindowSnapshot>& snapshots) const;

    Collaborators c_;
};

}  // namespace corvane
