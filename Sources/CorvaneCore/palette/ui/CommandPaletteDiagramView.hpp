#pragma once

// The context pane's picture of the selected row: its layout, or its
// command's guide figure, on a dark card (in either appearance); and the
// miniature of a layout row, drawn in the ink of the material under it.
// Main thread only.

#include <QWidget>
#include <optional>

#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/overlays/OverlayColor.hpp"
#include "CorvaneCore/palette/CommandPaletteAction.hpp"
#include "CorvaneCore/palette/CommandPaletteDrawing.hpp"

namespace corvane {

class CommandPaletteDiagramView final : public QWidget {
public:
    explicit CommandPaletteDiagramView(QWidget* parent = nullptr);

    // Each change redraws.
    void setAction(std::optional<CommandPaletteAction> action);
    void setLayout(std::optional<LayoutDefinition> layout);
    void setAccentColor(const OverlayColor& accent);

    // What the view paints at its current size.
    std::vector<CommandPaletteDrawItem> drawing() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<CommandPaletteAction> action_;
    std::optional<LayoutDefinition> layout_;
    OverlayColor accent_ = CommandPaletteAppearance{}.controlAccentColor;
};

// A layout row's miniature of its WorkAreas.
class CommandPaletteLayoutSwatchView final : public QWidget {
public:
    CommandPaletteLayoutSwatchView(LayoutDefinition definition, const CommandPaletteInk& ink, QWidget* parent = nullptr);

    const LayoutDefinition& definition() const { return definition_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LayoutDefinition definition_;
    CommandPaletteInk ink_;
};

}  // namespace corvane
