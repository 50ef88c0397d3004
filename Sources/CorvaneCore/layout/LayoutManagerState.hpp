#pragma once

// The layout manager's members that only its concern files use, kept out of
// LayoutManager.hpp so that its users do not compile their types. Included
// by the LayoutManager_*.cpp files and the manager's friends alone.

#include <memory>
#include <optional>

#include "CorvaneCore/focus/WorkspaceFocusEffectTransactionRegistry.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

struct LayoutManager::State {
    explicit State(Runtime& dispatch);

    WorkspaceFocusEffectTransactionRegistry focusEffectTransactions;
    // When the user's latest focus command began its transition (uptime).
    // A focus the system reported before then is one that command has since
    // decided, even while the system has not caught up with it.
    StateLocked<std::optional<double>> focusCommandBeganAtUptime{std::nullopt, "layout-manager.focus-command-began"};
};

}  // namespace corvane
