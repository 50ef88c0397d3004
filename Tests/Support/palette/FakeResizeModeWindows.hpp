/*
 * Supplies resize mode with windows that only store what they are told, and lets a test act as the
 * user. The factory's closures hand ownership of each new window to the caller while
 * FakeResizeModeWindows keeps a plain pointer to it. A test reads state through those pointers,
 * and drives input by calling the stored drag, select and mouse-down callbacks. The pointers are
 * not cleared when the caller destroys a window, so they may be followed only while it still holds
 * them.
 */
#pragma once

// Recording windows of resize mode for tests of the palette controller:
// each keeps its frame, order and alpha and what it was told to show; the
// factory keeps every window it made, so a test finds them by kind.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/palette/ResizeModeWindows.hpp"

namespace corvane::testing {

// Shared state for the window kinds; Base is the interface being faked and must declare all the
// virtual methods overridden here.
template <class Base>
class FakeResizeModeWindowBase : public Base {
public:
    Rect frame() const override { return currentFrame; }
    // The unnamed flag is ignored: the new frame holds as soon as the call returns.
    void setFrame(const Rect& frame, bool) override { currentFrame = frame; }
    void orderFront() override { visible = true; }
    void orderOut() override { visible = false; }
    bool isVisible() const override { return visible; }
    double alpha() const override { return currentAlpha; }
    void setAlpha(double alpha) override { currentAlpha = alpha; }
    void animateAlpha(double target, double seconds) override {
        // The fade ends at once, so alpha() gives the target without any waiting.
        currentAlpha = target;
        lastFadeSeconds = seconds;
    }

    Rect currentFrame{};
    bool visible = false;
    double currentAlpha = 1;
    // Empty until the first fade, which tells a fade from a plain setAlpha. A later setAlpha does
    // not clear it.
    std::optional<double> lastFadeSeconds;
};

using FakeResizeModeWindow = FakeResizeModeWindowBase<ResizeModeWindow>;

class FakeResizeModeGuideWindow final : public FakeResizeModeWindowBase<ResizeModeGuideWindow> {
public:
    void setCallbacks(ResizeModeGuideCallbacks newCallbacks) override { callbacks = std::move(newCallbacks); }
    void configure(const ResizeModeGuideContent& newContent) override {
        content = newContent;
        // Configuring again puts the preview hint back in place of any text from showHint.
        hint = ResizeModeGuideContent::kPreviewHint;
        ++configureCount;
    }
    void setDimensionsText(const std::string& text) override { dimensions = text; }
    void showHint(const std::string& text) override {
        hint = text;
        hintToolTip = text;
    }
    void makeKey() override { isKey = true; }

