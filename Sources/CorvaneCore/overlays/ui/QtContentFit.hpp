#pragma once

// Keeps a top-level window to the part of its view that the view paints.
// The view, as large as the overlay's frame, is a child of the window, and
// the window covers only the rectangle the view paints in (its running
// animations included), so the view's coordinates stay the frame's. A
// window's backing store holds pixels for all of the window (on X11 a
// shared-memory image), so a display-sized overlay that draws a light bar
// and a stack bar would keep a whole display's worth. Fitted before each
// repaint. Lives as a child of the window. Main thread only.

#include <QObject>
#include <QRect>

class QWidget;

namespace corvane {

class QtShapedView;

class QtContentFit final : public QObject {
public:
    // `view`, a child of `window`, is `shaped` as a widget.
    static QtContentFit* install(QWidget& window, QWidget& view, const QtShapedView& shaped);

    // The overlay's frame, in Qt's global coordinates: where the view lies.
    void setFrame(const QRect& frame);
    // Moves and sizes the window to what the view paints now.
    void fit();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QtContentFit(QWidget& window, QWidget& view, const QtShapedView& shaped);
    QRect wantedPart() const;

    QWidget& window_;
    QWidget& view_;
    const QtShapedView& shaped_;
    QRect frame_;
};

}  // namespace corvane
