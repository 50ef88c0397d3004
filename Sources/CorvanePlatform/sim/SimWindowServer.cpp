/*
 * Answers window, display and cursor queries from the simulated desktop. Each method hands
 * world_->mutate a lambda and returns what that lambda returns, so state is read and changed only
 * inside it. Test switches in the state are looked at before the real data, which lets a query
 * fail or give a set answer. Nothing is kept here between calls.
 */
#include "CorvanePlatform/sim/SimWindowServer.hpp"

#include "CorvanePlatform/sim/SimDesktop.hpp"

namespace corvane {

std::optional<PlistValue> SimWindowServer::copyWindowList(std::uint32_t options) {
    return world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double now) -> std::optional<PlistValue> {
        // A list marked unanswered wins over a replacement list, and a replacement is returned
        // whatever the options ask for.
        if (state.windowListUnanswered) return std::nullopt;
        if (state.windowListReplacement) return state.windowListReplacement;
        const bool onScreenOnly = (options & window_list_option::kOnScreenOnly) != 0;
        // Without lag the list is built from the state as it stands; otherwise both lagged lists
        // are fetched for this moment and one is moved out.
        if (state.windowListLag <= 0) return sim::windowList(state, onScreenOnly);
        auto lists = SimDesktop::laggedWindowLists(state, now);
        return onScreenOnly ? std::move(lists.onScreen) : std::move(lists.all);
    });
}

std::expected<std::vector<DisplayID>, WindowServerError> SimWindowServer::activeDisplays(std::uint32_t maximumCount) {
    using Result = std::expected<std::vector<DisplayID>, WindowServerError>;
    return world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> Result {
        if (state.activeDisplayListError) return std::unexpected(*state.activeDisplayListError);
        std::vector<DisplayID> ids;
        for (const auto& display : state.displays) {
            // Testing the limit before adding makes a maximum of 0 give an empty list, not one
            // display.
            if (ids.size() >= maximumCount) break;
            ids.push_back(display.id);
        }
        return ids;
    });
}

DisplayID SimWindowServer::mainDisplay() {
    return world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) -> DisplayID {
        // The first display in the state's order counts as the main one; 0 means there is none.
        return state.displays.empty() ? 0 : state.displays.front().id;
    });
}

Rect SimWindowServer::displayBounds(DisplayID id) {
    return world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double) {
        const auto* display = sim::display(state, id);
        return display != nullptr ? display->bounds : Rect();
    });
}

std::optional<std::string> SimWindowServer::displayUUID(DisplayID id) {
    return world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> std::optional<std::string> {
        const auto* display = sim::display(state, id);
        // No value covers both an unknown display and a known one without a UUID.
        return display != nullptr ? display->uuid : std::nullopt;
    });
}

std::expected<std::vector<DisplayID>, WindowServerError> SimWindowServer::displaysContaining(Point point, std::uint32_t maximumCount) {
    return world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> std::expected<std::vector<DisplayID>, WindowServerError> {
        std::vector<DisplayID> ids;
        for (const auto& display : state.displays) {
            if (ids.size() >= maximumCount) break;
            if (display.bounds.contains(point)) ids.push_back(display.id);
        }
        return ids;
    });
}

std::optional<Point> SimWindowServer::cursorLocation() {
    return world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) -> std::optional<Point> {
        if (state.cursorUnavailable) return std::nullopt;
        return state.cursor;
    });
}

bool SimWindowServer::warpCursor(Point point) {
    return world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double now) {
        // The attempt is recorded before the failure check, so a failed warp also leaves an
        // effect, with its result, while the cursor stays where it was.
        SimEffect effect;
        effect.kind = SimEffectKind::cursorWarp;
        effect.uptime = now;
        effect.point = point;
        effect.result = state.cursorWarpFails ? AXError::failure : AXError::success;
        state.effects.push_back(effect);
        if (state.cursorWarpFails) return false;
        state.cursor = point;
        return true;
    });
}

}  // namespace corvane
