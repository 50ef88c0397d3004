#pragma once

// Chooses the window of a closure transaction's WorkArea that takes focus,
// once per readiness sample, on the model queue: the successor choice over
// the Desktop's active registry and the transaction's skipped windows, on
// the last sample the system's own focus when it landed on a verified
// return candidate, then the liveness and manageability gate. Only reads.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"

namespace corvane {

class AccessibilityWindowController;
class ManagedWindow;
class ProfileWindowRegistry;
class WindowClosureFocusCoordinator;
class WindowClosureSuccessorReadiness;

struct WindowClosureSuccessorResolution {
    // No live, manageable candidate now (the window when one was chosen).
    struct Unready {
        std::shared_ptr<ManagedWindow> window;
    };
    struct Ready {
        std::shared_ptr<ManagedWindow> window;
    };
    // The WorkArea has no windows at all.
    struct Empty {};
    std::variant<Unready, Ready, Empty> value;
};

class WindowClosureSuccessorResolver {
public:
    struct Collaborators {
        const WindowClosureFocusCoordinator& closureFocus;
        const WindowClosureSuccessorReadiness& readiness;
        AccessibilityWindowController& accessibility;
        // The system-wide focused window; may throw.
        std::function<std::shared_ptr<ManagedWindow>()> focusedWindow;
        std::function<std::optional<std::int32_t>()> frontmostPID;
    };

    explicit WindowClosureSuccessorResolver(Collaborators collaborators) : c_(std::move(collaborators)) {}

    // `registry`: the active layer's registry of the Desktop holding the WorkArea.
    WindowClosureSuccessorResolution resolveCanonicalClosureSuccessor(const WindowClosureLease& lease, const ProfileWindowRegistry& registry,
                                                                       bool allowingVerifiedLocalFallback) const;

private:
    std::shared_ptr<ManagedWindow> verifiedLocalFallback(const WindowClosureLease& lease, const std::vector<std::shared_ptr<ManagedWindow>>& windows,
                                                         const std::set<Uuid>& skipped) const;

    Collaborators c_;
};

}  // namespace corvane
