#pragma once

// One palette row as the list shows it: icon, title and second line, and
// the accessory at its right (a shortcut badge, "›" or the layout's name),
// laid out from the row's content; selected rows get the accent fill. A
// press anywhere on the row, enabled or not, calls its handler once.
// Main thread only.

#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "CorvaneCore/overlays/OverlayColor.hpp"
#include "CorvaneCore/palette/CommandPaletteDrawing.hpp"
#include "CorvaneCore/palette/CommandPaletteRowContent.hpp"

namespace corvane {

// A one-line plain-text label that cuts its text at the tail when narrow.
class CommandPaletteElidedLabel final : public QLabel {
public:
    explicit CommandPaletteElidedLabel(const QString& text, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A short text in a rounded capsule.
class CommandPaletteShortcutBadge final : public QWidget {
public:
    CommandPaletteShortcutBadge(const std::string& text, const CommandPaletteInk& ink, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CommandPaletteInk ink_;
    QLabel* label_;
};

class CommandPaletteRowView final : public QWidget {
public:
    CommandPaletteRowView(const CommandPaletteDescriptor& descriptor, const std::optional<LayoutDefinition>& layoutDefinition, const OverlayColor& accentColor,
                          const CommandPaletteInk& ink, bool isSelected, std::function<void()> handler, QWidget* parent = nullptr);

    const CommandPaletteRowContent& content() const { return content_; }
    bool isSelected() const { return selected_; }
    double opacity() const { return content_.alpha; }
    QWidget& icon() const { return *icon_; }
    QWidget& accessory() const { return *accessory_; }
    QString titleText() const;
    // Empty without a second line.
    QString subtitleText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* makeIcon();
    QWidget* makeAccessory();

    CommandPaletteRowContent content_;
    OverlayColor accent_;
    CommandPaletteInk ink_;
    bool selected_;
    std::function<void()> handler_;
    QWidget* icon_ = nullptr;
    QWidget* accessory_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
};

}  // namespace corvane
