/*
 * Stands in for real overlay windows so that overlay code can run without a screen. Each factory
 * call builds a recording window, stores it beside the arguments that came with it, and returns
 * the same object to the caller, so a test sees state the caller changes later. Windows joined by
 * attachAsChild share on-screen state: a parent writes the flag of its direct children when it is
 * ordered in or out. Nothing here locks, so a test and the code it drives must not touch a window
 * from two threads at once.
 */
#pragma once

// Overlay windows without a display: each remembers its state and the calls
// it received, and the factory remembers every window it made, in order.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/overlays/OverlayWindow.hpp"

namespace corvane::testing {

class RecordingOverlayWindow : public OverlayWindow {
public:
    // The collection behavior starts as the configured one and is then kept apart, so
    // setCollectionBehavior leaves configuration() unchanged.
    RecordingOverlayWindow(OverlayWindowConfiguration configuration, Rect frame)
        : configuration_(configuration), frame_(frame), collectionBehavior_(configuration.collectionBehavior) {}

    std::vector<std::string> calls;
    // Raised by setNeedsDisplay, which adds nothing to calls, so redraws do not disturb a check on
    // the order of the other calls.
    int displayRequests = 0;
    bool isClosed = false;
    RecordingOverlayWindow* parent = nullptr;

    const OverlayWindowConfiguration& configuration() const override { return configuration_; }
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override {
        calls.push_back("setFrame");
        frame_ = frame;
    }
    OverlayWindowCollectionBehavior collectionBehavior() const override { return collectionBehavior_; }
    void setCollectionBehavior(OverlayWindowCollectionBehavior behavior) override { collectionBehavior_ = behavior; }
    bool isOnScreen() const override { return onScreen_; }
    // Attached children order in and out with their parent.
    void orderFront() override {
        calls.push_back("orderFront");
        onScreen_ = true;
        // Writes the flag directly instead of calling orderFront on the child: the child's calls
        // gain no entry, and its own children are not reached.
        for (auto* child : children_) child->onScreen_ = true;
    }
    void orderOut() override {
        calls.push_back("orderOut");
        onScreen_ = false;
        for (auto* child : children_) child->onScreen_ = false;
    }
    void setNeedsDisplay() override { ++displayRequests; }
    bool hasParentWindow() const override { return parent != nullptr; }
    void attachAsChild(OverlayWindow& window) override {
        calls.push_back("attach");
        // The cast is unchecked, so the parent must be a RecordingOverlayWindow too, as every
        // window from the factory below is.
        parent = static_cast<RecordingOverlayWindow*>(&window);
        parent->children_.push_back(this);
        // A child joining a visible parent appears at once; a hidden parent leaves the child's
        // flag as it was.
        if (parent->onScreen_) onScreen_ = true;
    }
    void detachFromParent() override {
        calls.push_back("detach");
        // Must run before the pointer is cleared. Once off the list, this window no longer follows
        // the old parent in and out. Without a parent only the call is recorded.
        if (parent) std::erase(parent->children_, this);
        parent = nullptr;
    }
    void close() override {
        calls.push_back("close");
        // Detaching logs its own entry, so closing adds "close" and then "detach", even for a
        // window that had no parent.
        detachFromParent();
        onScreen_ = false;
        isClosed = true;
    }

private:
    OverlayWindowConfiguration configuration_;
    Rect frame_;
    OverlayWindowCollectionBehavior collectionBehavior_;
    bool onScreen_ = false;
    // Pointers without ownership; an attached child has to outlive its link, because ordering the
    // parent writes through them.
    std::vector<RecordingOverlayWindow*> children_;
};

class RecordingOverlayWindowFactory : public OverlayWindowFactory {
public:
    // One factory call: the window and what was passed with it. Fields a maker does not name stay
    // empty, so the filled ones tell which maker ran.
    struct Made {
        std::shared_ptr<RecordingOverlayWindow> window;
        std::shared_ptr<PlaceholderOverlayModel> placeholder = nullptr;
        std::shared_ptr<StackHUDInteraction> interaction = nullptr;
        std::shared_ptr<const OverlayLayoutPreviewViewState> layoutPreview = nullptr;
        std::shared_ptr<const OverlayNoticeViewState> notice = nullptr;
        // Set for drop target windows only, which sets them apart from the interaction panel, as
        // both carry an interaction. Target 0 still counts as set.
        std::optional<std::size_t> dropTarget = std::nullopt;
        OverlayWindow* dragSourcePanel = nullptr;
        std::shared_ptr<const OverlayTooltipViewState> tooltip = nullptr;
    };
    // Every character of a tooltip's text is this wide.
    static constexpr double kTooltipCharacterWidth = 6;
    // Holds a share of each window, so one that its user has closed and released can still be
    // examined.
    std::vector<Made> made;

