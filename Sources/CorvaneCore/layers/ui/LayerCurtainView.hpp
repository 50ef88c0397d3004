#pragma once

// Draws a layer curtain or a window cover from its scene: the background,
// one card per WorkArea (a skeleton with a lighter band sweeping across it,
// or an outline drawing itself in), the application's icon and the window's
// title inside each card, and the layer-name pill at the top. The scene is
// in y-up panel coordinates; painting flips it once.

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "CorvaneCore/layers/LayerCurtainDrawing.hpp"

namespace corvane {

class LayerCurtainView final : public QWidget {
public:
    explicit LayerCurtainView(LayerCurtainScene scene, QWidget* parent = nullptr);

    const LayerCurtainScene& scene() const { return scene_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF toView(const Rect& rect) const;
    void paintCard(QPainter& painter, const LayerCurtainSceneCard& card, double elapsed) const;
    void paintSkeleton(QPainter& painter, const QRectF& frame, double elapsed) const;
    void paintDrawIn(QPainter& painter, const QRectF& frame, double elapsed) const;
    void paintIdentity(QPainter& painter, const LayerCurtainSceneCard& card) const;
    void paintPill(QPainter& painter) const;
    bool isAnimating(double elapsed) const;

    LayerCurtainScene scene_;
    QElapsedTimer clock_;
    QTimer frameTimer_;
};

}  // namespace corvane
