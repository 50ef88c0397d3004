#pragma once

// A draggable divider between WorkAreas in the resize mode: an accent line
// with a white grip, the resize cursor over it, and while dragged the
// screen point (origin bottom-left) its centre line is to move to, so the
// divider never jumps under the pointer. Main thread only.

#include <QWidget>
#include <functional>

#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class WorkAreaResizeDividerView : public QWidget {
public:
    // `firstScreenMaxY` turns Qt's global points into screen coordinates.
    explicit WorkAreaResizeDividerView(std::function<double()> firstScreenMaxY, QWidget* parent = nullptr);

    // True between WorkAreas side by side: dragged horizontally.
    bool isVertical() const { return vertical_; }
    void setVertical(bool vertical);
    std::function<void(Point)> onDrag;
    // The pointer's distance from the centre line at the press.
    double offset() const { return offset_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<double()> firstScreenMaxY_;
    bool vertical_ = false;
    double offset_ = 0;
};

}  // namespace corvane
