#pragma once

// A verified focus commit of a preflight plan or a closure transaction: the
// caller's model commit, run under the coordinator's state lock, with the
// check of the model's focus afterwards; and how it went.

#include <functional>
#include <optional>

#include "CorvaneCore/focus/WindowClosureFailureCode.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"

namespace corvane {

// Each closure runs with the coordinator's state lock held: none may call
// the coordinator.
struct WindowClosureVerifiedCommitOperation {
    std::function<bool()> validation{};
    // The model commit; a failure code when it could not commit.
    std::function<std::optional<WindowClosureFailureCode>()> operation{};
    std::function<void()> rollbackOperation{};
    // The revision the commit starts from.
    std::optional<WorkspaceProfileRevision> sourceProfileRevision{};
    std::function<std::optional<WindowClosureFocusBaselineSnapshot>()> postCommitBaselineProvider{};
    // The window the commit makes the focused one; absent when the commit
    // leaves the model's focus alone.
    std::optional<NativeWindowIdentity> expectedFocusedNativeIdentity{};
};

struct WindowClosureVerifiedCommitResult {
    enum class Kind { failed, committed, stale };

    Kind kind = Kind::stale;
    std::optional<WindowClosureFailureCode> failure{};

    static WindowClosureVerifiedCommitResult committed() { return {Kind::committed, std::nullopt}; }
    static WindowClosureVerifiedCommitResult stale() { return {Kind::stale, std::nullopt}; }
    static WindowClosureVerifiedCommitResult failed(WindowClosureFailureCode code) { return {Kind::failed, code}; }

    friend bool operator==(const WindowClosureVerifiedCommitResult&, const WindowClosureVerifiedCommitResult&) = default;
};

}  // namespace corvane
