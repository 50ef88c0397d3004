/*
 * Turns the palette model into the plain values of the miniature map, and those values into tiles
 * and a spoken label. `configured()` does all the reading: it numbers the areas by position, then
 * walks the visible rows to count window results and take over their own numbers. `tiles()` and
 * `accessibilityLabel()` use the stored values alone, so they need a map filled by `configured()`
 * first. Both ask `number()`, which keeps the drawn and the spoken number of an area the same.
 */
#include "CorvaneCore/palette/WindowSearchMapModel.hpp"

#include <algorithm>
#include <utility>

#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"
#include "CorvaneCore/palette/CommandPaletteModel.hpp"

namespace corvane {
namespace {

// The session's layer, else the snapshot's active one; none without either.
std::optional<Uuid> windowSearchShownLayer(const CommandPaletteSnapshot& snapshot) {
    // A session that has no active layer falls through to the snapshot's layer as well.
    if (snapshot.session && snapshot.session->activeLayerID) return snapshot.session->activeLayerID;
    if (const auto active = snapshot.activeLayer()) return active->id;
    return std::nullopt;
}

// Null for a row that is no window result, or whose window is not in the shown layout. The pointer
// reaches into `row` and lives no longer than it. `configured()` dereferences the item's
// `workAreaID` untested, so `isInShownLayout` must hold only for items that have one.
const DesktopWindowSearchItem* windowSearchMapItem(const CommandPaletteDescriptor& row, const std::optional<Uuid>& shownLayer) {
    const auto* selection = std::get_if<command_palette_action::SelectWindow>(&row.action);
    if (!selection || !selection->item.isInShownLayout(shownLayer)) return nullptr;
    return &selection->item;
}

// The size shrinks by twice the inset, once for each side: a width of 100 inset by 2 becomes 96.
Rect insetRect(const Rect& rect, double dx, double dy) { return Rect(rect.minX() + dx, rect.minY() + dy, rect.width() - 2 * dx, rect.height() - 2 * dy); }

}  // namespace

WindowSearchMapModel WindowSearchMapModel::configured(const CommandPaletteModel& model, const OverlayColor& accentColor, const CommandPaletteInk& ink) {
    const CommandPaletteSnapshot& snapshot = model.snapshot();
    WindowSearchMapModel map;
    map.areas = snapshot.workAreas;
    std::vector<std::pair<std::int64_t, Rect>> frames;
    for (const auto& area : map.areas) frames.emplace_back(area.id, area.frame);
    // Spatial numbers go in first, so that the numbers carried by listed results can replace them
    // below.
    for (const auto& [id, number] : WorkAreaDisplayNumbering::spatialNumbers(frames)) map.numbers[id] = number;

    const std::optional<Uuid> shownLayer = windowSearchShownLayer(snapshot);
    // Kept in a local because the item pointers reach into these rows and `selectedIndex` counts
    // in this same list.
    const auto rows = model.visibleCommands();
    for (const auto& row : rows) {
        const auto* item = windowSearchMapItem(row, shownLayer);
        if (!item) continue;
        // An area gets an entry only with its first result; `accessibilityLabel()` reads a missing
        // entry as 0.
        ++map.counts[*item->workAreaID];
        // When several results of one area carry a number, the last row wins.
        if (item->displayNumber) map.numbers[*item->workAreaID] = *item->displayNumber;
    }
    // The index may be negative or past the end of the list; then, as with a selected row that is
    // no shown window, no tile is highlighted.
    if (model.selectedIndex >= 0 && static_cast<std::size_t>(model.selectedIndex) < rows.size()) {
        if (const auto* item = windowSearchMapItem(rows[static_cast<std::size_t>(model.selectedIndex)], shownLayer)) map.selectedID = item->workAreaID;
    }
    if (snapshot.session) map.activeID = snapshot.session->activeWorkAreaID;
    map.accentColor = accentColor;
    map.ink = ink;
    return map;
}

std::int64_t WindowSearchMapModel::number(std::int64_t id) const {
    const auto found = numbers.find(id);
    return found == numbers.end() ? id : found->second;
}

// Two areas might read "Desktop layout. WorkArea 1, 2 matching windows, active, WorkArea 2, 0
// matching windows".
std::string WindowSearchMapModel::accessibilityLabel() const {
    std::string phrases;
    for (const auto& area : areas) {
        const auto count = counts.find(area.id);
        if (!phrases.empty()) phrases += ", ";
        phrases += "WorkArea " + std::to_string(number(area.id)) + ", " + std::to_string(count == counts.end() ? 0 : count->second) + " matching windows";
        if (activeID == area.id) phrases += ", active";
    }
    return "Desktop layout. " + phrases;
}

// Scales the union of all areas onto the inset bounds. With a union of 2000 by 1000 at the origin
// and bounds of 204 by 104, the canvas is 200 by 100 at (2, 2); the left half maps to (2, 2, 100,
// 100) and its tile is (4, 4, 96, 96). Neighbouring tiles end up 4 apart.
std::vector<WindowSearchMapModel::Tile> WindowSearchMapModel::tiles(const Rect& bounds) const {
    if (areas.empty()) return {};
    // Starts from the first area, not from zero, since areas may all lie away from the origin and
    // a zero would stretch the union to it.
    double minX = areas.front().frame.minX(), minY = areas.front().frame.minY();
    double maxX = areas.front().frame.maxX(), maxY = areas.front().frame.maxY();
    for (const auto& area : areas) {
        minX = std::min(minX, area.frame.minX());
        minY = std::min(minY, area.frame.minY());
        maxX = std::max(maxX, area.frame.maxX());
        maxY = std::max(maxY, area.frame.maxY());
    }
    const Rect world(minX, minY, maxX - minX, maxY - minY);
    // Guards the divisions below; in this negated form a NaN size is turned away too.
    if (!(world.width() > 0 && world.height() > 0)) return {};
    const Rect canvas = insetRect(bounds, kCanvasInset, kCanvasInset);

    std::vector<Tile> result;
    for (const auto& area : areas) {
        // Each axis has its own scale, so the map fills the canvas and does not keep the display's
        // proportions.
        const Rect mapped((canvas.minX() + (area.frame.minX() - world.minX()) / world.width() * canvas.width()),
                          (canvas.minY() + (area.frame.minY() - world.minY()) / world.height() * canvas.height()),
                          area.frame.width() / world.width() * canvas.width(), area.frame.height() / world.height() * canvas.height());
        const Rect tile = insetRect(mapped, kTileInset, kTileInset);
        const double centreY = tile.minY() + tile.height() / 2;
        const bool isSelected = selectedID == area.id;
        const OverlayColor labelTint = ink.label();
        CommandPaletteRoundedRect shape;
        shape.rect = tile;
        shape.radius = kTileCornerRadius;
        if (isSelected) {
            shape.fill = OverlayColor{accentColor.red, accentColor.green, accentColor.blue, kSelectedFillAlpha};
            shape.stroke = accentColor;
            shape.lineWidth = kSelectedLineWidth;
        } else {
            shape.fill = OverlayColor{labelTint.red, labelTint.green, labelTint.blue, kTileFillAlpha};
            shape.stroke = ink.separator();
            shape.lineWidth = kTileLineWidth;
        }
        result.push_back(Tile{.id = area.id,
                              .shape = shape,
                              .labelFrame = Rect(tile.minX() + kLabelHorizontalInset, centreY - kLabelCentreOffset,
                                                 tile.width() - 2 * kLabelHorizontalInset, kLabelHeight),
                              .label = std::to_string(number(area.id)),
                              .isSelected = isSelected});
    }
    return result;
}

}  // namespace corvane
