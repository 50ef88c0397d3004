#pragma once

// The window search's miniature map of the Desktop's WorkAreas, shown in
// the palette's context pane at the windows level. For now it only takes
// its configuration and draws nothing. Main thread only.

#include <QWidget>

#include "CorvaneCore/overlays/OverlayColor.hpp"

namespace corvane {

class CommandPaletteModel;

class WindowSearchMapView final : public QWidget {
public:
    explicit WindowSearchMapView(QWidget* parent = nullptr);

    void configure(const CommandPaletteModel& model, const OverlayColor& accentColor);
};

}  // namespace corvane
