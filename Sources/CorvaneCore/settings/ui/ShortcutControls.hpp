#pragma once

// The shortcut controls the settings panes share: the button that shows a
// shortcut and starts recording when clicked (its owner changes its look
// while recording), and a borderless button that shows only a symbol. Each
// click calls the handler once. Main thread.

#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <string>

namespace corvane {

class ShortcutButton final : public QPushButton {
public:
    ShortcutButton(const std::string& title, std::function<void()> handler, QWidget* parent = nullptr);

    bool isRecording = false;
    // The owner's convention: the accent colour while recording, the label colour otherwise.
    void showRecording(bool recording);

private:
    std::function<void()> handler_;
};

class IconActionButton final : public QToolButton {
public:
    // The symbols in use: "xmark" (clear) and "arrow.counterclockwise" (reset).
    IconActionButton(const std::string& systemSymbolName, std::function<void()> handler, QWidget* parent = nullptr);

private:
    std::function<void()> handler_;
};

}  // namespace corvane
