#pragma once

// The workspace focus executor: it raises, focuses and verifies windows of a
// Desktop inside a focus transition, every effect under the transition's
// owner. Used by the focus model (one window), the explicit focus commands
// (a WorkArea, or the next or previous window of a stack) and the stack bar.
// It throws WindowError::focusNotConfirmed when the system did not confirm
// the focus, a stale-lease DesktopProfileError, or the error of a refused
// effect.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/focus/FocusTransitionID.hpp"
#include "CorvaneCore/focus/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/presentation/FocusPresentationKind.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"

namespace corvane {

class DesktopProfile;
class LayoutManager;
class ManagedWindow;

// The executor's message and the window it verified as focused, if any.
struct WorkspaceFocusExecutionResult {
    std::string message;
    std::shared_ptr<ManagedWindow> verifiedFocusedWindow;
};

class WorkspaceFocusExecutor {
public:
    using Snapshots = std::vector<DebugWindowSnapshot>;
    // Runs one focus effect; may throw to stop the execution.
    using EffectRunner = std::function<void(const std::function<void()>& effect)>;

    struct FocusRequest {
        Snapshots snapshots;
        std::string context;
        WindowFocusRestoration restoration = WindowFocusRestoration::desktopVisit;
        FocusPresentationKind presentationKind = FocusPresentationKind::workAreaFocus;
        bool publishesPresentation = true;
        bool requiresActionableTarget = true;
        bool forcesFocusEffect = false;
        bool allowsCorrectionEffect = true;
        EffectRunner executeEffect;
    };

    virtual ~WorkspaceFocusExecutor() = default;

    // Raises and focuses the window of the profile; returns once focus is
    // confirmed, throws otherwise.
    virtual void executeFocus(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<DesktopProfile>& profile, const FocusRequest& request,
                              FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner, LayoutManager& model) = 0;
    // On the model queue: the WorkArea's front window, or only the
    // WorkArea's selection when it shows no window.
    virtual WorkspaceFocusExecutionResult focusActive(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                      WindowFocusRestoration restoration, const FocusTransitionOwnerMode& owner, LayoutManager& model) = 0;
    // On the model queue. Next after the current window wraps to the first,
    // previous to the last; with a target that window is focused instead.
    virtual WorkspaceFocusExecutionResult cycleFocus(std::int64_t workAreaID, StackCycleDirection direction, const std::optional<Uuid>& targetTrackingID,
                                                     const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                     const FocusTransitionOwnerMode& owner, LayoutManager& model) = 0;
};

}  // namespace corvane
