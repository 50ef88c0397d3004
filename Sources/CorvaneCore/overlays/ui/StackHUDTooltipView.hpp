#pragma once

// The resize control's tooltip: its text on a dark translucent rounded
// panel, 28 points high and 8 points of padding before the text. Paints
// what its state says; the host sizes and places its window. Main thread
// only.

#include <QWidget>
#include <memory>

#include "CorvaneCore/overlays/OverlayWindow.hpp"

namespace corvane {

class StackHUDTooltipView : public QWidget {
public:
    explicit StackHUDTooltipView(std::shared_ptr<const OverlayTooltipViewState> state, QWidget* parent = nullptr);

    static QFont textFont();
    static double textWidth(const std::string& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const OverlayTooltipViewState> state_;
};

}  // namespace corvane
