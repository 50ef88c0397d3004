#pragma once

// The services of other subsystems a focus transition clears or asks; each
// may be absent and then has nothing to clear. The four stores hold one
// lease per transition of a running operation (Desktop shortcut routes,
// explicit visible-Desktop focus undo, cross-display WorkArea moves,
// launch focus presentation).

#include <memory>

namespace corvane {

class FocusTransitionLeaseStore;
class LogicalWorkAreaFocusClearing;

struct FocusTransitionServices {
    std::shared_ptr<LogicalWorkAreaFocusClearing> logicalWorkAreaFocus{};
    std::shared_ptr<FocusTransitionLeaseStore> configuredDesktopShortcutTransactions{};
    std::shared_ptr<FocusTransitionLeaseStore> explicitVisibleProfileFocusTransactions{};
    std::shared_ptr<FocusTransitionLeaseStore> visibleWorkAreaMoveTransactions{};
    std::shared_ptr<FocusTransitionLeaseStore> logicalLaunchFocusTransactions;
};

}  // namespace corvane
