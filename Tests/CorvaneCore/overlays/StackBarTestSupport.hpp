#pragma once

// Stack bar fixtures: windows numbered 1, 2, ... (tracking id n, process
// 300 + n, application "Editor"), and a display split into two WorkAreas
// side by side, 1 on the left, 2 on the right.

#include <optional>
#include <utility>
#include <vector>

#include "CorvaneCore/focus/OverlayPresentationModels.hpp"

namespace corvane::testing {

inline Uuid stackTestID(int n) {
    Uuid::Bytes bytes{};
    bytes[15] = static_cast<std::uint8_t>(n);
    return Uuid(bytes);
}

inline StackHUDItem stackTestItem(int n, bool active = false) {
    return {.trackingID = stackTestID(n), .pid = 300 + n, .bundleIdentifier = "com.example.editor", .appName = "Editor", .title = "T", .isActive = active};
}

// Windows 1...count in WorkArea 1, the first active.
inline StackHUDState stackTestState(int count, const Rect& frame) {
    std::vector<StackHUDItem> items;
    for (int n = 1; n <= count; ++n) items.push_back(stackTestItem(n, n == 1));
    return {.workAreaID = 1, .frame = frame, .items = std::move(items)};
}

// The same stack bar with its last window gone.
inline StackHUDState withoutLastItem(StackHUDState state) {
    const std::vector<StackHUDItem>& items = state.items;
    state.items = std::vector<StackHUDItem>(items.begin(), items.end() - 1);
    return state;
}

inline OverlayRenderSnapshot twoWorkAreaSnapshot(Size display, std::optional<StackHUDState> stackBar) {
    const double half = display.width / 2;
    return OverlayRenderSnapshot{.selectedWorkAreaID = 1,
                                 .verifiedActiveWorkAreaID = 1,
                                 .indicatorWorkAreaID = 1,
                                 .stackBar = std::move(stackBar),
                                 .workAreas = {{std::nullopt, 1, Rect(0, 0, half, display.height), true, false},
                                               {std::nullopt, 2, Rect(half, 0, half, display.height), false, true}},
                                 .activeLayerName = std::nullopt,
                                 .layerCount = 1};
}

}  // namespace corvane::testing
