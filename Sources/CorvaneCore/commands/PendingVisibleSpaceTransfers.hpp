#pragma once

// Native Desktop tracking's knowledge of a managed window that another
// visible Desktop's model still holds although the window now shows only
// on this Desktop: a move the model has not taken in yet.

namespace corvane {

class DesktopProfile;

class PendingVisibleSpaceTransfers {
public:
    virtual ~PendingVisibleSpaceTransfers() = default;

    // On the model queue.
    virtual bool hasPendingVisibleSpaceTransfer(const DesktopProfile& profile) const = 0;
};

}  // namespace corvane
