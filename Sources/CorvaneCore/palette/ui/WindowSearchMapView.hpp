#pragma once

// The window search's miniature map of the Desktop's WorkAreas, shown in
// the palette's context pane at the windows level: numbered rounded tiles,
// the selected result's WorkArea highlighted in the accent colour. To
// assistive technologies it is one image whose name lists each WorkArea
// with its count of listed results. Main thread only.

#include <QWidget>

#include "CorvaneCore/overlays/OverlayColor.hpp"
#include "CorvaneCore/palette/WindowSearchMapModel.hpp"

namespace corvane {

class CommandPaletteModel;

class WindowSearchMapView final : public QWidget {
public:
    explicit WindowSearchMapView(QWidget* parent = nullptr);

    // Recomputes everything from the model; called on every render.
    void configure(const CommandPaletteModel& model, const OverlayColor& accentColor, const CommandPaletteInk& ink);
    // Redraws in another ink, for a change of the material under it.
    void setInk(const CommandPaletteInk& ink);
    const WindowSearchMapModel& map() const { return map_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WindowSearchMapModel map_{};
};

}  // namespace corvane
