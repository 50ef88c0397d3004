#pragma once

// The per-display overlay: paints what its model says (light bar, empty
// WorkAreas, stack bar) and leaves the excluded windows' frames clear. The
// models work in the window system's coordinates (origin bottom-left); this
// view flips them once, here. It runs the animations the models ask for:
// the light bar's moves and fades, the stack bar's fades and its tray
// sliding out of its edge and back. A change that interrupts an animation
// starts from what is drawn and ends in the new state. Drawn opaque (no
// compositing), the empty WorkAreas get a solid fill and the light bar a
// solid colour. Main thread only.

#include <QImage>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/overlays/PlaceholderOverlayModel.hpp"
#include "CorvaneCore/overlays/ui/QtShapedView.hpp"

namespace corvane {

class PlaceholderOverlayView : public QWidget, public QtShapedView {
public:
    explicit PlaceholderOverlayView(std::shared_ptr<PlaceholderOverlayModel> model, QWidget* parent = nullptr);
    ~PlaceholderOverlayView() override;

    PlaceholderOverlayModel& model() { return *model_; }
    // Runs the model's presentation pass and repaints.
    void updatePresentation(bool animated, bool revealsStackBar);
    // A model rectangle (origin bottom-left, view-local, in the display's
    // pixels) where the view paints it (y down, in the same pixels).
    QRectF toView(const Rect& rect) const;
    // A position in the view (Qt's logical pixels) in the model's terms.
    Point toModel(QPointF point) const;

    // What is drawn now, mid-animation values included.
    struct PresentedLightBar {
        Rect frame;
        double opacity = 0;
        friend bool operator==(const PresentedLightBar&, const PresentedLightBar&) = default;
    };
    PresentedLightBar presentedLightBar() const;
    double stackBarOpacity() const { return stackBarOpacity_; }
    // The tray sliding now, if one is.
    std::optional<StackHUDTraySlide::Kind> slidingTray() const;

    // The empty WorkAreas, the light bar and the stack bar, without the cut-outs.
    QRegion drawnRegion() const override;
    // The light bar's whole move and the tray's whole slide while they run.
    QRect paintedExtent() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followModel();
    void followLightBar();
    void fadeStackBar(double alpha, double duration, std::function<void()> completion);
    void slideTray(const StackHUDTraySlide& slide);
    void paintStackBar(QPainter& painter);
    void paintEmptyWorkAreas(QPainter& painter);
    QRegion stackBarRegion() const;
    // drawnRegion() in the display's pixels, as the view paints.
    QRegion drawnPixels() const;
    QImage pictureOfTray(const StackHUDLayout& layout, const QRectF& rect) const;

    std::shared_ptr<PlaceholderOverlayModel> model_;
    // The light bar moves from `lightBarFrom_` to `lightBarTo_` along the
    // animation's eased progress; at rest it shows `lightBarTo_`.
    QVariantAnimation lightBarAnimation_;
    PresentedLightBar lightBarFrom_;
    PresentedLightBar lightBarTo_;
    QVariantAnimation stackBarFade_;
    double stackBarOpacity_ = 1.0;
    std::function<void()> fadeCompletion_;
    QVariantAnimation trayAnimation_;
    std::optional<StackHUDTraySlide> traySlide_;
    QImage trayPicture_;
};

}  // namespace corvane