    // Kept so that a test can call them as the guide's user would.
    ResizeModeGuideCallbacks callbacks;
    ResizeModeGuideContent content;
    std::string dimensions;
    std::string hint = ResizeModeGuideContent::kPreviewHint;
    std::string hintToolTip = ResizeModeGuideContent::kHintToolTip;
    int configureCount = 0;
    bool isKey = false;
};

class FakeResizeModeHandleWindow final : public FakeResizeModeWindowBase<ResizeModeHandleWindow> {
public:
    bool isContracting() const override { return contracting; }
    void setContracting(bool value, bool animated) override {
        contracting = value;
        // Counts animated calls even when the value stays the same; a change without animation
        // shows only in contracting.
        if (animated) ++animatedArrowChanges;
    }
    bool contracting = false;
    int animatedArrowChanges = 0;
};

class FakeResizeModeTileWindow final : public FakeResizeModeWindowBase<ResizeModeTileWindow> {
public:
    explicit FakeResizeModeTileWindow(std::function<void()> select) : onSelect(std::move(select)) {}
    void setTile(bool isSelected, std::optional<std::int64_t> number, const std::string& label) override {
        selected = isSelected;
        displayNumber = number;
        accessibilityLabel = label;
    }
    // Call this to act out a click on the tile.
    std::function<void()> onSelect;
    bool selected = false;
    std::optional<std::int64_t> displayNumber;
    std::string accessibilityLabel;
};

// Must stay at the same address and outlive the factories it gives out, because their closures
// capture this.
struct FakeResizeModeWindows {
    ResizeModeWindowFactory factory() {
        return {
            .makeOutline =
                [this](const OverlayColor& accent) {
                    auto made = std::make_unique<FakeResizeModeWindow>();
                    // The raw pointer is taken before the unique_ptr leaves for the caller, who
                    // then owns the window.
                    outline = made.get();
                    outlineAccent = accent;
                    ++windowsMade;
                    return made;
                },
            .makeGuide =
                [this](const OverlayColor&) {
                    auto made = std::make_unique<FakeResizeModeGuideWindow>();
                    guide = made.get();
                    ++windowsMade;
                    return made;
                },
            .makeHandle =
                [this](WorkAreaFocusDirection direction, const OverlayColor&) {
                    auto made = std::make_unique<FakeResizeModeHandleWindow>();
                    // A second handle for the same direction replaces the first here, though
                    // windowsMade counts both.
                    handles[direction] = made.get();
                    ++windowsMade;
                    return made;
                },
            .makeDivider =
                [this](WorkAreaFocusDirection direction, std::function<void(Point)> onDrag) {
                    auto made = std::make_unique<FakeResizeModeWindow>();
                    dividers[direction] = made.get();
                    // Kept so that a test can drag the divider by calling it with a point. Looking
                    // up a direction that was never made with [] gives an empty function, and
                    // calling that throws.
                    drags[direction] = std::move(onDrag);
                    ++windowsMade;
                    return made;
                },
            .makeBackdrop =
                [this] {
                    auto made = std::make_unique<FakeResizeModeWindow>();
                    backdrop = made.get();
                    ++windowsMade;
                    return made;
                },
            .makeTile =
                [this](std::int64_t workAreaID, std::function<void()> onSelect) {
                    // The callback goes into the tile itself, so a test reaches it through tiles
                    // by work area id.
                    auto made = std::make_unique<FakeResizeModeTileWindow>(std::move(onSelect));
                    tiles[workAreaID] = made.get();
                    ++windowsMade;
                    return made;
                },
            .installLocalMouseDownFilter = [this](ResizeModeMouseDownFilter filter) { mouseDownFilter = std::move(filter); },
            .removeLocalMouseDownFilter = [this] { mouseDownFilter = nullptr; },
        };
    }

    // A click in one of this application's windows: true when it was swallowed.
    bool clickInApplication(const Point& point) const { return mouseDownFilter && mouseDownFilter(point); }
    // Visible handles, by direction.
    std::vector<WorkAreaFocusDirection> visibleHandles() const {
        std::vector<WorkAreaFocusDirection> shown;
        // Reads through every stored handle, so all of them must still be alive. The result
        // follows the map's key order, not the order in which handles were made or shown.
        for (const auto& [direction, handle] : handles) {
            if (handle->visible) shown.push_back(direction);
        }
        return shown;
    }

    FakeResizeModeWindow* outline = nullptr;
    // Empty until an outline is made; the accent passed to the other makers is not kept.
    std::optional<OverlayColor> outlineAccent;
    FakeResizeModeGuideWindow* guide = nullptr;
    std::map<WorkAreaFocusDirection, FakeResizeModeHandleWindow*> handles;
    std::map<WorkAreaFocusDirection, FakeResizeModeWindow*> dividers;
    std::map<WorkAreaFocusDirection, std::function<void(Point)>> drags;
    // Only the current session's backdrop and tiles are valid.
    FakeResizeModeWindow* backdrop = nullptr;
    std::map<std::int64_t, FakeResizeModeTileWindow*> tiles;
    // Empty before a filter is installed and again after it is removed; clickInApplication then
    // answers false without calling anything.
    ResizeModeMouseDownFilter mouseDownFilter;
    // Grows with every window made and never goes down, so a test can tell reused windows from
    // newly made ones.
    int windowsMade = 0;
};

}  // namespace corvane::testing
