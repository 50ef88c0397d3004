/*
 * Paints the model's empty work areas, light bar and stack bar into a translucent widget and
 * animates the changes between their states. The model reaches the view through callbacks set in
 * the constructor; these start or replace one of three Qt animations, whose ticks only request a
 * repaint. Painting and the region queries then derive the current picture from the same animation
 * state, so a change to how something moves has to be made in both. Geometry is worked out in
 * display pixels with y pointing down, after toView has flipped the model's upward y.
 */
#include "CorvaneCore/overlays/ui/PlaceholderOverlayView.hpp"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "CorvaneCore/overlays/WorkAreaOverlayDrawing.hpp"
#include "CorvaneCore/overlays/ui/OverlayEasingCurve.hpp"
#include "CorvaneCore/overlays/ui/OverlayPainting.hpp"
#include "CorvaneCore/overlays/ui/OverlayPixels.hpp"
#include "CorvaneCore/overlays/ui/StackHUDPainter.hpp"

namespace corvane {

namespace {

// Only the centre of centredOn is used, so a long text can make the pill wider than that
// rectangle. Text measuring 40 by 15 gives a pill of 60 by 27, whose radius of 13.5 makes the ends
// half circles.
void paintPill(QPainter& painter, const QRectF& centredOn, const QString& text, const QFont& font, const OverlayColor& fill, const OverlayColor& textColor,
               QRectF* pillOut) {
    const QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(text), h = metrics.height();
    const QRectF pill(centredOn.center().x() - w / 2 - 10, centredOn.center().y() - h / 2 - 6, w + 20, h + 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(overlayQColor(fill));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setFont(font);
    painter.setPen(overlayQColor(textColor));
    painter.drawText(pill, Qt::AlignCenter, text);
    if (pillOut) *pillOut = pill;
}

double interpolate(double from, double to, double progress) { return from + (to - from) * progress; }

// Position and size are blended separately, so a rectangle can move and resize at once. At
// progress 0.25 an edge going from 10 to 30 is at 15.
Rect interpolate(const Rect& from, const Rect& to, double progress) {
    return Rect(interpolate(from.minX(), to.minX(), progress), interpolate(from.minY(), to.minY(), progress),
                interpolate(from.width(), to.width(), progress), interpolate(from.height(), to.height(), progress));
}

// The animation runs its value from 0 to 1 along the easing.
void startProgress(QVariantAnimation& animation, const OverlayAnimation& timing) {
    // Qt ignores start() on an animation that is already running, so without this stop a replaced
    // animation would not begin again from 0.
    animation.stop();
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(overlayAnimationMilliseconds(timing.duration));
    animation.setEasingCurve(overlayEasingCurve(timing.easing));
    animation.start();
}

// Qt has already applied the easing curve to currentValue, so callers blend linearly with this
// number and must not ease it again.
double easedProgress(const QVariantAnimation& animation) { return animation.currentValue().toDouble(); }

bool isRunning(const QAbstractAnimation& animation) { return animation.state() == QAbstractAnimation::Running; }

}  // namespace

PlaceholderOverlayView::PlaceholderOverlayView(std::shared_ptr<PlaceholderOverlayModel> model, QWidget* parent) : QWidget(parent), model_(std::move(model)) {
    setAttribute(Qt::WA_TranslucentBackground);
    model_->accentColor = overlayAccentColor(*this);
    // Children by name, so the animations can be found and stepped from outside.
    lightBarAnimation_.setObjectName(QStringLiteral("lightBar"));
    stackBarFade_.setObjectName(QStringLiteral("stackBarFade"));
    trayAnimation_.setObjectName(QStringLiteral("traySlide"));
    // As members, the animations are destroyed before the QWidget base deletes its remaining
    // children, and each leaves its parent's list on the way, so having a parent here causes no
    // double delete.
    for (QVariantAnimation* animation : {&lightBarAnimation_, &stackBarFade_, &trayAnimation_}) {
        animation->setParent(this);
        connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    // This runs after the update() connected above, which is fine because update() only schedules
    // a paint; the new opacity is stored by the time the paint happens.
    connect(&stackBarFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { stackBarOpacity_ = value.toDouble(); });
    connect(&stackBarFade_, &QAbstractAnimation::finished, this, [this] {
        // The member is emptied before the call, so a completion that starts another fade can
        // store its own completion without this handler wiping it.
        if (auto completion = std::exchange(fadeCompletion_, nullptr)) completion();
    });
    // Reached only when a slide runs to its end, since stopping one midway does not emit finished.
    // From here on the stack bar is painted in place and the closing picture's memory is released.
    connect(&trayAnimation_, &QAbstractAnimation::finished, this, [this] {
        traySlide_.reset();
        trayPicture_ = QImage();
        update();
    });
    // These three callbacks capture a bare this, so the destructor has to clear each of them; a
    // callback added here needs its counterpart there.
    model_->onChange = [this] { followModel(); };
    model_->stackBar()->setFader([this](double alpha, double duration, std::function<void()> completion) { fadeStackBar(alpha, duration, std::move(completion)); });
    model_->stackBar()->setTraySlider([this](const StackHUDTraySlide& slide) { slideTray(slide); });
}

PlaceholderOverlayView::~PlaceholderOverlayView() {
    // The model may outlive this view; its changes then reach no one.
    model_->onChange = nullptr;
    model_->stackBar()->setFader(nullptr);
    model_->stackBar()->setTraySlider(nullptr);
}

void PlaceholderOverlayView::updatePresentation(bool animated, bool revealsStackBar) {
    // Set before the model updates, so that its update already sees the ratio of the display the
    // view is on now.
    model_->contentsScale = devicePixelRatioF();
    model_->updatePresentation(animated, revealsStackBar);
    update();
}

// The model's top edge, maxY, becomes the y of the Qt rectangle. In a view 1000 pixels high, a
// rectangle from y 100 to 150 starts at 850.
QRectF PlaceholderOverlayView::toView(const Rect& rect) const {
    return QRectF(rect.minX(), overlayPixelSize(*this).height() - rect.maxY(), rect.width(), rect.height());
}

// The inverse of toView for a point, with the logical coordinates scaled first. At ratio 2 in a
// view 500 logical pixels high, (10, 20) becomes (20, 40) and then (20, 960).
Point PlaceholderOverlayView::toModel(QPointF point) const {
    const QPointF pixels = overlayPixelPoint(point, *this);
    return {pixels.x(), overlayPixelSize(*this).height() - pixels.y()};
}

void PlaceholderOverlayView::followModel() {
    followLightBar();
    update();
}

void PlaceholderOverlayView::followLightBar() {
    const auto& bar = model_->lightBar();
    const PresentedLightBar target{bar.frame, bar.visible ? 1.0 : 0.0};
    // Model changes that leave the bar alone end here, so a move already under way continues
    // instead of restarting.
    if (target == lightBarTo_) return;
    // An interrupted move starts from where the bar is drawn now.
    const PresentedLightBar from = presentedLightBar();
    // The starting state has to be read before this stop, because presentedLightBar() returns the
    // target once the animation is not running. A bar going from x 0 to 100 and interrupted at
    // progress 0.6 sets out again from 60.
    lightBarAnimation_.stop();
    lightBarTo_ = target;
    const auto& animation = model_->lightBarAnimation();
    // Without an animation the bar jumps: lightBarTo_ already holds the target, and
    // presentedLightBar() returns it while nothing runs.
    if (!animation || from == target) return;
    lightBarFrom_ = from;
    startProgress(lightBarAnimation_, *animation);
}

PlaceholderOverlayView::PresentedLightBar PlaceholderOverlayView::presentedLightBar() const {
    if (!isRunning(lightBarAnimation_)) return lightBarTo_;
    const double progress = easedProgress(lightBarAnimation_);
    return {interpolate(lightBarFrom_.frame, lightBarTo_.frame, progress), interpolate(lightBarFrom_.opacity, lightBarTo_.opacity, progress)};
}

void PlaceholderOverlayView::fadeStackBar(double alpha, double duration, std::function<void()> completion) {
    // A newer fade replaces the running one, whose completion no longer matters.
    stackBarFade_.stop();
    // stop() midway does not emit finished, so the old completion has not run; dropping it here
    // keeps the new fade's end from calling it.
    fadeCompletion_ = nullptr;
    // With no time or no distance to cover, the opacity is set directly and the completion runs
    // before this function returns, so callers must be ready for it at once.
    if (duration <= 0 || std::abs(alpha - stackBarOpacity_) < 1e-9) {
        stackBarOpacity_ = alpha;
        update();
        completion();
        return;
    }
    fadeCompletion_ = std::move(completion);
    // Starting from the opacity shown now avoids a jump when a fade is interrupted. The duration
    // is not shortened: going from 0.4 to 0 takes as long as going from 1 to 0.
    stackBarFade_.setStartValue(stackBarOpacity_);
    stackBarFade_.setEndValue(alpha);
    stackBarFade_.setDuration(overlayAnimationMilliseconds(duration));
    stackBarFade_.setEasingCurve(overlayEasingCurve(StackBarHosting::kFadeEasing));
    stackBarFade_.start();
}

void PlaceholderOverlayView::slideTray(const StackHUDTraySlide& slide) {
    // Each slide replaces the last; the tray closing leaves a picture behind.
    trayAnimation_.stop();
    traySlide_ = slide;
    // Only a closing slide needs the picture, taken from the layout the slide carries and not from
    // the host's current one. Opening moves the live stack bar, so any earlier picture is dropped.
    trayPicture_ = slide.kind == StackHUDTraySlide::Kind::closing ? pictureOfTray(slide.layout, toView(slide.layout.interactionRect)) : QImage();
    startProgress(trayAnimation_, slide.animation);
    update();
}

std::optional<StackHUDTraySlide::Kind> PlaceholderOverlayView::slidingTray() const {
    if (!traySlide_ || !isRunning(trayAnimation_)) return std::nullopt;
    return traySlide_->kind;
}

// In display pixels, as the painter that draws it back paints.
QImage PlaceholderOverlayView::pictureOfTray(const StackHUDLayout& layout, const QRectF& rect) const {
    // Sizes are rounded up and kept to at least 1, because a QImage with a zero side is null and
    // cannot be painted on. A tray of 120.4 by 0 gives 121 by 1.
    QImage picture(std::max(1, static_cast<int>(std::ceil(rect.width()))), std::max(1, static_cast<int>(std::ceil(rect.height()))),
                   QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, which would show up around the tray.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The mapper yields positions in the whole view; this shift brings the tray's top left corner
    // to the picture's origin.
    painter.translate(-rect.topLeft());
    paintStackHUD(painter, layout, std::nullopt, [this](const Rect& r) { return toView(r); });
    return picture;
}

void PlaceholderOverlayView::paintStackBar(QPainter& painter) {
    const auto& host = *model_->stackBar();
    const auto mapper = [this](const Rect& r) { return toView(r); };
    const auto sliding = slidingTray();
    const double progress = sliding ? easedProgress(trayAnimation_) : 1.0;
    // Model offsets point up; Qt's y points down.
    const QPointF offset = traySlide_ ? QPointF(traySlide_->offset.x, -traySlide_->offset.y) : QPointF();

    painter.save();
    // Opening starts fully displaced and transparent and ends in place. With a Qt offset of 12
    // downwards, progress 0.25 leaves it 9 pixels low at a quarter of the bar's opacity.
    // setOpacity replaces the painter's value instead of multiplying it, hence the explicit
    // product with the fade.
    if (sliding == StackHUDTraySlide::Kind::opening) {
        painter.translate(offset * (1 - progress));
        painter.setOpacity(stackBarOpacity_ * progress);
    } else {
        painter.setOpacity(stackBarOpacity_);
    }
    paintStackHUD(painter, host.layout(), host.insertionMarker(), mapper);
    painter.restore();

    // Closing runs the other way, over the bar that is already painted in its new state: at
    // progress 0.25 and offset 12 the picture has moved 3 pixels and keeps three quarters of the
    // opacity.
    if (sliding == StackHUDTraySlide::Kind::closing && !trayPicture_.isNull()) {
        painter.save();
        painter.setOpacity(stackBarOpacity_ * (1 - progress));
        painter.drawImage(toView(traySlide_->layout.interactionRect).topLeft() + offset * progress, trayPicture_);
        painter.restore();
    }
}

// Repeats the offsets of paintStackBar, rounded to whole pixels, so the region follows what is
// painted. A fully faded bar contributes nothing.
QRegion PlaceholderOverlayView::stackBarRegion() const {
    if (stackBarOpacity_ <= 0) return {};
    QRegion region = stackHUDRegion(model_->stackBar()->layout(), model_->stackBar()->insertionMarker(), [this](const Rect& r) { return toView(r); });
    const auto sliding = slidingTray();
    if (!sliding || !traySlide_) return region;
    const double progress = easedProgress(trayAnimation_);
    const QPointF offset(traySlide_->offset.x, -traySlide_->offset.y);
    if (sliding == StackHUDTraySlide::Kind::opening) return region.translated((offset * (1 - progress)).toPoint());
    return region + QRegion(toView(traySlide_->layout.interactionRect).translated(offset * progress).toAlignedRect());
}

QRegion PlaceholderOverlayView::drawnRegion() const { return overlayLogicalRegion(drawnPixels(), *this); }

QRegion PlaceholderOverlayView::drawnPixels() const {
    QRegion region;
    for (const auto& empty : model_->emptyWorkAreas()) region += roundedRectRegion(toView(empty.frame), 12);
    if (const PresentedLightBar shown = presentedLightBar(); shown.opacity > 0) {
        const QRectF bar = toView(shown.frame);
        region += roundedRectRegion(bar, std::min(bar.width(), bar.height()) / 2);
    }
    region += stackBarRegion();
    // Subtracted last so that a cutout removes area from everything added above, as the clearing
    // at the end of paintEvent does. toAlignedRect rounds outwards: a cutout from x 10.2 to 20.4
    // removes 10 to 21.
    for (const Rect& cutout : model_->cutouts()) region -= QRegion(toView(cutout).toAlignedRect());
    return region;
}

QRect PlaceholderOverlayView::paintedExtent() const {
    QRect extent = drawnPixels().boundingRect();
    // The visible ends of a move count as well as the current frame. For a bar going from x 0-100
    // to 300-400 the box spans 0 to 400 even when it is drawn at 150-250. Radius 0 is enough, as
    // only the bounding box is used.
    if (isRunning(lightBarAnimation_)) {
        for (const PresentedLightBar& end : {lightBarFrom_, lightBarTo_}) {
            if (end.opacity > 0) extent |= roundedRectRegion(toView(end.frame), 0).boundingRect();
        }
    }
    if (traySlide_ && isRunning(trayAnimation_)) {
        // Each slide runs between its layout's place and that place moved by the offset.
        const QPoint offset = QPointF(traySlide_->offset.x, -traySlide_->offset.y).toPoint();
        // The slide's own resting place is joined in because the stack bar's region may be
        // displaced, or may no longer hold the closing tray.
        QRect tray = stackBarRegion().boundingRect() | toView(traySlide_->layout.interactionRect).toAlignedRect();
        extent |= tray | tray.translated(offset);
    }
    return overlayLogicalRect(extent, *this);
}

void PlaceholderOverlayView::paintEmptyWorkAreas(QPainter& painter) {
    // Font sizes are in pixels because the painter works in display pixels; the text therefore
    // does not grow with the display's ratio.
    QFont labelFont;
    labelFont.setPixelSize(12);
    labelFont.setWeight(QFont::DemiBold);
    QFont captionFont;
    captionFont.setPixelSize(11);
    captionFont.setWeight(QFont::Medium);
    for (const auto& empty : model_->emptyWorkAreas()) {
        const QRectF frame = toView(empty.frame);
        QLinearGradient fill(frame.bottomLeft(), frame.topLeft());
        // Without compositing nothing shows through: a solid dark fill.
        fill.setColorAt(0, drawsOpaque() ? QColor(0x1d, 0x1f, 0x23) : QColor::fromRgbF(1, 1, 1, 0.03f));
        fill.setColorAt(1, drawsOpaque() ? QColor(0x2b, 0x2e, 0x33) : QColor::fromRgbF(1, 1, 1, 0.09f));
        painter.setBrush(fill);
        painter.setPen(QPen(drawsOpaque() ? QColor(0x45, 0x48, 0x4e) : QColor::fromRgbF(1, 1, 1, 0.11f), 1));
        painter.drawRoundedRect(frame, 12, 12);
        // paintPill reports where the pill ended up, and the caption hangs 4 pixels below its
        // bottom edge.
        QRectF pill;
        paintPill(painter, frame, QString::fromStdString(empty.text), labelFont, empty.fill, empty.textColor, &pill);
        if (empty.caption) {
            painter.setFont(captionFont);
            painter.setPen(QColor::fromRgbF(1, 1, 1, 0.62f));
            const QFontMetricsF metrics(captionFont);
            const QString caption = QString::fromStdString(*empty.caption);
            const double w = std::ceil(metrics.horizontalAdvance(caption)), h = std::ceil(metrics.height());
            painter.drawText(QRectF(frame.center().x() - w / 2, pill.bottom() + 4, w, h), Qt::AlignCenter, caption);
        }
    }
}

void PlaceholderOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Has to precede all drawing, since toView returns display pixels. At ratio 2 the painter is
    // scaled by 0.5, which cancels Qt's own scaling.
    paintInOverlayPixels(painter, *this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintEmptyWorkAreas(painter);

    const auto& lightBar = model_->lightBar();
    // Frame and opacity are the animated ones, while colour and direction come straight from the
    // model and so change at once, even in the middle of a move.
    if (const PresentedLightBar shown = presentedLightBar(); shown.opacity > 0) {
        painter.save();
        painter.setOpacity(shown.opacity);
        const QRectF bar = toView(shown.frame);
        if (drawsOpaque()) {
            // Its clear ends would show black: one solid colour instead.
            OverlayColor solid = lightBar.color;
            solid.alpha = 1;
            painter.setPen(Qt::NoPen);
            painter.setBrush(overlayQColor(solid));
            painter.drawRoundedRect(bar, std::min(bar.width(), bar.height()) / 2, std::min(bar.width(), bar.height()) / 2);
        } else {
            paintOverlayLightBar(painter, bar, lightBar.vertical, lightBar.color);
        }
        painter.restore();
    }

    paintStackBar(painter);

    // The mask: nothing stays drawn over an excluded window. Clearing the
    // rectangles afterwards costs far less than clipping every fill to a
    // region with dozens of holes.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // Clear mode erases whatever the fill colour is. It also stays set on the painter, so anything
    // drawn after this point would erase instead of paint.
    for (const Rect& cutout : model_->cutouts()) painter.fillRect(toView(cutout), Qt::transparent);
}

}  // namespace corvane
