#pragma once

// What the palette's small pictures draw, as plain values the Qt views only
// paint: the context pane's diagram (a layout's WorkAreas, or a guide figure
// for the selected command), a layout row's swatch, and the panel material's
// tint. Rectangles are view-local with the origin at the bottom left (y
// grows upwards); the views flip them once when they paint.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/overlays/OverlayColor.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayDrawing.hpp"
#include "CorvaneCore/palette/CommandPaletteAction.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

// A rounded rectangle, filled and, when it has a stroke colour, outlined.
struct CommandPaletteRoundedRect {
    Rect rect;
    double radius = 0;
    OverlayColor fill;
    std::optional<OverlayColor> stroke{};
    double lineWidth = 0;
    friend bool operator==(const CommandPaletteRoundedRect&, const CommandPaletteRoundedRect&) = default;
};

// The glowing bar along a highlighted area's bottom edge: a horizontal
// gradient in a rounded bar, with a soft shadow of the accent around it.
struct CommandPaletteGlowBar {
    Rect rect;
    double radius = 1.5;
    std::vector<GradientStop> gradient;
    OverlayColor shadowColor;
    double shadowBlur = 9;
    friend bool operator==(const CommandPaletteGlowBar&, const CommandPaletteGlowBar&) = default;
};

// A symbol from the project's icon table, drawn at its natural size centred
// on `center`; a name the table does not know draws nothing.
struct CommandPaletteSymbol {
    std::string name;
    Point center;
    double pointSize = 22;
    OverlayColor color;
    friend bool operator==(const CommandPaletteSymbol&, const CommandPaletteSymbol&) = default;
};

// Painted in order.
using CommandPaletteDrawItem = std::variant<CommandPaletteRoundedRect, CommandPaletteGlowBar, CommandPaletteSymbol>;

// A WorkArea's ratios (y measured from the top) placed in `rect`.
Rect commandPaletteAreaRect(const WorkAreaDefinition& area, const Rect& rect);

// The diagram card in `bounds`: the layout when there is one, else the
// selected command's guide figure, else the bare card.
std::vector<CommandPaletteDrawItem> commandPaletteDiagramDrawing(const Rect& bounds, const std::optional<CommandPaletteAction>& action,
                                                                 const std::optional<LayoutDefinition>& layout, const OverlayColor& accent);

// How the system looks: dark or light, and whether it asks for less
// transparency. The simulated platform answers dark, with the blue accent.
struct CommandPaletteAppearance {
    bool isDark = true;
    bool reducesTransparency = false;
    OverlayColor controlAccentColor{0.0, 0.478, 1.0, 1.0};
    friend bool operator==(const CommandPaletteAppearance&, const CommandPaletteAppearance&) = default;
};

// The panel material's tint over the translucent fill. It lets little
// enough through that the ink below, labels and secondary labels alike,
// reads at 4.5:1 whatever lies behind the panel.
OverlayColor commandPaletteMaterialTint(const CommandPaletteAppearance& appearance);
inline constexpr double kCommandPaletteMaterialCornerRadius = 32;

// The colour of the text, symbols and hairlines drawn on the material: white
// on the dark material, black on the light one. Each element takes its
// strength as an alpha, the same in both appearances.
struct CommandPaletteInk {
    OverlayColor base = OverlayColor::white();

    OverlayColor withAlpha(double alpha) const { return base.withAlpha(alpha); }
    OverlayColor label() const { return withAlpha(0.85); }
    // Strong enough for 4.5:1 on the dark material over a white screen, its weakest background.
    OverlayColor secondaryLabel() const { return withAlpha(0.62); }
    OverlayColor quaternaryLabel() const { return withAlpha(0.1); }
    OverlayColor separator() const { return withAlpha(0.1); }
    friend bool operator==(const CommandPaletteInk&, const CommandPaletteInk&) = default;
};

// The ink for the material of this appearance.
CommandPaletteInk commandPaletteInk(const CommandPaletteAppearance& appearance);

// A layout row's miniature of its WorkAreas, in the ink of the material it is drawn on.
std::vector<CommandPaletteDrawItem> commandPaletteSwatchDrawing(const Rect& bounds, const LayoutDefinition& definition, const CommandPaletteInk& ink);

}  // namespace corvane
