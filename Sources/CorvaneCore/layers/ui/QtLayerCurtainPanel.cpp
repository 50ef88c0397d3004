/*
 * Wraps a LayerCurtainView in a top-level window and runs its life from showing to fading out. The
 * constructor settles flags, shape and geometry while the window is still hidden, and show() then
 * paints before it returns. At most one fade is tracked, in fade_; when it ends, the window is
 * closed first and the caller's completion is queued after. The factory keeps the queue and the
 * compositing state and shares them with each panel it makes.
 */
#include "CorvaneCore/layers/ui/QtLayerCurtainPanel.hpp"

#include <QPropertyAnimation>
#include <QScreen>
#include <cmath>

#include "CorvaneCore/layers/ui/LayerCurtainView.hpp"
#include "CorvaneCore/overlays/ui/QtOverlayDesktopHint.hpp"
#include "CorvaneCore/overlays/ui/QtWindowShaper.hpp"
#include "CorvaneCore/shell/ui/QtNativeWindow.hpp"
#include "CorvaneCore/shell/ui/QtPlatformPixels.hpp"
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

QtLayerCurtainPanel::QtLayerCurtainPanel(const LayerCurtainPanelContent& content, std::shared_ptr<DispatchQueue> mainQueue, double firstScreenMaxY,
                                         std::shared_ptr<QtCompositingState> compositing)
    : view_(std::make_unique<LayerCurtainView>(content.scene)), mainQueue_(std::move(mainQueue)) {
    view_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint |
                          Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint);
    view_->setAttribute(Qt::WA_ShowWithoutActivating);
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);
    view_->setAttribute(Qt::WA_TranslucentBackground, !content.isCurtain);
    view_->setFocusPolicy(Qt::NoFocus);
    // A cover keeps to the cards it paints; a curtain hides everything.
    QtWindowShaper::install(*view_, nullptr, content.isCurtain ? nullptr : std::move(compositing), true);
    view_->setGeometry(qtGeometryFromPlatform(content.frame, firstScreenMaxY));
}

// The fade's handler uses this panel. Stopping a fade midway does not emit finished, so its
// completion is dropped.
QtLayerCurtainPanel::~QtLayerCurtainPanel() {
    if (fade_) fade_->stop();
}

void QtLayerCurtainPanel::show() {
    // A switch queued before the display went may still ask for the curtain.
    if (qtDisplayConnectionIsLost()) return;
    // An earlier fade leaves the opacity lowered, and a panel shown again has to start opaque.
    view_->setWindowOpacity(1.0);
    setOverlayWindowOnAllDesktops(*view_, true);
    view_->show();
    // Drawn before returning: the model starts moving windows right after.
    view_->repaint();
}

// A new fade replaces a running one, whose completion then never runs. It starts from the current
// opacity, so a panel already down to 0.4 goes on from there without a flash.
void QtLayerCurtainPanel::fadeOut(double seconds, std::function<void()> completion) {
    if (fade_) fade_->stop();
    auto* fade = new QPropertyAnimation(view_.get(), "windowOpacity", view_.get());
    fade->setDuration(static_cast<int>(std::lround(seconds * 1000)));
    fade->setStartValue(view_->windowOpacity());
    fade->setEndValue(0.0);
    fade_ = fade;
    QObject::connect(fade, &QPropertyAnimation::finished, view_.get(), [this, fade, completion = std::move(completion)]() mutable {
        // Cleared only if it still points to this fade, so a newer one is not forgotten. The
        // object is in the middle of its own signal, hence deleteLater and not delete.
        if (fade_ == fade) fade_ = nullptr;
        fade->deleteLater();
        close();
        if (completion) mainQueue_->async(std::move(completion));
    });
    fade->start();
}

void QtLayerCurtainPanel::close() {
    view_->hide();
    view_->close();
}

bool QtLayerCurtainPanel::isVisible() const { return view_->isVisible(); }

// The panel joins every Desktop, so while it shows it is on the active one.
bool QtLayerCurtainPanel::isOnActiveSpace() const { return view_->isVisible(); }

// A hidden window can still have a screen in Qt, so visibility is tested too.
std::optional<std::string> QtLayerCurtainPanel::screenName() const {
    const QScreen* screen = view_->screen();
    if (!view_->isVisible() || !screen) return std::nullopt;
    return screen->name().toStdString();
}

std::int64_t QtLayerCurtainPanel::windowNumber() const { return static_cast<std::int64_t>(qtNativeWindowID(*view_)); }

LayerCurtainPanelFactory makeQtLayerCurtainPanelFactory(std::shared_ptr<DispatchQueue> mainQueue, std::function<double()> firstScreenMaxY,
                                                        std::shared_ptr<QtCompositingState> compositing) {
    return [mainQueue = std::move(mainQueue), firstScreenMaxY = std::move(firstScreenMaxY), compositing = std::move(compositing)](
               const LayerCurtainPanelContent& content) {
        // Asked anew for each panel, so a changed screen layout is taken into account. Without the
        // function, the top edge of the panel's own frame stands in.
        const double maxY = firstScreenMaxY ? firstScreenMaxY() : content.frame.maxY();
        return std::make_shared<QtLayerCurtainPanel>(content, mainQueue, maxY, compositing);
    };
}

}  // namespace corvane
