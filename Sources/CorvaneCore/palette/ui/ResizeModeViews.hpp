#pragma once

// The drawn parts of resize mode's outline and edge handles: the accent
// outline around the edited WorkArea, the glass capsule behind a handle,
// and the handle itself with its key letter and arrow. Main thread only.

#include <QLabel>
#include <QWidget>
#include <functional>

#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/overlays/OverlayColor.hpp"

namespace corvane {

// A rounded accent rectangle on the bounds shrunk by the outline margin:
// the WorkArea's frame itself.
class ResizeModeOverlayView final : public QWidget {
public:
    explicit ResizeModeOverlayView(const OverlayColor& accentColor, QWidget* parent = nullptr);
    const OverlayColor& accentColor() const { return accentColor_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OverlayColor accentColor_;
};

// A dark translucent capsule with a white gradient, a highlight line just
// below its top edge and a faint outline.
class ResizeModeGlassView : public QWidget {
public:
    ResizeModeGlassView(double radius, double topAlpha, double bottomAlpha, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    double glassRadius_;
    double topAlpha_;
    double bottomAlpha_;
};

class ResizeModeEdgeHandleView final : public ResizeModeGlassView {
public:
    ResizeModeEdgeHandleView(WorkAreaFocusDirection direction, const OverlayColor& accentColor, QWidget* parent = nullptr);

    WorkAreaFocusDirection direction() const { return direction_; }
    bool isContracting() const { return isContracting_; }
    // The letter and arrow of the mode; the arrow fades over when animated
    // and the system does not reduce motion.
    void setContracting(bool contracting, bool animated);
    QLabel& keyLabel() { return *keyLabel_; }
    QLabel& arrowLabel() { return *arrowLabel_; }
    std::function<bool()> reducesMotion;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateArrow(bool animated);

    WorkAreaFocusDirection direction_;
    bool isContracting_ = false;
    QLabel* keyLabel_;
    QLabel* arrowLabel_;
};

}  // namespace corvane
