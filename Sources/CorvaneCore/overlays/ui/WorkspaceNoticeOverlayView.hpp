#pragma once

// A short notice in a rounded panel centred on its frame and kept inside
// the display. Paints what its state says; nothing without a notice. Drawn
// opaque (no compositing), the panel is solid. Main thread only.

#include <QRectF>
#include <QWidget>
#include <memory>
#include <optional>

#include "CorvaneCore/overlays/OverlayWindow.hpp"
#include "CorvaneCore/overlays/ui/QtShapedView.hpp"

namespace corvane {

class WorkspaceNoticeOverlayView : public QWidget, public QtShapedView {
public:
    explicit WorkspaceNoticeOverlayView(std::shared_ptr<const OverlayNoticeViewState> state, QWidget* parent = nullptr);

    QRegion drawnRegion() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout {
        QRectF panel;
        QRectF text;
    };
    std::optional<Layout> layout() const;

    std::shared_ptr<const OverlayNoticeViewState> state_;
};

}  // namespace corvane
