#pragma once

// The palette panel's background: a rounded translucent fill tinted for
// the dark or light appearance, which stands in for the platform's blurred
// material. It is the one place the panel reads the appearance from: it
// re-reads it whenever Qt reports a palette or theme change, and tells the
// content through the change handler, so that the ink drawn on the material
// always matches it. It cuts the window to its rounded shape whenever its
// size really changes. Main thread only.

#include <QSize>
#include <QWidget>
#include <functional>

#include "CorvaneCore/palette/CommandPaletteDrawing.hpp"

namespace corvane {

class CommandPaletteMaterialView final : public QWidget {
public:
    // Without a reader the appearance is the simulated platform's (dark).
    explicit CommandPaletteMaterialView(std::function<CommandPaletteAppearance()> readAppearance, QWidget* parent = nullptr);

    void updateTint();
    const OverlayColor& tint() const { return tint_; }
    // The colour of what is drawn on the material as it is now.
    CommandPaletteInk ink() const { return commandPaletteInk(appearance_); }
    // Called after a re-read changed the appearance.
    void setAppearanceChangeHandler(std::function<void()> handler) { appearanceChanged_ = std::move(handler); }
    // The size the current rounded cut was made for; empty at first.
    QSize maskedSize() const { return maskedSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::function<CommandPaletteAppearance()> readAppearance_;
    std::function<void()> appearanceChanged_;
    CommandPaletteAppearance appearance_;
    OverlayColor tint_;
    QSize maskedSize_;
};

}  // namespace corvane
