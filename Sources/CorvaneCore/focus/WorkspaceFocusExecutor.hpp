#pragma once

// The workspace focus executor as the focus model uses it: it raises,
// focuses and verifies windows of a Desktop inside a focus transition,
// every effect under the transition's owner. It throws
// WindowError::focusNotConfirmed when the system did not confirm the focus,
// a stale-lease DesktopProfileError, or the error of a refused effect.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/focus/FocusTransitionID.hpp"
#include "CorvaneCore/focus/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/presentation/FocusPresentationKind.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"

namespace corvane {

class DesktopProfile;
class LayoutManager;
class ManagedWindow;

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
    // Focuses the WorkArea's stack front (or selects it when empty); the
    // message the caller reports.
    virtual std::string focusActive(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                    WindowFocusRestoration restoration, const FocusTransitionOwnerMode& owner, LayoutManager& model) = 0;
};

}  // namespace corvane
