/*
 * Two buttons that store a callback at construction and run it on each click, one showing a
 * shortcut in a fixed-width font and one showing a single symbol as text.
 */
#include "CorvaneCore/settings/ui/ShortcutControls.hpp"

#include <QFontDatabase>
#include <QPalette>

namespace corvane {

namespace {

// The symbols have no system images here; the characters that look like them stand in.
QString shortcutControlSymbol(const std::string& name) {
    if (name == "xmark") return QString::fromUtf8("\u2715");
    if (name == "arrow.counterclockwise") return QString::fromUtf8("\u21BA");
    // Any other name is shown as its own text.
    return QString::fromStdString(name);
}

}  // namespace

ShortcutButton::ShortcutButton(const std::string& title, std::function<void()> handler, QWidget* parent)
    : QPushButton(QString::fromStdString(title), parent), handler_(std::move(handler)) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(13);
    font.setWeight(QFont::Medium);
    setFont(font);
    setMinimumHeight(30);
    connect(this, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a button made without a handler ignores its
        // clicks.
        if (handler_) handler_();
    });
}

// Changes only the ButtonText role. Highlight and WindowText stay as they were, so the normal
// colour can be read back from the same palette when recording ends.
void ShortcutButton::showRecording(bool recording) {
    isRecording = recording;
    QPalette colours = palette();
    colours.setColor(QPalette::ButtonText, recording ? colours.color(QPalette::Highlight) : colours.color(QPalette::WindowText));
    setPalette(colours);
}

IconActionButton::IconActionButton(const std::string& systemSymbolName, std::function<void()> handler, QWidget* parent)
    : QToolButton(parent), handler_(std::move(handler)) {
    setText(shortcutControlSymbol(systemSymbolName));
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(this, &QToolButton::clicked, this, [this] {
        if (handler_) handler_();
    });
}

}  // namespace corvane
