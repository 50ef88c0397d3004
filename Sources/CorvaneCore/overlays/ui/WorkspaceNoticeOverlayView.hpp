#pragma once

// A short notice in a rounded panel centred on its frame and kept inside
// the display. Paints what its state says; nothing without a notice. Main
// thread only.

#include <QWidget>
#include <memory>

#include "CorvaneCore/overlays/OverlayWindow.hpp"

namespace corvane {

class WorkspaceNoticeOverlayView : public QWidget {
public:
    explicit WorkspaceNoticeOverlayView(std::shared_ptr<const OverlayNoticeViewState> state, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const OverlayNoticeViewState> state_;
};

}  // namespace corvane
