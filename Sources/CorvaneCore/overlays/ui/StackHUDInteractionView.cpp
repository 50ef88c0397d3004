/*
 * Passes Qt's mouse and drag events to one shared interaction model and paints what the model and
 * the stack bar report. Positions are first turned from widget points, with y growing downwards,
 * into global pixels, with y growing upwards. Presses, moves and releases go straight to the
 * model; when a dragged move returns a token, a drag session runs to its end inside that handler
 * and its result is reported back. While a drag is under way, the panel and the drop targets ask
 * the model about it, and the answer accepts or ignores the Qt event.
 */
#include "CorvaneCore/overlays/ui/StackHUDInteractionView.hpp"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <optional>

#include "CorvaneCore/overlays/OverlayGeometry.hpp"
#include "CorvaneCore/overlays/ui/OverlayPixels.hpp"
#include "CorvaneCore/overlays/ui/QtDragImageShape.hpp"
#include "CorvaneCore/overlays/ui/StackHUDPainter.hpp"

namespace corvane {

namespace {

// startQDrag answers with this instead of Qt::MoveAction, whose own value is 2, so a replacement
// for beginDragSession has to use this number too.
constexpr int kStackHUDMoveOperation = 16;

}  // namespace

// A 72 by 72 icon becomes 48 by 48, the size that the hot spot of (24, 24) in startQDrag counts
// on.
QPixmap stackHUDDragImage(const StackHUDItem& item) {
    return QPixmap::fromImage(stackHUDIcon(item).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The format is tested first because QMimeData::data() gives empty bytes for a missing format; a
// token that is present but empty thus still differs from no token.
std::optional<std::string> stackHUDDragToken(const QMimeData* data) {
    if (!data || !data->hasFormat(kStackHUDPasteboardType)) return std::nullopt;
    return data->data(kStackHUDPasteboardType).toStdString();
}

StackHUDInteractionView::StackHUDInteractionView(std::shared_ptr<StackHUDInteraction> interaction, Rect frame,
                                                 std::shared_ptr<const StackBarHosting> stackBar, QWidget* parent)
    : QWidget(parent), interaction_(std::move(interaction)), frame_(frame), stackBar_(std::move(stackBar)) {
    setAcceptDrops(true);
    // Without tracking, Qt sends moves only while a button is held, and mouseMoved would get no
    // hover positions.
    setMouseTracking(true);
    resize(static_cast<int>(frame.width()), static_cast<int>(frame.height()));
    beginDragSession = [this](const std::string& token) { return startQDrag(token); };
    dragSourceOf = [](const QDropEvent& event) -> const QObject* { return event.source(); };
}

// Changes only the origin that toGlobal and toView work from; unlike the constructor, it neither
// resizes the widget nor asks for a repaint.
void StackHUDInteractionView::setFrame(Rect frame) { frame_ = frame; }

// The view paints in the display's pixels, as the stack bar lays out.
QRectF StackHUDInteractionView::toView(const Rect& rect) const {
    // Needs a stack bar, so callers check for one first. With a frame whose minX is 100 and maxY
    // 800, a global rectangle from (120, 740) to (160, 780) lands at (20, 20), 40 by 40.
    const Rect global = overlay_geometry::global(rect, stackBar_->screenFrame());
    return QRectF(global.minX() - frame_.minX(), frame_.maxY() - global.maxY(), global.width(), global.height());
}

QRegion StackHUDInteractionView::cutoutPixels() const {
    QRegion region;
    if (!stackBar_) return region;
    for (const Rect& cutout : stackBar_->cutoutFrames()) {
        // toView expects the bar's own coordinates, hence the step through local(). toAlignedRect
        // rounds outwards, so a pixel that is only partly covered counts as cut out.
        region += toView(overlay_geometry::local(cutout, stackBar_->screenFrame())).toAlignedRect();
    }
    return region;
}

// Both drawnRegion and paintEvent ask this, so the window's shape and its picture agree on whether
// there is a bar. A true answer also means stackBar_ is set.
bool StackHUDInteractionView::drawsBar() const {
    if (!drawsOpaque() || !stackBar_) return false;
    const auto& layout = stackBar_->layout();
    return layout.state && !layout.state->items.empty();
}

QRegion StackHUDInteractionView::drawnRegion() const {
    if (!drawsBar()) return {};
    const QRegion bar = stackHUDRegion(stackBar_->layout(), stackBar_->insertionMarker(), [this](const Rect& r) { return toView(r); });
    // The cutouts are subtracted while both regions are in display pixels; only the result is
    // converted to the widget's logical coordinates.
    return overlayLogicalRegion(bar - cutoutPixels(), *this);
}

void StackHUDInteractionView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (drawsBar()) {
        paintInOverlayPixels(painter, *this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintStackHUD(painter, stackBar_->layout(), stackBar_->insertionMarker(), [this](const Rect& r) { return toView(r); });
        // Clear mode erases what is already there whatever the brush, so the cutouts must come
        // after the bar.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        for (const QRect& cutout : cutoutPixels()) painter.fillRect(cutout, Qt::transparent);
        return;
    }
    // Opaque with no bar to draw: the faint fill below would show as black without compositing, so
    // nothing is painted.
    if (drawsOpaque()) return;
    // Nearly clear, yet never fully: the panel must still be hit by the
    // pointer, but not over a window that lies over the bar.
    painter.setClipRegion(QRegion(rect()) - overlayLogicalRegion(cutoutPixels(), *this));
    // An alpha of 0.01 is about 2.5 steps of 255, so it stays above zero in an 8-bit buffer.
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.01f));
}

// With a frame at (100, 200) that is 600 high, the pixel (20, 30) becomes (120, 770).
Point StackHUDInteractionView::toGlobal(QPointF local) const {
    const QPointF pixels = overlayPixelPoint(local, *this);
    return {frame_.minX() + pixels.x(), frame_.minY() + frame_.height() - pixels.y()};
}

// Blocks in exec() until the drag is dropped or cancelled, while events are still delivered. The
// QDrag takes ownership of the mime data, and Qt deletes the QDrag itself, so neither is deleted
// here.
int StackHUDInteractionView::startQDrag(const std::string& token) {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(kStackHUDPasteboardType, QByteArray::fromStdString(token));
    drag->setMimeData(data);
    // Declared outside the block below so that it lives until exec() returns.
    std::optional<QtDragImageShape> shape;
    if (const auto& context = interaction_->sessionContext()) {
        QPixmap image = stackHUDDragImage(context->item);
        // The view draws opaque where the display does not composite.
        if (drawsOpaque()) {
            // The pixmap and the shape are made from the same image, so their outlines match.
            const QImage hardEdged = qtHardEdgedImage(image.toImage());
            image = QPixmap::fromImage(hardEdged);
            shape.emplace(hardEdged);
        }
        // Centred on the pointer.
        drag->setPixmap(image);
        drag->setHotSpot(QPoint(24, 24));
    }
    return drag->exec(Qt::MoveAction) == Qt::MoveAction ? kStackHUDMoveOperation : 0;
}

void StackHUDInteractionView::mousePressEvent(QMouseEvent* event) { interaction_->mouseDown(toGlobal(event->position()), true); }

// The position is taken before the session runs, so dragSessionEnded receives the point where the
// drag began, not where it was dropped.
void StackHUDInteractionView::mouseMoveEvent(QMouseEvent* event) {
    const Point global = toGlobal(event->position());
    if (!(event->buttons() & Qt::LeftButton)) {
        interaction_->mouseMoved(global);
        return;
    }
    const auto token = interaction_->mouseDragged(global, true);
    if (!token || !beginDragSession) return;
    const int operation = beginDragSession(*token);
    interaction_->dragSessionEnded(operation, global, rect().contains(event->position().toPoint()));
}

// Qt keeps sending the mouse to the widget that was pressed, so a release can lie outside it; the
// last argument tells the model which it was.
void StackHUDInteractionView::mouseReleaseEvent(QMouseEvent* event) {
    interaction_->mouseUp(toGlobal(event->position()), true, rect().contains(event->position().toPoint()));
}

void StackHUDInteractionView::enterEvent(QEnterEvent* event) { interaction_->mouseEntered(toGlobal(event->position())); }

// A leave event carries no position, so the pointer's is read from the cursor.
void StackHUDInteractionView::leaveEvent(QEvent*) { interaction_->mouseExited(toGlobal(mapFromGlobal(QCursor::pos())), false); }

// Qt reports a null source for a drag from another program, which therefore never counts as this
// view's.
StackHUDInteraction::DragInfo StackHUDInteractionView::dragInfo(const QDropEvent& event) const {
    return {.sourceIsThisView = dragSourceOf(event) == this, .token = stackHUDDragToken(event.mimeData()), .location = toGlobal(event.position())};
}

// Enter and move make the same model call, and each move is answered anew, so acceptance can
// change during one drag.
void StackHUDInteractionView::dragEnterEvent(QDragEnterEvent* event) {
    if (interaction_->barDragUpdated(dragInfo(*event))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void StackHUDInteractionView::dragMoveEvent(QDragMoveEvent* event) {
    if (interaction_->barDragUpdated(dragInfo(*event))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void StackHUDInteractionView::dragLeaveEvent(QDragLeaveEvent*) { interaction_->barDragExited(); }

void StackHUDInteractionView::dropEvent(QDropEvent* event) {
    if (interaction_->barPerformDrop(dragInfo(*event))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

// The target is an index into the model's list, looked up again at each use. The drag source is
// only compared by address, never dereferenced.
StackHUDDropTargetView::StackHUDDropTargetView(std::shared_ptr<StackHUDInteraction> interaction, std::size_t target, const QObject* dragSource,
                                               QWidget* parent)
    : QWidget(parent), interaction_(std::move(interaction)), target_(target), dragSource_(dragSource) {
    setAcceptDrops(true);
    dragSourceOf = [](const QDropEvent& event) -> const QObject* { return event.source(); };
}

StackHUDInteraction::DragInfo StackHUDDropTargetView::dragInfo(const QDropEvent& event) const {
    // Drop targets are whole destination WorkAreas: their top-left corner is the frame's.
    const auto& targets = interaction_->dropTargets();
    // The list can be shorter than when this view was made; an index past its end falls back to an
    // empty frame.
    const Rect frame = target_ < targets.size() ? targets[target_].workArea.frame : Rect();
    return {.sourceIsThisView = dragSourceOf(event) == dragSource_,
            .token = stackHUDDragToken(event.mimeData()),
            .location = {frame.minX() + overlayPixelPoint(event.position(), *this).x(), frame.maxY() - overlayPixelPoint(event.position(), *this).y()}};
}

// The repaint picks up isTargeted, which the model may have changed in this call.
void StackHUDDropTargetView::dragEnterEvent(QDragEnterEvent* event) {
    const bool accepted = interaction_->targetDragEntered(target_, dragInfo(*event));
    accepted ? event->acceptProposedAction() : event->ignore();
    update();
}

void StackHUDDropTargetView::dragMoveEvent(QDragMoveEvent* event) {
    const bool accepted = interaction_->targetDragUpdated(target_, dragInfo(*event));
    accepted ? event->acceptProposedAction() : event->ignore();
    update();
}

void StackHUDDropTargetView::dragLeaveEvent(QDragLeaveEvent*) {
    interaction_->targetDragExited(target_);
    update();
}

void StackHUDDropTargetView::dropEvent(QDropEvent* event) {
    const auto info = dragInfo(*event);
    // Qt has no separate preparation step: the drop asks for it first.
    const bool accepted = interaction_->targetPrepareDrop(target_, info) && interaction_->targetPerformDrop(target_, info);
    accepted ? event->acceptProposedAction() : event->ignore();
}

void StackHUDDropTargetView::paintEvent(QPaintEvent*) {
    const auto& targets = interaction_->dropTargets();
    if (target_ >= targets.size()) return;
    const auto& target = targets[target_];
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    QColor fill = accent, stroke = accent;
    fill.setAlphaF(target.isTargeted ? 0.2f : 0.04f);
    stroke.setAlphaF(target.isTargeted ? 0.95f : 0.35f);
    painter.setBrush(fill);
    painter.setPen(QPen(stroke, target.isTargeted ? 3 : 1));
    // The inset of 2 leaves room for half of the widest pen, 1.5, inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 12, 12);
    QFont font;
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // The 48 covers the pill's padding of 12 on each side and a gap of 12 beyond it: a width of
    // 300 allows a label of 252 and a pill of 276. The lower bound keeps the limit positive in
    // very narrow views.
    const QString label = metrics.elidedText(QString::fromStdString(target.label), Qt::ElideRight, std::max(1.0, width() - 48.0));
    const double w = metrics.horizontalAdvance(label), h = metrics.height();
    const QRectF pill(width() / 2.0 - w / 2 - 12, height() / 2.0 - h / 2 - 8, w + 24, h + 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.75f));
    painter.drawRoundedRect(pill, 10, 10);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, label);
}

}  // namespace corvane
