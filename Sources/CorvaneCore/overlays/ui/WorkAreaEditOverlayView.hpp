#pragma once

// One selectable WorkArea tile of the resize mode's edit guide: a tinted,
// outlined tile with a badge holding the WorkArea's number and a title.
// A press (the first click too, even into an inactive window) or the
// accessibility press selects it. The owner sets the fields and asks for a
// repaint; the view keeps no model. Main thread only.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class AccessibilityDisplayPreferences;

class WorkAreaEditOverlayView : public QWidget {
public:
    // The tile is opaque while the system asks to reduce transparency, read
    // at every paint; without preferences it stays translucent.
    explicit WorkAreaEditOverlayView(std::shared_ptr<const AccessibilityDisplayPreferences> displayPreferences = nullptr, QWidget* parent = nullptr);

    // The user-facing number; the id is shown without one.
    std::optional<std::int64_t> displayNumber;
    std::int64_t workAreaID = 1;
    bool selected = false;
    std::function<void()> onSelect;

    // The accessibility button's press: selects, and is always handled.
    bool accessibilityPerformPress();

protected:
    bool reducesTransparency() const;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const AccessibilityDisplayPreferences> displayPreferences_;
};

}  // namespace corvane
