#pragma once

// Moves a window to another Space through the Space framework's bridged move
// operation (the framework image, else the process image), then polls the
// window's Space membership until the server reports it on the target Space
// alone or the time-out passes. The operation answers nothing: only the
// reported membership counts. A move is tried once; retrying is the
// caller's. It keeps no mutable state, so moves may run on several threads.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include "CorvaneCore/restore/RestartRestoreWindowMoving.hpp"
#include "CorvanePlatform/SpaceFramework.hpp"

namespace corvane {

class Runtime;

class SkyLightBridgedWindowMover final : public RestartRestoreWindowMoving {
public:
    static constexpr double kPollInterval = 0.02;

    // The Spaces the server reports the window on; absent when it cannot tell.
    using Membership = std::function<std::optional<std::set<std::uint64_t>>(std::int64_t windowID)>;

    // `runtime` gives the uptime deadline and the sleep between polls.
    SkyLightBridgedWindowMover(Runtime& runtime, SpaceFramework& framework, Membership membership, double timeout);

    bool move(std::int64_t windowID, std::uint64_t toSpaceID, const std::set<std::uint64_t>& acceptedIDs) override;
    bool canMove() const override { return operation_.has_value(); }

private:
    bool hasArrived(std::int64_t windowID, std::uint64_t toSpaceID, const std::set<std::uint64_t>& acceptedIDs) const;

    Runtime& runtime_;
    std::optional<BridgedMoveWindowsFunction> operation_;
    Membership membership_;
    double timeout_;
};

}  // namespace corvane
