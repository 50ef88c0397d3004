#pragma once

// The WorkArea preview: draws the state's rectangles in a framed area,
// highlights the selected one with its resize handle, and hands the mouse
// and the arrow keys to the state. Main thread.

#include <QWidget>

namespace corvane {

class LayoutPreviewState;

class LayoutPreviewView final : public QWidget {
public:
    // The state outlives the view (its owner keeps both).
    explicit LayoutPreviewView(LayoutPreviewState& state, QWidget* parent = nullptr);
    ~LayoutPreviewView() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    LayoutPreviewState& state_;
};

}  // namespace corvane
