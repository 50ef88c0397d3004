#pragma once

// A view that can show on a display without compositing, where the clear
// pixels of a translucent window would show as black over what lies
// beneath. Told to draw opaque, it draws only inside drawnRegion(), and the
// parts meant to be seen through as outlines or solid fills, as each view
// decides; its window is then shaped to that region. Main thread only.

#include <QPainterPath>
#include <QPolygon>
#include <QRect>
#include <QRectF>
#include <QRegion>

namespace corvane {

class QtShapedView {
public:
    virtual ~QtShapedView() = default;

    bool drawsOpaque() const { return drawsOpaque_; }
    void setDrawsOpaque(bool opaque) { drawsOpaque_ = opaque; }

    // Where the view draws now, in its own coordinates, as it draws when opaque.
    virtual QRegion drawnRegion() const = 0;
    // Where it draws, composited or not, until what it draws next changes:
    // the rest of the view's animations included.
    virtual QRect paintedExtent() const { return drawnRegion().boundingRect(); }

private:
    bool drawsOpaque_ = false;
};

// Every pixel a rounded rectangle touches, its antialiased edge included.
inline QRegion roundedRectRegion(const QRectF& rect, double radius) {
    if (rect.isEmpty()) return {};
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    return QRegion(path.toFillPolygon().toPolygon());
}

}  // namespace corvane
