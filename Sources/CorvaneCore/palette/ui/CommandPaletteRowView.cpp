#include "CorvaneCore/palette/ui/CommandPaletteRowView.hpp"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "CorvaneCore/overlays/ui/OverlayPainting.hpp"
#include "CorvaneCore/overlays/ui/StackHUDPainter.hpp"
#include "CorvaneCore/palette/CommandPaletteDrawing.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteDiagramView.hpp"
#include "CorvaneCore/palette/ui/CommandPalettePainting.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteSymbols.hpp"

namespace corvane {

namespace {

namespace rowIcon = command_palette_row_icon;
namespace rowAccessory = command_palette_row_accessory;

constexpr double kPaletteRowInset = 8;
constexpr double kPaletteRowTextGap = 12;

QLabel* paletteRowImageLabel(const QImage& image, QSize size) {
    auto* label = new QLabel;
    label->setFixedSize(size);
    label->setAlignment(Qt::AlignCenter);
    if (!image.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(image);
        const double ratio = pixmap.devicePixelRatio();
        // Scaled proportionally down to fit, never up.
        if (pixmap.width() / ratio > size.width() || pixmap.height() / ratio > size.height()) {
            pixmap = pixmap.scaled(size * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            pixmap.setDevicePixelRatio(ratio);
        }
        label->setPixmap(pixmap);
    }
    return label;
}

QLabel* paletteChevron(const QFont& font, const OverlayColor& color) {
    auto* label = new QLabel(QStringLiteral("\u203A"));
    styleCommandPaletteLabel(*label, font, color);
    return label;
}

// What stands before a row's "›": its trailing text or its key's badge.
QWidget* paletteChevronAfter(QWidget* first, QLabel* chevron) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(first);
    layout->addWidget(chevron);
    return box;
}

}  // namespace

CommandPaletteElidedLabel::CommandPaletteElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    // Gives way before anything else in its row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize CommandPaletteElidedLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void CommandPaletteElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
    painter.drawText(rect(), static_cast<int>(alignment() | Qt::TextSingleLine), shown);
}

CommandPaletteShortcutBadge::CommandPaletteShortcutBadge(const std::string& text, const CommandPaletteInk& ink, QWidget* parent)
    : QWidget(parent), ink_(ink), label_(new QLabel(QString::fromStdString(text))) {
    styleCommandPaletteLabel(*label_, commandPaletteFont(10.5, QFont::Medium, true), ink_.withAlpha(0.78));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(label_);
}

QString CommandPaletteShortcutBadge::text() const { return label_->text(); }

void CommandPaletteShortcutBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(overlayQColor(ink_.withAlpha(0.18)), 0.5));
    painter.setBrush(overlayQColor(ink_.withAlpha(0.08)));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 6, 6);
}

CommandPaletteRowView::CommandPaletteRowView(const CommandPaletteDescriptor& descriptor, const std::optional<LayoutDefinition>& layoutDefinition,
                                             const OverlayColor& accentColor, const CommandPaletteInk& ink, bool isSelected, std::function<void()> handler,
                                             QWidget* parent)
    : QWidget(parent),
      content_(commandPaletteRowContent(descriptor, layoutDefinition)),
      accent_(accentColor),
      ink_(ink),
      selected_(isSelected),
      handler_(std::move(handler)) {
    setFixedHeight(static_cast<int>(content_.height));
    if (content_.alpha < 1) {
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(content_.alpha);
        setGraphicsEffect(fade);
    }

    title_ = new CommandPaletteElidedLabel(QString::fromStdString(content_.title));
    styleCommandPaletteLabel(*title_, commandPaletteFont(13.5, QFont::Medium), ink_.label());
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(title_);
    if (content_.subtitle) {
        subtitle_ = new CommandPaletteElidedLabel(QString::fromStdString(*content_.subtitle));
        styleCommandPaletteLabel(*subtitle_, commandPaletteFont(11), ink_.secondaryLabel());
        column->addWidget(subtitle_);
    }

    icon_ = makeIcon();
    accessory_ = makeAccessory();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(static_cast<int>(kPaletteRowInset), 0, static_cast<int>(kPaletteRowInset), 0);
    row->setSpacing(0);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addSpacing(static_cast<int>(kPaletteRowTextGap));
    row->addLayout(column, 1);
    row->addSpacing(static_cast<int>(kPaletteRowInset));
    row->addWidget(accessory_, 0, Qt::AlignVCenter);
    column->setAlignment(Qt::AlignVCenter);
}

QWidget* CommandPaletteRowView::makeIcon() {
    const QSize size(static_cast<int>(content_.iconSize.width), static_cast<int>(content_.iconSize.height));
    const double ratio = devicePixelRatioF();
    if (const auto* swatch = std::get_if<rowIcon::LayoutSwatch>(&content_.icon)) {
        auto* view = new CommandPaletteLayoutSwatchView(swatch->layout, ink_);
        view->setFixedSize(size);
        return view;
    }
    if (const auto* application = std::get_if<rowIcon::ApplicationIcon>(&content_.icon)) {
        // A window whose process is gone has only the generic window symbol.
        const QImage image = application->window.pid > 0 ? stackHUDIcon(application->window)
                                                          : commandPaletteSymbolImage("macwindow", size.width(), overlayQColor(ink_.label()), ratio);
        return paletteRowImageLabel(image, size);
    }
    const auto& symbol = std::get<rowIcon::Symbol>(content_.icon);
    return paletteRowImageLabel(commandPaletteSymbolImage(symbol.name, size.width(), overlayQColor(ink_.secondaryLabel()), ratio), size);
}

QWidget* CommandPaletteRowView::makeAccessory() {
    if (const auto* trailing = std::get_if<rowAccessory::TrailingText>(&content_.accessory)) {
        auto* text = new CommandPaletteElidedLabel(QString::fromStdString(trailing->text));
        styleCommandPaletteLabel(*text, commandPaletteFont(12), ink_.secondaryLabel());
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        text->setMaximumWidth(220);
        return paletteChevronAfter(text, paletteChevron(commandPaletteFont(13), ink_.secondaryLabel()));
    }
    if (const auto* subList = std::get_if<rowAccessory::SubListChevron>(&content_.accessory)) {
        QLabel* chevron = paletteChevron(commandPaletteFont(15), ink_.withAlpha(0.62));
        if (!subList->shortcut) return chevron;
        return paletteChevronAfter(new CommandPaletteShortcutBadge(*subList->shortcut, ink_), chevron);
    }
    if (const auto* badge = std::get_if<rowAccessory::ShortcutBadge>(&content_.accessory)) return new CommandPaletteShortcutBadge(badge->text, ink_);
    auto* empty = new QWidget;
    empty->setFixedSize(0, 0);
    return empty;
}

QString CommandPaletteRowView::titleText() const { return title_->text(); }
QString CommandPaletteRowView::subtitleText() const { return subtitle_ ? subtitle_->text() : QString(); }

void CommandPaletteRowView::paintEvent(QPaintEvent*) {
    if (!selected_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(overlayQColor(accent_.withAlpha(0.26)));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

void CommandPaletteRowView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // The handler may re-render the list, which retires this row; keep a copy.
    const auto handler = handler_;
    if (handler) handler();
}

}  // namespace corvane
