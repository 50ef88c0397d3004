#pragma once

// Paints the stack bar's layout: the expanded tray with its chips, overflow
// counts, separator and resize control, or the compact strip or light-bar
// stack. Icons are drawn from the shared icon cache; an application without
// an icon of its own gets a generic one.

#include <functional>

#include <QImage>
#include <QRectF>
#include <QRegion>

#include "CorvaneCore/overlays/StackHUDLayout.hpp"

class QPainter;

namespace corvane {

// Converts a model rectangle (origin bottom-left) into the painter's.
using StackHUDRectMapper = std::function<QRectF(const Rect&)>;

void paintStackHUD(QPainter& painter, const StackHUDLayout& layout, const std::optional<Rect>& insertionMarker, const StackHUDRectMapper& map);
// Every pixel paintStackHUD touches, its antialiased edges included.
QRegion stackHUDRegion(const StackHUDLayout& layout, const std::optional<Rect>& insertionMarker, const StackHUDRectMapper& map);

// The icon of a chip's application: by process when the platform knows one,
// else a generic icon.
QImage stackHUDIcon(const StackHUDItem& item);

}  // namespace corvane
