#pragma once

// The explicit visit's question whether a window another Desktop's model
// holds already shows on the visited Desktop, answered by the layout
// manager, held weakly (no manager: no transfer pending).

#include <memory>

#include "CorvaneCore/commands/PendingVisibleSpaceTransfers.hpp"

namespace corvane {

class LayoutModelAccess;

class LayoutManagerPendingVisibleSpaceTransfers final : public PendingVisibleSpaceTransfers {
public:
    explicit LayoutManagerPendingVisibleSpaceTransfers(std::weak_ptr<LayoutModelAccess> manager) : manager_(std::move(manager)) {}

    bool hasPendingVisibleSpaceTransfer(const DesktopProfile& profile) const override;

private:
    std::weak_ptr<LayoutModelAccess> manager_;
};

}  // namespace corvane
