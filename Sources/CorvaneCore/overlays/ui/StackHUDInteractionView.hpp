#pragma once

// The interaction panel's content over the stack bar: mouse and drag
// events become calls of the interaction model, in global coordinates
// (origin bottom-left of the display's frame). A drag out of the bar
// starts a drag session carrying the session's token under the private
// type; the session itself is started through `beginDragSession`, a QDrag
// unless a test replaces it. Drop targets are separate views, one per
// destination, made by the window host from the model's list.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "CorvaneCore/overlays/StackBarHosting.hpp"
#include "CorvaneCore/overlays/StackHUDInteraction.hpp"
#include "CorvaneCore/overlays/ui/QtShapedView.hpp"

class QMimeData;
class QPixmap;

namespace corvane {

// The image a dragged chip shows under the pointer: its application's icon, 48 points square.
QPixmap stackHUDDragImage(const StackHUDItem& item);

// The token a drag carries, if it carries one of ours.
std::optional<std::string> stackHUDDragToken(const QMimeData* data);

// Over the stack bar, which the overlay below it draws. Without
// compositing a window cannot be clear and still take the pointer: the
// panel then draws the bar itself, over the overlay's picture of it, and
// its window is shaped to the bar, so that the bar takes the pointer and
// the rest of the panel lets it through.
class StackHUDInteractionView : public QWidget, public QtShapedView {
public:
    // `frame` is the view's frame in global coordinates; `stackBar` the bar
    // it lies over (none: it never draws).
    StackHUDInteractionView(std::shared_ptr<StackHUDInteraction> interaction, Rect frame,
                            std::shared_ptr<const StackBarHosting> stackBar = nullptr, QWidget* parent = nullptr);

    // Starts the drag session; answers its operation (16 moved, 0 not).
    std::function<int(const std::string& token)> beginDragSession;
    // Who started the drag an event carries (see the drop target's).
    std::function<const QObject*(const QDropEvent&)> dragSourceOf;
    StackHUDInteraction& interaction() { return *interaction_; }
    Point toGlobal(QPointF local) const;
    // The panel moved or was resized: the view follows its frame.
    void setFrame(Rect frame);
    QRegion drawnRegion() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int startQDrag(const std::string& token);
    StackHUDInteraction::DragInfo dragInfo(const QDropEvent& event) const;
    // A rectangle of the bar's layout (its screen's coordinates) in the view's.
    QRectF toView(const Rect& rect) const;
    // The windows over the bar (dialogs, this program's panels), in the
    // view's pixels: neither the bar nor the near-clear fill is drawn there.
    QRegion cutoutPixels() const;
    bool drawsBar() const;

    std::shared_ptr<StackHUDInteraction> interaction_;
    Rect frame_;
    std::shared_ptr<const StackBarHosting> stackBar_;
};

// One destination of a drag session: highlights while an acceptable drag
// is over it and sends the move when dropped on.
class StackHUDDropTargetView : public QWidget {
public:
    StackHUDDropTargetView(std::shared_ptr<StackHUDInteraction> interaction, std::size_t target, const QObject* dragSource, QWidget* parent = nullptr);

    // Who started the drag an event carries: Qt's running drag by default;
    // tests that synthesise events name the source here.
    std::function<const QObject*(const QDropEvent&)> dragSourceOf;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    StackHUDInteraction::DragInfo dragInfo(const QDropEvent& event) const;

    std::shared_ptr<StackHUDInteraction> interaction_;
    std::size_t target_;
    const QObject* dragSource_;
};

}  // namespace corvane
