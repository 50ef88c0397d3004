/*
 * Describes the simulated displays as screens, converting their global rectangles against the
 * bottom edge of the first display. Displays and reference edge are read in the same mutate call,
 * so the frames of one answer fit together.
 */
#include "CorvanePlatform/sim/SimScreens.hpp"

#include "CorvanePlatform/sim/SimDesktop.hpp"

namespace corvane {

namespace {

ScreenDescription describeScreen(const SimDisplay& display, double firstScreenMaxY) {
    ScreenDescription screen;
    screen.frame = screenRectFromGlobal(display.bounds, firstScreenMaxY);
    screen.visibleFrame = screenRectFromGlobal(display.visibleFrame, firstScreenMaxY);
    if (display.reportsScreenNumber) screen.displayNumber = display.id;
    screen.backingScaleFactor = display.backingScaleFactor;
    return screen;
}

// The first display is the reference for all the others, so their order matters. The 0 for an
// empty list never reaches a description, as both callers describe only existing displays.
double firstScreenMaxY(const SimDesktopState& state) { return state.displays.empty() ? 0 : state.displays.front().bounds.maxY(); }

}  // namespace

std::vector<ScreenDescription> SimScreens::screens() {
    return world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) {
        std::vector<ScreenDescription> result;
        for (const auto& display : state.displays) result.push_back(describeScreen(display, firstScreenMaxY(state)));
        return result;
    });
}

std::optional<ScreenDescription> SimScreens::mainScreen() {
    return world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) -> std::optional<ScreenDescription> {
        if (state.displays.empty()) return std::nullopt;
        // With no active display, or one whose lookup finds nothing, the first display stands in.
        const auto* display = state.activeDisplay ? sim::display(state, *state.activeDisplay) : nullptr;
        return describeScreen(display != nullptr ? *display : state.displays.front(), firstScreenMaxY(state));
    });
}

}  // namespace corvane
