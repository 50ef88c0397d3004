#pragma once

// The layout preview: every WorkArea as a dimmed, outlined tile labelled
// with its number and size, the selected one's light bar on top, nothing
// over an excluded window. Drawn opaque (no compositing), nothing is
// dimmed: the tiles are outlines with their labels. Paints what its state
// says; the host sets it. Main thread only.

#include <QRectF>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/overlays/OverlayWindow.hpp"
#include "CorvaneCore/overlays/ui/QtShapedView.hpp"

namespace corvane {

class WorkAreaOverlayView : public QWidget, public QtShapedView {
public:
    explicit WorkAreaOverlayView(std::shared_ptr<const OverlayLayoutPreviewViewState> state, QWidget* parent = nullptr);

    const OverlayLayoutPreviewViewState& state() const { return *state_; }
    QRegion drawnRegion() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Tile {
        QRectF frame;
        QRectF labelRect;
        QString label;
    };
    // The view paints in the display's pixels, as the model lays out.
    QRectF toView(const Rect& rect) const;
    QRectF pixelBounds() const;
    std::vector<Tile> tiles() const;
    std::optional<QRectF> lightBar() const;
    QRegion cutouts() const;

    std::shared_ptr<const OverlayLayoutPreviewViewState> state_;
};

}  // namespace corvane
