#pragma once

// The one readiness test of any window a closure path is about to focus:
// it still exists under the same live process instance, Accessibility
// answers for it, it is manageable, and it sits on the closure's Space (by
// its single Space membership) or, without a membership answer, the window
// server lists it. Reads the window and the system only; runs on its
// caller's thread and never throws.

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "CorvaneCore/focus/WindowClosureFailureCode.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightFocusPlan.hpp"
#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

class AccessibilityWindowController;
class ManagedWindow;
class ProcessServices;
class WindowSpaceMembershipProviding;

class WindowClosureSuccessorReadiness {
public:
    using Result = std::variant<ClosureSuccessorReadinessProof, WindowClosureFailureCode>;

    struct Collaborators {
        AccessibilityWindowController& accessibility;
        ProcessServices& processes;
        // Absent: membership is never asked.
        std::shared_ptr<const WindowSpaceMembershipProviding> spaceMembership;
        // A fresh native Space snapshot, for a closure without a visible target.
        std::function<NativeSpaceSnapshot()> spaceSnapshot;
        std::function<std::vector<DebugWindowSnapshot>()> snapshots;
    };

    explicit WindowClosureSuccessorReadiness(Collaborators collaborators) : c_(std::move(collaborators)) {}

    Result workAreaReturnCandidateReadiness(ManagedWindow& window, const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) const;

private:
    Collaborators c_;
};

}  // namespace corvane
