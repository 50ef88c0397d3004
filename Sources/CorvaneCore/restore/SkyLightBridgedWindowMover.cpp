/*
 * Looks the move operation up once at construction, sends each move through it without waiting for
 * an answer, and then polls the membership callback on the calling thread. Success therefore means
 * a reported arrival, not a sent request.
 */
#include "CorvaneCore/restore/SkyLightBridgedWindowMover.hpp"

#include <limits>
#include <utility>

#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

std::optional<BridgedMoveWindowsFunction> bridgedMoveOperation(SpaceFramework& framework) {
    auto image = framework.openFramework(kSpaceFrameworkPath);
    if (!image) image = framework.openProcessImage();
    if (!image) return std::nullopt;
    return image->bridgedMoveWindowsOperation();
}

}  // namespace

SkyLightBridgedWindowMover::SkyLightBridgedWindowMover(Runtime& runtime, SpaceFramework& framework, Membership membership, double timeout)
    : runtime_(runtime), operation_(bridgedMoveOperation(framework)), membership_(std::move(membership)), timeout_(timeout) {}

bool SkyLightBridgedWindowMover::move(std::int64_t windowID, std::uint64_t toSpaceID, const std::set<std::uint64_t>& acceptedIDs) {
    // The upper bound must be tested before the cast below, which would otherwise narrow a large
    // id to another window's number.
    if (!operation_ || windowID <= 0 || windowID > std::numeric_limits<WindowNumber>::max()) return false;
    (*operation_)({static_cast<WindowNumber>(windowID)}, toSpaceID);
    const double deadline = runtime_.uptime() + timeout_;
    while (true) {
        // Membership is asked before the clock, so even a zero time-out gets one check, and an
        // arrival during the last sleep still counts.
        if (hasArrived(windowID, toSpaceID, acceptedIDs)) return true;
        if (runtime_.uptime() >= deadline) return false;
        runtime_.sleep(kPollInterval);
    }
}

// A window shown on several Spaces at once never counts as arrived.
bool SkyLightBridgedWindowMover::hasArrived(std::int64_t windowID, std::uint64_t toSpaceID, const std::set<std::uint64_t>& acceptedIDs) const {
    if (!membership_) return false;
    const auto ids = membership_(windowID);
    // An unknown membership and an empty one both mean not yet arrived, so polling goes on.
    if (!ids || ids->size() != 1) return false;
    const auto id = *ids->begin();
    return id == toSpaceID || acceptedIDs.contains(id);
}

}  // namespace corvane
