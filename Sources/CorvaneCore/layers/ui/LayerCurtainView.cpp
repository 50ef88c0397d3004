/*
 * Paints an unchanging scene whose motion depends only on the time since the view was built. The
 * timer merely asks for repaints; paintEvent reads the clock once and hands the same value to each
 * card, which keeps them in step. The background comes first, then each card with its icon and
 * title, then the pill on top. The timer stops itself once nothing moves, but a single skeleton
 * card keeps it running. Layout stays in y-up coordinates until the last step before drawing.
 */
#include "CorvaneCore/layers/ui/LayerCurtainView.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "CorvaneCore/commands/StackHUDItem.hpp"
#include "CorvaneCore/overlays/ui/OverlayPainting.hpp"
#include "CorvaneCore/overlays/ui/StackHUDPainter.hpp"

namespace corvane {

namespace {

namespace metric = layer_curtain_metric;
namespace color = layer_curtain_color;

// About 60 repaints a second. A late tick only skips ahead, because positions come from the clock
// and not from counting frames.
constexpr int kFrameIntervalMs = 16;
// The skeleton's three gradient stops start left of the card and end right
// of it, so the lighter band enters and leaves whole.
constexpr double kShimmerStart = -0.6;
constexpr double kShimmerEnd = 1.0;
constexpr double kShimmerBandWidth = 0.6;

QFont labelFont() {
    QFont font;
    font.setPointSizeF(metric::kLabelFontSize);
    font.setWeight(QFont::Medium);
    return font;
}

QFont pillFont() {
    QFont font;
    font.setPointSizeF(metric::kPillFontSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Expects 0 to 1 and starts fast: halfway through the time, 0.5, it has already reached 0.75.
double easeOut(double progress) { return 1 - (1 - progress) * (1 - progress); }

}  // namespace

LayerCurtainView::LayerCurtainView(LayerCurtainScene scene, QWidget* parent) : QWidget(parent), scene_(std::move(scene)) {
    clock_.start();
    frameTimer_.setInterval(kFrameIntervalMs);
    // The repaint is requested before the check, so the tick that finds the animation over still
    // paints the finished state.
    connect(&frameTimer_, &QTimer::timeout, this, [this] {
        update();
        if (!isAnimating(clock_.elapsed() / 1000.0)) frameTimer_.stop();
    });
    // Without cards only the background and the pill are left, and neither moves.
    if (!scene_.cards.empty()) frameTimer_.start();
}

// Draw-in cards finish after kDrawInSeconds; skeleton cards never do.
bool LayerCurtainView::isAnimating(double elapsed) const {
    return std::any_of(scene_.cards.begin(), scene_.cards.end(), [elapsed](const LayerCurtainSceneCard& card) {
        return card.style == LayerCoverStyle::skeleton || elapsed < metric::kDrawInSeconds;
    });
}

// The top edge in Qt is the distance from the view's top to maxY: in a view 900 high, a rectangle
// from 100 to 300 starts at 600.
QRectF LayerCurtainView::toView(const Rect& rect) const { return {rect.minX(), height() - rect.maxY(), rect.width(), rect.height()}; }

void LayerCurtainView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source replaces the pixels, alpha included, so a translucent background is not blended with
    // what was there. SourceOver has to be back before the cards, or their soft edges would
    // overwrite the background instead of blending.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), overlayQColor(scene_.background));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const double elapsed = clock_.elapsed() / 1000.0;
    for (const auto& card : scene_.cards) paintCard(painter, card, elapsed);
    paintPill(painter);
}

void LayerCurtainView::paintCard(QPainter& painter, const LayerCurtainSceneCard& card, double elapsed) const {
    const QRectF frame = toView(card.frame);
    if (card.style == LayerCoverStyle::drawIn) {
        paintDrawIn(painter, frame, elapsed);
    } else {
        paintSkeleton(painter, frame, elapsed);
    }
    paintIdentity(painter, card);
}

void LayerCurtainView::paintSkeleton(QPainter& painter, const QRectF& frame, double elapsed) const {
    const double progress = std::fmod(elapsed, metric::kShimmerSeconds) / metric::kShimmerSeconds;
    // In fractions of the card's width. At progress 0 the band covers -0.6 to 0, at 0.5 it covers
    // 0.2 to 0.8 with the brightest point mid-card, and at 1 it covers 1.0 to 1.6. Both ends lie
    // outside the card, so the jump back to the start is not seen.
    const double bandStart = kShimmerStart + (kShimmerEnd - kShimmerStart) * progress;
    const double left = frame.left() + bandStart * frame.width();
    QLinearGradient gradient(left, 0, left + kShimmerBandWidth * frame.width(), 0);
    gradient.setColorAt(0, overlayQColor(color::kCard));
    gradient.setColorAt(0.5, overlayQColor(color::kShine));
    gradient.setColorAt(1, overlayQColor(color::kCard));
    QPainterPath path;
    // A stroke is centred on its path, so the half-pixel inset keeps a border up to one pixel wide
    // within the card.
    path.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), metric::kCardCornerRadius, metric::kCardCornerRadius);
    painter.fillPath(path, gradient);
    painter.setPen(QPen(overlayQColor(color::kRim), metric::kSkeletonBorderWidth));
    painter.drawPath(path);
}

