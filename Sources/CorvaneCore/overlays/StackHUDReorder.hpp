#pragma once

// Changing the order of a WorkArea's stack: from the stack bar (a chip
// dragged within the bar) and by the two hot keys that move the focused
// window one place towards the front or the back. Every step checks that
// the stack is still the one the user saw (an optimistic check, not a
// lock); only the order changes, never focus, selection or frames. A
// committed reorder fills the single undo slot; its undo commits the old
// order through `commitStackReorder` while the stack still has the new one.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/commands/StackReorderLayoutOperations.hpp"
#include "CorvaneCore/overlays/StackHUDReorderRequest.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class DesktopProfile;
class LayoutModelAccess;
class WorkArea;

// The destination of a window at `position` moved by `offset` places in a
// stack of `count`, wrapping at both ends.
std::int64_t wrappedStackDestination(std::int64_t position, std::int64_t offset, std::int64_t count);

// `order` with `trackingID` taken out and put back at `destination`.
std::vector<Uuid> stackOrderMoving(const std::vector<Uuid>& order, const Uuid& trackingID, std::int64_t destination);

class StackHUDReorder final : public StackReorderLayoutOperations {
public:
    struct Services {
        // Held weakly: the manager's gate holds the undo this commit serves.
        std::weak_ptr<LayoutModelAccess> layoutManager;
        // Redraws the Desktop's WorkArea structure after a commit; none
        // draws nothing.
        std::function<void(const DesktopProfile&, FocusTransitionID)> publishStructure;
    };

    static constexpr const char* kUndoName = "Reorder Stack";
    static constexpr const char* kUnchangedMessage = "Stack order unchanged.";

    explicit StackHUDReorder(Services services) : services_(std::move(services)) {}

    // Each runs as one explicit operation of its own; the message, or throws.
    std::string reorderStackHUDItem(const StackHUDReorderRequest& request);
    // Inside an explicit operation: -1 moves the focused window earlier,
    // +1 later.
    std::string reorderFocusedStackWindow(int offset, const ExplicitWorkspaceOperationCapability& capability);
    std::string reorderStackHUDItem(const StackHUDReorderRequest& request, const ExplicitWorkspaceOperationCapability& capability);

    void commitStackReorder(const std::vector<Uuid>& order, const std::vector<Uuid>& expectedOrder, std::int64_t workAreaID,
                            const std::shared_ptr<DesktopProfile>& profile, const ExplicitWorkspaceOperationCapability& capability) override;

private:
    LayoutModelAccess& manager() const;
    // The selected Space's profile; throws without a selected Space.
    std::shared_ptr<DesktopProfile> selectedProfile(LayoutModelAccess& layout) const;
    std::string reorderStackHUDItemOnModelQueue(const StackHUDReorderRequest& request, const ExplicitWorkspaceOperationCapability& capability);
    std::string reorderFocusedStackWindowOnModelQueue(int offset, const ExplicitWorkspaceOperationCapability& capability);
    std::string reorderStack(const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID, const Uuid& trackingID,
                             const std::vector<Uuid>& expectedOrder, std::int64_t destinationIndex, const ExplicitWorkspaceOperationCapability& capability);
    void refreshOverlays(const DesktopProfile& profile);

    Services services_;
};

}  // namespace corvane
