#pragma once

// The presentation snapshot's request for parked front windows, answered by
// the layout manager (held weakly: a manager gone does nothing).

#include <memory>

#include "CorvaneCore/presentation/ParkedFrontRestorationScheduling.hpp"

namespace corvane {

class LayoutModelAccess;

class LayoutManagerParkedFrontRestoration final : public ParkedFrontRestorationScheduling {
public:
    explicit LayoutManagerParkedFrontRestoration(std::weak_ptr<LayoutModelAccess> manager) : manager_(std::move(manager)) {}

    void scheduleParkedFrontRestoration() override;

private:
    std::weak_ptr<LayoutModelAccess> manager_;
};

}  // namespace corvane