void LayerCurtainView::paintDrawIn(QPainter& painter, const QRectF& frame, double elapsed) const {
    QPainterPath body;
    body.addRoundedRect(frame, metric::kCardCornerRadius, metric::kCardCornerRadius);
    // Filled before the opacity is lowered, so the backdrop is at full strength from the first
    // frame and only the outline fades in.
    painter.fillPath(body, overlayQColor(color::kBackdrop));

    // The clamp holds a finished card at 1 while a skeleton in the same scene keeps the repaints
    // coming.
    const double progress = easeOut(std::clamp(elapsed / metric::kDrawInSeconds, 0.0, 1.0));
    const double scale = metric::kDrawInStartScale + (1 - metric::kDrawInStartScale) * progress;
    const QRectF inset = frame.adjusted(metric::kOutlineInset, metric::kOutlineInset, -metric::kOutlineInset, -metric::kOutlineInset);
    const QSizeF scaled = inset.size() * scale;
    // Shrinks about the centre: at a scale of 0.9, an inset 400 wide gives an outline 360 wide, 20
    // in from each side.
    const QRectF outline(inset.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    painter.save();
    painter.setOpacity(progress);
    QPainterPath path;
    path.addRoundedRect(outline, metric::kCardCornerRadius, metric::kCardCornerRadius);
    painter.fillPath(path, overlayQColor(scene_.accent.withAlpha(metric::kOutlineFillAlpha)));
    painter.setPen(QPen(overlayQColor(scene_.accent), metric::kOutlineBorderWidth));
    painter.drawPath(path);
    // Resets the opacity as well, which would otherwise dim the icon and title painted next.
    painter.restore();
}

// A card without a process id, or whose icon cannot be had, shows no title either.
void LayerCurtainView::paintIdentity(QPainter& painter, const LayerCurtainSceneCard& card) const {
    if (!card.pid) return;
    StackHUDItem application;
    application.pid = *card.pid;
    application.appName = card.appName;
    const QImage icon = stackHUDIcon(application);
    if (icon.isNull()) return;
    const QFontMetricsF metrics(labelFont());
    // The container is relative to the card, and icon and text are relative to the container, so
    // the offsets add up: card at 100, container at 40 and icon at 10 put the icon at 150.
    const auto layout = layerCurtainIdentityLayout(card.frame.size, !card.label.empty(), metrics.height());
    const Rect container(card.frame.minX() + layout.container.minX(), card.frame.minY() + layout.container.minY(), layout.container.width(),
                         layout.container.height());
    const Rect iconFrame(container.minX() + layout.icon.minX(), container.minY() + layout.icon.minY(), layout.icon.width(), layout.icon.height());
    painter.drawImage(toView(iconFrame), icon);
    if (!layout.text) return;
    const Rect textFrame(container.minX() + layout.text->minX(), container.minY() + layout.text->minY(), layout.text->width(),
                         layout.text->height());
    const QRectF textRect = toView(textFrame);
    painter.setFont(labelFont());
    painter.setPen(overlayQColor(OverlayColor::white(metric::kLabelAlpha)));
    const QString label = metrics.elidedText(QString::fromStdString(card.label), Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, label);
}

void LayerCurtainView::paintPill(QPainter& painter) const {
    if (scene_.layerName.empty()) return;
    const QString name = QString::fromStdString(scene_.layerName);
    const QFontMetricsF metrics(pillFont());
    const QRectF measured = metrics.boundingRect(name);
    // The height is the font's line height, not that of the measured letters, so names with and
    // without descenders get the same pill.
    const auto layout = layerCurtainPillLayout({static_cast<double>(width()), static_cast<double>(height())},
                                               Size{measured.width(), metrics.height()});
    const QRectF pill = toView(layout.pill);
    QPainterPath path;
    // A radius of half the height makes the ends semicircles.
    path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.fillPath(path, overlayQColor(OverlayColor::black(metric::kPillBackgroundAlpha)));
    // The text frame is y-up within the pill.
    const QRectF text(pill.left() + layout.text.minX(), pill.bottom() - layout.text.maxY(), layout.text.width(), layout.text.height());
    painter.setFont(pillFont());
    painter.setPen(overlayQColor(OverlayColor::white(metric::kPillTextAlpha)));
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, name);
}

}  // namespace corvane
