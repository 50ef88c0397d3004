#pragma once

// A sample WorkArea with its light bar and stack bar, in the compact and the
// expanded form, drawn with the settings being edited. It ignores the mouse.

#include <QWidget>

#include "CorvaneCore/layout/AppearanceSettings.hpp"

namespace corvane {

class AppearancePreviewView : public QWidget {
public:
    explicit AppearancePreviewView(QWidget* parent = nullptr);

    void setAppearanceSettings(const AppearanceSettings& settings);
    const AppearanceSettings& appearanceSettings() const { return settings_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintPane(QPainter& painter, const QRectF& pane, bool compact) const;

    AppearanceSettings settings_ = AppearanceSettings::defaults();
};

}  // namespace corvane
