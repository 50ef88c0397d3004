/*
 * Keeps an empty-WorkArea panel as a frame, a title and a shown flag, and answers questions about
 * the frontmost application through the application workspace. Showing or hiding the panel only
 * flips the flag and never reaches the workspace, so bringing this application to the front is a
 * separate call on the host.
 */
#include "CorvaneCore/focus/PlatformEmptyWorkAreaPanelHost.hpp"

#include <utility>

namespace corvane {

namespace {

// The panel's state, kept for the controller; it is key while shown, at
// once, so there is no late activation to check.
class InProcessEmptyWorkAreaPanel final : public EmptyWorkAreaPanel {
public:
    explicit InProcessEmptyWorkAreaPanel(const Rect& frame) : frame_(frame) {}

    std::optional<WindowNumber> windowNumber() const override { return std::nullopt; }
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override { frame_ = frame; }
    void setTitle(const std::string& title) override { title_ = title; }
    bool isVisible() const override { return shown_; }
    bool isKeyWindow() const override { return shown_; }
    void orderFrontAndMakeKey(const EmptyWorkAreaActivationIsCurrent&) override { shown_ = true; }
    void orderOut() override { shown_ = false; }

private:
    Rect frame_;
    std::string title_;
    bool shown_ = false;
};

}  // namespace

// The resign-key callback is left unnamed and dropped: hiding the panel calls nobody back.
std::shared_ptr<EmptyWorkAreaPanel> PlatformEmptyWorkAreaPanelHost::makePanel(const Rect& frame, std::function<void()>) {
    return std::make_shared<InProcessEmptyWorkAreaPanel>(frame);
}

bool PlatformEmptyWorkAreaPanelHost::isFrontmostApplication() const {
    const auto frontmost = applications_->frontmostApplication();
    // With no frontmost application the answer is false.
    return frontmost && frontmost->processIdentifier() == processIdentifier_;
}

void PlatformEmptyWorkAreaPanelHost::activateIgnoringOtherApplications(const EmptyWorkAreaActivationIsCurrent&) {
    // Does nothing when the workspace returns no application for this process.
    if (auto own = applications_->application(processIdentifier_)) own->activate();
}

}  // namespace corvane