    std::shared_ptr<OverlayWindow> makePlaceholderWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                         std::shared_ptr<PlaceholderOverlayModel> view) override {
        return remember({.window = std::make_shared<RecordingOverlayWindow>(configuration, frame), .placeholder = std::move(view)});
    }
    std::shared_ptr<OverlayWindow> makeInteractionPanel(const OverlayWindowConfiguration& configuration, std::shared_ptr<StackHUDInteraction> interaction,
                                                        std::shared_ptr<const StackBarHosting>) override {
        // No frame is passed for this kind, so it starts with a default Rect until setFrame is
        // called.
        return remember({.window = std::make_shared<RecordingOverlayWindow>(configuration, Rect()), .interaction = std::move(interaction)});
    }
    std::shared_ptr<OverlayWindow> makeLayoutPreviewWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                           std::shared_ptr<const OverlayLayoutPreviewViewState> view) override {
        return remember({.window = std::make_shared<RecordingOverlayWindow>(configuration, frame), .layoutPreview = std::move(view)});
    }
    std::shared_ptr<OverlayWindow> makeNoticeWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                    std::shared_ptr<const OverlayNoticeViewState> view) override {
        return remember({.window = std::make_shared<RecordingOverlayWindow>(configuration, frame), .notice = std::move(view)});
    }

    std::shared_ptr<OverlayWindow> makeDropTargetWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                        std::shared_ptr<StackHUDInteraction> interaction, std::size_t target,
                                                        OverlayWindow& interactionPanel) override {
        return remember({.window = std::make_shared<RecordingOverlayWindow>(configuration, frame),
                         .interaction = std::move(interaction),
                         .dropTarget = target,
                         .dragSourcePanel = &interactionPanel});
    }
    std::shared_ptr<OverlayWindow> makeTooltipWindow(const OverlayWindowConfiguration& configuration,
                                                     std::shared_ptr<const OverlayTooltipViewState> view) override {
        return remember({.window = std::make_shared<RecordingOverlayWindow>(configuration, Rect()), .tooltip = std::move(view)});
    }
    // Counts bytes, not letters: "Full" gives 4 * 6 = 24, while a single two-byte UTF-8 character
    // gives 12.
    double tooltipTextWidth(const std::string& text) const override { return kTooltipCharacterWidth * static_cast<double>(text.size()); }

    // The windows made of one kind, oldest first.
    std::vector<std::shared_ptr<RecordingOverlayWindow>> windows(OverlayWindowKind kind) const {
        std::vector<std::shared_ptr<RecordingOverlayWindow>> found;
        for (const auto& entry : made) {
            // Goes by the kind in the configuration, not by the maker that was called; closed
            // windows are included.
            if (entry.window->configuration().kind == kind) found.push_back(entry.window);
        }
        return found;
    }

private:
    std::shared_ptr<OverlayWindow> remember(Made entry) {
        // Stores a copy of the entry, but both copies point to the same window, so the test and
        // the caller share it.
        made.push_back(entry);
        return entry.window;
    }
};

}  // namespace corvane::testing
