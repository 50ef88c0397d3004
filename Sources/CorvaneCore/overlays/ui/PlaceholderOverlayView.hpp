#pragma once

// The per-display overlay: paints what its model says (light bar, empty
// WorkAreas, stack bar) and leaves the excluded windows' frames clear. The
// models work in the window system's coordinates (origin bottom-left); this
// view flips them once, here. Main thread only.

#include <QWidget>
#include <memory>

#include "CorvaneCore/overlays/PlaceholderOverlayModel.hpp"

namespace corvane {

class PlaceholderOverlayView : public QWidget {
public:
    explicit PlaceholderOverlayView(std::shared_ptr<PlaceholderOverlayModel> model, QWidget* parent = nullptr);

    PlaceholderOverlayModel& model() { return *model_; }
    // Runs the model's presentation pass and repaints.
    void updatePresentation(bool animated, bool revealsStackBar);
    // A model rectangle (origin bottom-left, view-local) in Qt's coordinates.
    QRectF toView(const Rect& rect) const;
    Point toModel(QPointF point) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<PlaceholderOverlayModel> model_;
};

}  // namespace corvane
