#pragma once

// The palette panel over a top-level Qt window: frameless, translucent, on
// top of other windows and on every Desktop, with the material as its
// background and the content view inside. It takes the keyboard when
// ordered front. Frames arrive in screen coordinates (origin bottom-left)
// and turn into Qt's top-left ones here, once, against the first screen's
// maxY. Fades animate the window's opacity; their completions are posted
// to the main queue. Main thread only.

#include <QPointer>
#include <functional>
#include <memory>

#include "CorvaneCore/palette/CommandPaletteDrawing.hpp"
#include "CorvaneCore/palette/CommandPalettePanel.hpp"

class QPropertyAnimation;
class QWidget;

namespace corvane {

class CommandPaletteMaterialView;
class CommandPaletteView;
class DispatchQueue;
class Screens;

struct QtCommandPalettePanelEnvironment {
    std::shared_ptr<DispatchQueue> mainQueue;
    // The screens the panel is placed on and kept inside.
    std::shared_ptr<Screens> screens;
    // The system's appearance, re-read when Qt reports a change; none: dark.
    std::function<CommandPaletteAppearance()> appearance;
};

class QtCommandPalettePanel final : public CommandPalettePanel {
public:
    QtCommandPalettePanel(const CommandPalettePanelConfiguration& configuration, QtCommandPalettePanelEnvironment environment);
    ~QtCommandPalettePanel() override;
    QtCommandPalettePanel(const QtCommandPalettePanel&) = delete;
    QtCommandPalettePanel& operator=(const QtCommandPalettePanel&) = delete;

    CommandPaletteContentView& contentView() override;
    Rect frame() const override;
    void setFrameOrigin(const Point& origin) override;
    bool isVisible() const override;
    double alpha() const override;
    void setAlpha(double alpha) override;
    void animateAlpha(double target, double seconds, std::function<void()> completion) override;
    void orderFrontAndMakeKey() override;
    void orderOut() override;
    void installLocalEventFilter(CommandPaletteLocalEventFilter filter) override;
    void removeLocalEventFilter() override;

    QWidget& window() const;
    CommandPaletteView& view() const { return *view_; }

private:
    class LocalEventFilter;

    void setFrame(const Rect& frame);
    double firstScreenMaxY() const;
    // A running fade ends where it is; its completion still runs.
    void endRunningFade();
    void postCompletion(std::function<void()> completion);

    QtCommandPalettePanelEnvironment environment_;
    std::unique_ptr<CommandPaletteMaterialView> window_;
    // The frame last asked for: the panel alone places itself.
    Rect frame_;
    CommandPaletteView* view_ = nullptr;
    std::unique_ptr<LocalEventFilter> eventFilter_;
    QPointer<QPropertyAnimation> fade_;
    std::function<void()> fadeCompletion_;
};

}  // namespace corvane
