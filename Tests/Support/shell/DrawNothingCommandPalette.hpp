#pragma once

// The command palette for a start-up without a display: a panel
// that draws nothing and alerts and prompts that are always cancelled. The
// palette controller then decides everything as usual and no window
// appears; the panel remembers only what the controller reads back.

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/palette/CommandPaletteAlerts.hpp"
#include "CorvaneCore/palette/CommandPalettePanel.hpp"
#include "CorvaneCore/palette/LayerNamePrompt.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane::testing {

class NoCommandPaletteContentView final : public CommandPaletteContentView {
public:
    void setCallbacks(CommandPaletteViewCallbacks) override {}
    void render(const CommandPaletteModel&) override {}
    std::string searchText() const override { return text_; }
    void setSearchText(const std::string& text) override { text_ = text; }
    void makeSearchFieldFirstResponder() override {}
    void setNotice(const std::string&) override {}

private:
    std::string text_;
};

class NoCommandPalettePanel final : public CommandPalettePanel {
public:
    explicit NoCommandPalettePanel(std::shared_ptr<DispatchQueue> mainQueue) : mainQueue_(std::move(mainQueue)) {}

    CommandPaletteContentView& contentView() override { return view_; }
    Rect frame() const override { return frame_; }
    void setFrameOrigin(const Point& origin) override { frame_.origin = origin; }
    bool isVisible() const override { return visible_; }
    double alpha() const override { return alpha_; }
    void setAlpha(double alpha) override { alpha_ = alpha; }
    // Nothing is drawn, so the fade ends at once, as a reduced-motion one does.
    void animateAlpha(double target, double, std::function<void()> completion) override {
        alpha_ = target;
        if (completion) mainQueue_->async(std::move(completion));
    }
    void orderFrontAndMakeKey() override { visible_ = true; }
    void orderOut() override { visible_ = false; }
    void installLocalEventFilter(CommandPaletteLocalEventFilter) override {}
    void removeLocalEventFilter() override {}

private:
    std::shared_ptr<DispatchQueue> mainQueue_;
    NoCommandPaletteContentView view_;
    Rect frame_{0, 0, 750, 475};
    bool visible_ = false;
    double alpha_ = 1;
};

class CancelledCommandPaletteAlerts final : public CommandPaletteAlerts {
public:
    std::optional<std::string> runTextAlert(const TextAlert&) override { return std::nullopt; }
    bool runConfirmation(const Confirmation&) override { return false; }
};

class CancelledLayerNamePrompt final : public LayerNamePrompt {
public:
    std::string run(const std::string&, const std::string&, const std::string&, const std::string&, const Commit&) override { return ""; }
};

inline CommandPalettePanelFactory drawNothingCommandPalettePanels(std::shared_ptr<DispatchQueue> mainQueue) {
    return [mainQueue = std::move(mainQueue)](const CommandPalettePanelConfiguration&) -> std::unique_ptr<CommandPalettePanel> {
        return std::make_unique<NoCommandPalettePanel>(mainQueue);
    };
}

}  // namespace corvane::testing
