#include "CorvaneCore/palette/ui/CommandPaletteSymbols.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <functional>
#include <map>

namespace corvane {

namespace {

// Each figure draws into a unit square (y downwards) scaled to the image;
// the pen and brush are the symbol's colour.
using PaletteSymbolFigure = std::function<void(QPainter&)>;

void paletteSymbolLines(QPainter& p, std::initializer_list<QPointF> points) { p.drawPolyline(QPolygonF(QList<QPointF>(points))); }

void paletteSymbolFilledPolygon(QPainter& p, std::initializer_list<QPointF> points) {
    const QColor color = p.pen().color();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF(QList<QPointF>(points)));
    p.restore();
}

void paletteSymbolFilledRect(QPainter& p, const QRectF& rect, double radius) {
    const QColor color = p.pen().color();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(rect, radius, radius);
    p.restore();
}

void paletteSymbolRect(QPainter& p, const QRectF& rect, double radius) { p.drawRoundedRect(rect, radius, radius); }

void paletteSymbolPlus(QPainter& p, QPointF centre, double half) {
    p.drawLine(QPointF(centre.x() - half, centre.y()), QPointF(centre.x() + half, centre.y()));
    p.drawLine(QPointF(centre.x(), centre.y() - half), QPointF(centre.x(), centre.y() + half));
}

void paletteSymbolCross(QPainter& p, QPointF centre, double half) {
    p.drawLine(QPointF(centre.x() - half, centre.y() - half), QPointF(centre.x() + half, centre.y() + half));
    p.drawLine(QPointF(centre.x() - half, centre.y() + half), QPointF(centre.x() + half, centre.y() - half));
}

void paletteSymbolCheck(QPainter& p, QPointF origin, double scale) {
    paletteSymbolLines(p, {origin + QPointF(0, 0.3) * scale, origin + QPointF(0.28, 0.58) * scale, origin + QPointF(0.72, 0) * scale});
}

void paletteSymbolStack(QPainter& p, bool dottedBack) {
    QPen pen = p.pen();
    QPen back = pen;
    if (dottedBack) back.setStyle(Qt::DotLine);
    p.setPen(back);
    paletteSymbolRect(p, QRectF(0.3, 0.1, 0.6, 0.5), 0.08);
    paletteSymbolRect(p, QRectF(0.2, 0.2, 0.6, 0.5), 0.08);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    paletteSymbolRect(p, QRectF(0.1, 0.3, 0.6, 0.5), 0.08);
}

void paletteSymbolGear(QPainter& p, bool filled) {
    const QPointF centre(0.5, 0.5);
    for (int tooth = 0; tooth < 8; ++tooth) {
        const double angle = tooth * M_PI / 4;
        p.drawLine(centre + QPointF(std::cos(angle), std::sin(angle)) * 0.3, centre + QPointF(std::cos(angle), std::sin(angle)) * 0.44);
    }
    if (filled) {
        const QColor color = p.pen().color();
        p.save();
        p.setBrush(color);
        p.drawEllipse(centre, 0.3, 0.3);
        p.setBrush(Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawEllipse(centre, 0.11, 0.11);
        p.restore();
    } else {
        p.drawEllipse(centre, 0.3, 0.3);
        p.drawEllipse(centre, 0.11, 0.11);
    }
}

void paletteSymbolRectangleBadge(QPainter& p, const std::function<void(QPainter&, QPointF)>& glyph) {
    paletteSymbolRect(p, QRectF(0.06, 0.2, 0.66, 0.52), 0.08);
    const QPointF badge(0.76, 0.72);
    const QColor color = p.pen().color();
    p.save();
    p.setBrush(color);
    p.drawEllipse(badge, 0.2, 0.2);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    glyph(p, badge);
    p.restore();
}

const std::map<std::string, PaletteSymbolFigure>& paletteSymbolFigures() {
    static const std::map<std::string, PaletteSymbolFigure> figures = {
        {"magnifyingglass",
         [](QPainter& p) {
             p.drawEllipse(QPointF(0.42, 0.42), 0.27, 0.27);
             p.drawLine(QPointF(0.62, 0.62), QPointF(0.88, 0.88));
         }},
        {"pause",
         [](QPainter& p) {
             paletteSymbolRect(p, QRectF(0.24, 0.16, 0.16, 0.68), 0.04);
             paletteSymbolRect(p, QRectF(0.6, 0.16, 0.16, 0.68), 0.04);
         }},
        {"pause.fill",
         [](QPainter& p) {
             paletteSymbolFilledRect(p, QRectF(0.22, 0.14, 0.2, 0.72), 0.05);
             paletteSymbolFilledRect(p, QRectF(0.58, 0.14, 0.2, 0.72), 0.05);
         }},
        {"play.fill", [](QPainter& p) { paletteSymbolFilledPolygon(p, {{0.26, 0.12}, {0.86, 0.5}, {0.26, 0.88}}); }},
        {"checkmark", [](QPainter& p) { paletteSymbolCheck(p, QPointF(0.14, 0.22), 1.0); }},
        {"checkmark.circle.fill",
         [](QPainter& p) {
             p.drawEllipse(QPointF(0.5, 0.5), 0.4, 0.4);
             paletteSymbolCheck(p, QPointF(0.3, 0.32), 0.56);
         }},
        {"minus", [](QPainter& p) { p.drawLine(QPointF(0.16, 0.5), QPointF(0.84, 0.5)); }},
        {"plus", [](QPainter& p) { paletteSymbolPlus(p, QPointF(0.5, 0.5), 0.34); }},
        {"chevron.down", [](QPainter& p) { paletteSymbolLines(p, {{0.2, 0.36}, {0.5, 0.66}, {0.8, 0.36}}); }},
        {"chevron.up", [](QPainter& p) { paletteSymbolLines(p, {{0.2, 0.64}, {0.5, 0.34}, {0.8, 0.64}}); }},
        {"rectangle.badge.minus",
         [](QPainter& p) { paletteSymbolRectangleBadge(p, [](QPainter& q, QPointF c) { q.drawLine(c - QPointF(0.1, 0), c + QPointF(0.1, 0)); }); }},
        {"rectangle.badge.plus", [](QPainter& p) { paletteSymbolRectangleBadge(p, [](QPainter& q, QPointF c) { paletteSymbolPlus(q, c, 0.1); }); }},
        {"rectangle.badge.xmark", [](QPainter& p) { paletteSymbolRectangleBadge(p, [](QPainter& q, QPointF c) { paletteSymbolCross(q, c, 0.08); }); }},
        {"rectangle.badge.checkmark",
         [](QPainter& p) { paletteSymbolRectangleBadge(p, [](QPainter& q, QPointF c) { paletteSymbolCheck(q, c - QPointF(0.1, 0.09), 0.26); }); }},
        {"xmark.app",
         [](QPainter& p) {
             paletteSymbolRect(p, QRectF(0.1, 0.1, 0.8, 0.8), 0.2);
             paletteSymbolCross(p, QPointF(0.5, 0.5), 0.16);
         }},
        {"square.stack.3d.up", [](QPainter& p) { paletteSymbolStack(p, false); }},
        {"square.stack.3d.up.badge.plus",
         [](QPainter& p) {
             paletteSymbolStack(p, false);
             paletteSymbolPlus(p, QPointF(0.84, 0.84), 0.12);
         }},
        {"square.stack.3d.forward.dottedline", [](QPainter& p) { paletteSymbolStack(p, true); }},
        {"pencil",
         [](QPainter& p) {
             paletteSymbolLines(p, {{0.2, 0.8}, {0.26, 0.62}, {0.7, 0.18}, {0.82, 0.3}, {0.38, 0.74}, {0.2, 0.8}});
             p.drawLine(QPointF(0.6, 0.28), QPointF(0.72, 0.4));
         }},
        {"trash",
         [](QPainter& p) {
             p.drawLine(QPointF(0.14, 0.24), QPointF(0.86, 0.24));
             paletteSymbolLines(p, {{0.38, 0.24}, {0.4, 0.12}, {0.6, 0.12}, {0.62, 0.24}});
             paletteSymbolLines(p, {{0.22, 0.24}, {0.28, 0.88}, {0.72, 0.88}, {0.78, 0.24}});
         }},
        {"square.and.arrow.down",
         [](QPainter& p) {
             paletteSymbolLines(p, {{0.34, 0.4}, {0.16, 0.4}, {0.16, 0.88}, {0.84, 0.88}, {0.84, 0.4}, {0.66, 0.4}});
             p.drawLine(QPointF(0.5, 0.08), QPointF(0.5, 0.64));
             paletteSymbolLines(p, {{0.34, 0.48}, {0.5, 0.64}, {0.66, 0.48}});
         }},
        {"square.and.pencil",
         [](QPainter& p) {
             paletteSymbolLines(p, {{0.5, 0.16}, {0.12, 0.16}, {0.12, 0.86}, {0.82, 0.86}, {0.82, 0.5}});
             paletteSymbolLines(p, {{0.4, 0.6}, {0.44, 0.46}, {0.78, 0.12}, {0.88, 0.22}, {0.54, 0.56}, {0.4, 0.6}});
         }},
        {"gearshape", [](QPainter& p) { paletteSymbolGear(p, false); }},
        {"gearshape.fill", [](QPainter& p) { paletteSymbolGear(p, true); }},
        {"macwindow",
         [](QPainter& p) {
             paletteSymbolRect(p, QRectF(0.08, 0.16, 0.84, 0.68), 0.1);
             p.drawLine(QPointF(0.08, 0.34), QPointF(0.92, 0.34));
         }},
        {"line.3.horizontal.decrease.circle",
         [](QPainter& p) {
             p.drawEllipse(QPointF(0.5, 0.5), 0.42, 0.42);
             p.drawLine(QPointF(0.28, 0.36), QPointF(0.72, 0.36));
             p.drawLine(QPointF(0.34, 0.5), QPointF(0.66, 0.5));
             p.drawLine(QPointF(0.42, 0.64), QPointF(0.58, 0.64));
         }},
        {"rectangle.3.group",
         [](QPainter& p) {
             paletteSymbolRect(p, QRectF(0.08, 0.12, 0.38, 0.34), 0.06);
             paletteSymbolRect(p, QRectF(0.54, 0.12, 0.38, 0.34), 0.06);
             paletteSymbolRect(p, QRectF(0.08, 0.54, 0.84, 0.34), 0.06);
         }},
        {"rectangle.split.3x1",
         [](QPainter& p) {
             paletteSymbolRect(p, QRectF(0.06, 0.2, 0.88, 0.6), 0.08);
             p.drawLine(QPointF(0.353, 0.2), QPointF(0.353, 0.8));
             p.drawLine(QPointF(0.647, 0.2), QPointF(0.647, 0.8));
         }},
        {"square.grid.2x2",
         [](QPainter& p) {
             paletteSymbolRect(p, QRectF(0.1, 0.1, 0.34, 0.34), 0.06);
             paletteSymbolRect(p, QRectF(0.56, 0.1, 0.34, 0.34), 0.06);
             paletteSymbolRect(p, QRectF(0.1, 0.56, 0.34, 0.34), 0.06);
             paletteSymbolRect(p, QRectF(0.56, 0.56, 0.34, 0.34), 0.06);
         }},
        {"pause.circle",
         [](QPainter& p) {
             p.drawEllipse(QPointF(0.5, 0.5), 0.42, 0.42);
             p.drawLine(QPointF(0.41, 0.34), QPointF(0.41, 0.66));
             p.drawLine(QPointF(0.59, 0.34), QPointF(0.59, 0.66));
         }},
        {"exclamationmark.triangle",
         [](QPainter& p) {
             paletteSymbolLines(p, {{0.5, 0.1}, {0.92, 0.86}, {0.08, 0.86}, {0.5, 0.1}});
             p.drawLine(QPointF(0.5, 0.36), QPointF(0.5, 0.6));
             p.drawPoint(QPointF(0.5, 0.74));
         }},
        {"keyboard",
         [](QPainter& p) {
             paletteSymbolRect(p, QRectF(0.06, 0.22, 0.88, 0.56), 0.08);
             for (const double x : {0.22, 0.38, 0.54, 0.7}) p.drawPoint(QPointF(x + 0.04, 0.4));
             p.drawLine(QPointF(0.3, 0.62), QPointF(0.7, 0.62));
         }},
    };
    return figures;
}

}  // namespace

bool hasCommandPaletteSymbol(const std::string& name) { return paletteSymbolFigures().contains(name); }

QImage commandPaletteSymbolImage(const std::string& name, double pointSize, const QColor& color, double devicePixelRatio) {
    const auto figure = paletteSymbolFigures().find(name);
    if (figure == paletteSymbolFigures().end() || pointSize <= 0) return {};
    const int pixels = static_cast<int>(std::ceil(pointSize * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pointSize, pointSize);
    // A semibold stroke: about 2 points at 22.
    QPen pen(color, 0.09);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    figure->second(painter);
    return image;
}

}  // namespace corvane
