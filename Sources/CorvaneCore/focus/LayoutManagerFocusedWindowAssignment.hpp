#pragma once

// Moves the window the user has focused into another WorkArea of the same
// visible Desktop, inside the caller's explicit operation and focus
// transition, on the model queue: the frame is written first, then the new
// place and focus are committed under the closure coordinator's
// arbitration; an undo record is kept and the destination becomes the
// launch destination and the highlight. Once the frame is written, a newer
// focus transition (the user clicking another window right after the key)
// no longer refuses the commit: the model keeps the window where the user
// saw it go, and the newer transition takes focus on that model. A failure
// after the checks puts the model back and the frames with it, at once,
// through the explicit compensation; where that cannot run, or another
// Desktop is shown by then, an automatic window-server update repairs them.
//
// Lock order of the write: the focus transition lease outermost, the
// explicit operation's currency, the effect gate and lease inside.

#include <memory>
#include <optional>

#include "CorvaneCore/focus/FocusedWindowAssignment.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

class LayoutModelAccess;
class ManagedWindow;

class LayoutManagerFocusedWindowAssignment final : public FocusedWindowAssignment {
public:
    explicit LayoutManagerFocusedWindowAssignment(std::weak_ptr<LayoutModelAccess> layoutManager) : layoutManager_(std::move(layoutManager)) {}

    FocusedWindowAssignmentResult assignFocusedWindow(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile,
                                                      FocusTransitionID transactionID, const ExplicitWorkspaceOperationCapability& capability,
                                                      const std::optional<Uuid>& expectedTrackingID) override;

    // The tracked window of the profile the observed window is: the one
    // window carrying its native identity, else (only without canonical
    // identity) the stack entry at its location or a matching unassigned
    // window; none otherwise. Model queue.
    static std::shared_ptr<ManagedWindow> trackedWindow(const LayoutModelAccess& layout, const ManagedWindow& observed, const DesktopProfile& profile,
                                                        const std::vector<DebugWindowSnapshot>& snapshots);

private:
    struct Move;
    LayoutModelAccess& manager() const;
    // The tracked window to move, or the observed one when the model does
    // not track it yet and its process leaves room; throws when it cannot
    // be told apart.
    std::shared_ptr<ManagedWindow> resolvedWindow(const std::shared_ptr<ManagedWindow>& observed, const DesktopProfile& profile,
                                                  const std::vector<DebugWindowSnapshot>& snapshots) const;
    void writeAndCommit(Move& move, FocusTransitionID transactionID, const ExplicitWorkspaceOperationCapability& capability);
    [[noreturn]] void rollBack(Move& move, std::exception_ptr cause, FocusTransitionID transactionID);
    void putFramesBack(const Move& move);
    void publishDestination(const Move& move, FocusTransitionID transactionID);

    std::weak_ptr<LayoutModelAccess> layoutManager_;
};

}  // namespace corvane
