#pragma once

// What the window search's miniature map shows beside the result list:
// every WorkArea of the palette's Desktop as a numbered tile, the tile of
// the selected result highlighted, and for assistive technologies one label
// naming each WorkArea with how many listed results lie in it. Only results
// of the current Desktop's shown layer count. Plain values, computed from
// the palette model on every render; the view only draws them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/overlays/OverlayColor.hpp"
#include "CorvaneCore/palette/CommandPaletteDrawing.hpp"
#include "CorvaneCore/palette/CommandPaletteSnapshot.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class CommandPaletteModel;

struct WindowSearchMapModel {
    static constexpr double kCanvasInset = 2;
    static constexpr double kTileInset = 2;
    static constexpr double kTileCornerRadius = 6;
    static constexpr double kLabelHorizontalInset = 5;
    static constexpr double kLabelHeight = 16;
    static constexpr double kLabelCentreOffset = 8;
    static constexpr double kLabelFontSize = 11;
    static constexpr double kSelectedFillAlpha = 0.22;
    static constexpr double kSelectedLineWidth = 1.5;
    static constexpr double kTileFillAlpha = 0.04;
    static constexpr double kTileLineWidth = 0.5;

    // One tile as drawn, in the view's own coordinates with y growing upwards.
    struct Tile {
        std::int64_t id = 0;
        // The rounded tile, filled and outlined.
        CommandPaletteRoundedRect shape{};
        Rect labelFrame{};
        std::string label;
        bool isSelected = false;
        friend bool operator==(const Tile&, const Tile&) = default;
    };

    std::vector<CommandPaletteWorkArea> areas{};
    std::map<std::int64_t, std::int64_t> numbers{};
    std::map<std::int64_t, std::int64_t> counts{};
    std::optional<std::int64_t> selectedID{};
    std::optional<std::int64_t> activeID{};
    OverlayColor accentColor = OverlayColor::defaultAccent();
    // The numbers and the tiles' outlines and fills, in the ink of the material under the map.
    CommandPaletteInk ink{};

    static WindowSearchMapModel configured(const CommandPaletteModel& model, const OverlayColor& accentColor, const CommandPaletteInk& ink);

    // The tile's number: a listed result's WorkArea number, else the spatial one, else the id.
    std::int64_t number(std::int64_t id) const;
    std::string accessibilityLabel() const;
    // None when there are no areas or their union has no area.
    std::vector<Tile> tiles(const Rect& bounds) const;

    friend bool operator==(const WindowSearchMapModel&, const WindowSearchMapModel&) = default;
};

}  // namespace corvane
