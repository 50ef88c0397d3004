#pragma once

// A layout's WorkAreas in miniature beside its choice on the Getting Started
// layout page: a rounded frame, each WorkArea a rounded box with its number
// in spatial reading order.

#include <QWidget>

#include "CorvaneCore/model/LayoutDefinition.hpp"

namespace corvane {

class OnboardingLayoutPreviewView : public QWidget {
public:
    static constexpr int kWidth = 180;
    static constexpr int kHeight = 92;

    explicit OnboardingLayoutPreviewView(LayoutDefinition definition, QWidget* parent = nullptr);

    const LayoutDefinition& definition() const { return definition_; }
    // Where a WorkArea of the definition is drawn in a view of `size`
    // (ratios measured from the top), inset by 2 points.
    static QRectF areaRect(const WorkAreaDefinition& area, QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LayoutDefinition definition_;
};

}  // namespace corvane
