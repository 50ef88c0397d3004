#pragma once

// The user's appearance choices that the layout engine and the overlays read.

#include "CorvaneCore/menubar/StackBarPosition.hpp"

namespace corvane {

enum class WorkAreaBorderColorMode { systemAccent, custom };

// How the layer curtain draws a WorkArea while layers switch: a shimmering
// placeholder, or an outline drawing itself in.
enum class LayerCoverStyle { skeleton, drawIn };

// An sRGB colour, components in 0...1.
struct BorderColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const BorderColor&, const BorderColor&) = default;
};

struct AppearanceSettings {
    // The gap between neighbouring WorkAreas, in points. Valid settings keep
    // it at most 40; readers clamp whatever they receive.
    int windowGap = 8;

    // The overlays: the active WorkArea's light bar and the stack bar.
    bool showWorkAreaBorders = true;
    WorkAreaBorderColorMode borderColorMode = WorkAreaBorderColorMode::systemAccent;
    BorderColor customBorderColor{};
    StackBarPosition stackBarPosition = StackBarPosition::bottom;
    StackBarStyle stackBarStyle = StackBarStyle::integrated;
    StackBarSize stackBarSize = StackBarSize::small;
    // The command palette: most rows the Find Window list grows to before it scrolls.
    int findWindowMaximumVisibleResults = 12;
    LayerCoverStyle layerCoverStyle = LayerCoverStyle::skeleton;

    static AppearanceSettings defaults() { return {}; }

    friend bool operator==(const AppearanceSettings&, const AppearanceSettings&) = default;
};

}  // namespace corvane
