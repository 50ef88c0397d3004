#pragma once

// The user's appearance choices that the layout engine, the overlays, the
// layer curtain and the command palette read.

#include <cstdint>

#include "CorvaneCore/layout/StackBarPosition.hpp"

namespace corvane {

enum class WorkAreaBorderColorMode { systemAccent, custom };

// Whether the stack bar is drawn on the active WorkArea, or never.
enum class StackBarVisibility { activeOnly, off };

// How the layer curtain draws a WorkArea while layers switch: a shimmering
// placeholder, or an outline drawing itself in.
enum class LayerCoverStyle { skeleton, drawIn };

// An sRGB colour, components in 0...1.
struct WorkAreaBorderColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const WorkAreaBorderColor&, const WorkAreaBorderColor&) = default;
};

struct AppearanceSettings {
    static constexpr std::int64_t kMaximumWindowGap = 40;
    static constexpr std::int64_t kMinimumFindWindowResults = 8;
    static constexpr std::int64_t kMaximumFindWindowResults = 18;
    // The system's own accent blue, used when no custom colour was chosen.
    static constexpr WorkAreaBorderColor kDefaultBorderColor{0, 122.0 / 255.0, 1.0};

    // The overlays: the active WorkArea's light bar and the stack bar.
    bool showWorkAreaBorders = true;
    WorkAreaBorderColorMode borderColorMode = WorkAreaBorderColorMode::systemAccent;
    WorkAreaBorderColor customBorderColor = kDefaultBorderColor;
    // The gap between neighbouring WorkAreas, in points. Valid settings keep
    // it in 0...40; readers clamp whatever they receive.
    std::int64_t windowGap = 8;
    StackBarVisibility stackBarVisibility = StackBarVisibility::activeOnly;
    StackBarPosition stackBarPosition = StackBarPosition::bottom;
    StackBarStyle stackBarStyle = StackBarStyle::integrated;
    StackBarSize stackBarSize = StackBarSize::medium;
    // The command palette: most rows the Find Window list grows to before it scrolls.
    std::int64_t findWindowMaximumVisibleResults = 12;
    LayerCoverStyle layerCoverStyle = LayerCoverStyle::skeleton;

    static AppearanceSettings defaults() { return {}; }

    // Every colour component finite and in 0...1, the gap in 0...40 and the
    // Find Window limit in 8...18.
    bool isValid() const;

    friend bool operator==(const AppearanceSettings&, const AppearanceSettings&) = default;
};

}  // namespace corvane
