#pragma once

// The drawing at the top of the status menu: the Desktop's title, a status
// pill, the layout's title and a miniature of its WorkAreas, numbered, the
// selected one highlighted while the Desktop is managed.

#include <QWidget>

#include "CorvaneCore/menubar/StatusMenu.hpp"

namespace corvane {

class DesktopMenuSummaryView : public QWidget {
public:
    explicit DesktopMenuSummaryView(DesktopMenuSummary summary, QWidget* parent = nullptr);

    const DesktopMenuSummary& summary() const { return summary_; }
    // The label of an area: its number, with " ✓" on a highlighted area at least 44 points wide.
    static QString areaLabel(const DesktopMenuSummaryArea& area, bool highlighted, double width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DesktopMenuSummary summary_;
};

}  // namespace corvane
