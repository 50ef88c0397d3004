#pragma once

// The X shapes of a top-level Qt window: the bounding shape (where the
// window shows at all) and the input shape (where it takes the pointer).
// Both do nothing off X11 (the offscreen platform of the tests).

#include <QRegion>
#include <optional>

class QWidget;

namespace corvane {

// Shows the window only inside `drawn` (window coordinates; empty: nowhere);
// nullopt shows all of it.
void setQtWindowBoundingShape(QWidget& window, const std::optional<QRegion>& drawn);
// An empty input shape: the pointer reaches whatever lies beneath the window.
void setQtWindowInputPassesThrough(QWidget& window);

}  // namespace corvane
