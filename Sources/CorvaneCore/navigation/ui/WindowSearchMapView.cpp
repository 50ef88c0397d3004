/*
 * Passes the parent to QWidget and accepts a configuration without keeping it.
 */
#include "CorvaneCore/navigation/ui/WindowSearchMapView.hpp"

namespace corvane {

WindowSearchMapView::WindowSearchMapView(QWidget* parent) : QWidget(parent) {}

void WindowSearchMapView::configure(const CommandPaletteModel&, const OverlayColor&) {}

}  // namespace corvane
