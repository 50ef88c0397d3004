#pragma once

// The layout preview: every WorkArea as a dimmed, outlined tile labelled
// with its number and size, the selected one's light bar on top, nothing
// over an excluded window. Paints what its state says; the host sets it.
// Main thread only.

#include <QWidget>
#include <memory>

#include "CorvaneCore/overlays/OverlayWindow.hpp"

namespace corvane {

class WorkAreaOverlayView : public QWidget {
public:
    explicit WorkAreaOverlayView(std::shared_ptr<const OverlayLayoutPreviewViewState> state, QWidget* parent = nullptr);

    const OverlayLayoutPreviewViewState& state() const { return *state_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const OverlayLayoutPreviewViewState> state_;
};

}  // namespace corvane
