/*
 * Paints the rectangles and labels held by a LayoutPreviewState and turns Qt's mouse, key and
 * resize events into calls on that state. The widget keeps nothing but the reference: bounds go in
 * from the constructor and each resize, the pointer and arrow keys go in as they happen, and
 * paintEvent reads back the drawing area, frames, selection and handle. Repaints that the state
 * wants come through its onNeedsDisplay callback, which is tied to this view's lifetime.
 */
#include "CorvaneCore/settings/ui/LayoutPreviewView.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "CorvaneCore/settings/LayoutPreviewState.hpp"
#include "CorvaneCore/settings/ui/WorkAreaPreviewLabel.hpp"
#include "CorvaneCore/shell/ui/TextTones.hpp"

namespace corvane {

namespace {

QRectF previewRect(const Rect& rect) { return QRectF(rect.minX(), rect.minY(), rect.width(), rect.height()); }

// Replaces the alpha, it does not multiply it. The colour is taken by value, so the caller's
// colour stays opaque for its other uses.
QColor previewAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

void drawPreviewCentredText(QPainter& painter, const QRectF& area, const QString& text, const QFont& font, const QColor& colour) {
    // The font is set before measuring because boundingRect uses the painter's current font.
    painter.setFont(font);
    painter.setPen(colour);
    // Centred on the area at its natural size, even when it is larger.
    const QRectF natural = painter.boundingRect(QRectF(0, 0, 10000, 10000), Qt::AlignHCenter | Qt::AlignTop, text);
    // Only the measured size is kept. A text 120 wide centred on an area from 0 to 100 runs from
    // -10 to 110, spilling equally on both sides.
    QRectF placed(0, 0, natural.width(), natural.height());
    placed.moveCenter(area.center());
    painter.drawText(placed, Qt::AlignHCenter | Qt::AlignVCenter, text);
}

}  // namespace

LayoutPreviewView::LayoutPreviewView(LayoutPreviewState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName("WorkArea preview");
    state_.onNeedsDisplay = [this] { update(); };
    // A hidden widget gets its resize event only around the time it is shown, so the state is
    // given a size here already.
    state_.setBounds(Rect(0, 0, width(), height()));
}

// The callback captures this view and the state lives longer, so it must not stay behind to call a
// destroyed widget.
LayoutPreviewView::~LayoutPreviewView() { state_.onNeedsDisplay = nullptr; }

void LayoutPreviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    state_.setBounds(Rect(0, 0, width(), height()));
}

void LayoutPreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette colours = palette();
    const QColor accent = colours.color(QPalette::Highlight);
    const QColor window = colours.color(QPalette::Window);
    const QColor secondary = secondaryTextColour(colours);

    // A pen 1 wide straddles its path, so the half-unit inset keeps the whole border inside the
    // widget: at the left edge it covers 0 to 1, not -0.5 to 0.5.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colours.color(QPalette::Mid), 1));
    painter.setBrush(colours.color(QPalette::Base));
    painter.drawRoundedRect(bounds, 8, 8);
    const QRectF area = previewRect(state_.drawingArea());
    painter.setPen(QPen(previewAlpha(colours.color(QPalette::WindowText), 0.1), 1));
    painter.setBrush(window);
    painter.drawRoundedRect(area, 6, 6);

    QFont messageFont = font();
    messageFont.setPointSize(13);
    messageFont.setWeight(QFont::Medium);
    // A message from the state takes the place of the WorkAreas: nothing after it is drawn.
    if (const auto text = state_.centredText()) {
        drawPreviewCentredText(painter, area, QString::fromStdString(*text), messageFont, secondary);
        return;
    }
    for (const WorkAreaDefinition& workArea : state_.workAreas()) {
        const QRectF frame = previewRect(state_.frameFor(workArea));
        // Two frames that share an edge are drawn with 6 units between them, 3 from each.
        const QRectF inset = frame.adjusted(3, 3, -3, -3);
        // A frame 8 wide leaves 2 and is skipped, one 9 wide leaves 3 and is drawn. The negated
        // form also skips a size that is not a number.
        if (!(inset.width() > 2) || !(inset.height() > 2)) continue;
        const bool selected = state_.selectedWorkAreaID() == workArea.id;
        const QColor fill = selected ? previewAlpha(accent, 0.18) : previewAlpha(secondary, 0.08);
        painter.setBrush(fill);
        painter.setPen(selected ? QPen(accent, 2) : QPen(previewAlpha(secondary, 0.55), 1));
        painter.drawRoundedRect(inset, 5, 5);
        QFont labelFont = font();
        labelFont.setPointSize(12);
        labelFont.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        // Measured with the font it is drawn in, since the selected label's heavier weight takes
        // more room.
        const QString label = fittedWorkAreaLabel(QString::fromStdString(state_.label(workArea)), QFontMetricsF(labelFont), inset.size() - QSizeF(4, 4));
        // The accent names the selected WorkArea, darkened or lightened
        // until it reads on the tint of that accent.
        const QColor labelColour = readableTextColour(selected ? accent : secondary, colourOver(fill, window), kDrawnTextContrast);
        drawPreviewCentredText(painter, inset, label, labelFont, labelColour);
        if (selected && state_.isEditable) {
            // Drawing the label left its colour in the pen, which would otherwise outline the
            // handle.
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawRoundedRect(previewRect(state_.handleRect(workArea)), 2, 2);
        }
    }
}

void LayoutPreviewView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    state_.mouseDown({event->position().x(), event->position().y()});
}

void LayoutPreviewView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) state_.mouseDragged({event->position().x(), event->position().y()});
}

void LayoutPreviewView::mouseReleaseEvent(QMouseEvent*) { state_.mouseUp(); }

// Code 0 stands for "not an arrow", so this relies on the arrow codes being non-zero. A key the
// state declines goes on to QWidget, which lets the parent have it.
void LayoutPreviewView::keyPressEvent(QKeyEvent* event) {
    std::uint32_t keyCode = 0;
    switch (event->key()) {
        case Qt::Key_Left: keyCode = LayoutPreviewState::kLeftArrow; break;
        case Qt::Key_Right: keyCode = LayoutPreviewState::kRightArrow; break;
        case Qt::Key_Down: keyCode = LayoutPreviewState::kDownArrow; break;
        case Qt::Key_Up: keyCode = LayoutPreviewState::kUpArrow; break;
        default: break;
    }
    if (keyCode && state_.keyDown(keyCode, event->modifiers() & Qt::ShiftModifier)) return;
    QWidget::keyPressEvent(event);
}

}  // namespace corvane
