#pragma once

// The windows of the layer curtain and of single-window covers, as the
// curtain controller drives them. The controller decides what is shown and
// when it goes; the Qt panel in layers/ui only draws and shows it. Frames
// are screen coordinates with the origin at the bottom left of the first
// display. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/layers/LayerCurtainDrawing.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

// What one panel shows. A curtain is opaque over a display; a cover is
// transparent around its single card.
struct LayerCurtainPanelContent {
    bool isCurtain = true;
    Rect frame{};
    LayerCurtainScene scene{};
    friend bool operator==(const LayerCurtainPanelContent&, const LayerCurtainPanelContent&) = default;
};

// A borderless panel above every window (including full-screen ones), on
// every Desktop, ignoring the pointer and never taking focus.
class LayerCurtainPanel {
public:
    virtual ~LayerCurtainPanel() = default;

    // Orders the panel in at full alpha and draws it before returning, so it
    // covers the display before any window starts to move.
    virtual void show() = 0;
    // Fades the alpha to 0 over `seconds`, then orders the panel out and
    // closes it and runs `completion` on the main queue.
    virtual void fadeOut(double seconds, std::function<void()> completion) = 0;
    // Orders the panel out and closes it at once, without a fade.
    virtual void close() = 0;

    virtual bool isVisible() const = 0;
    virtual bool isOnActiveSpace() const = 0;
    // The display the panel is on, by its localised name; none off screen.
    virtual std::optional<std::string> screenName() const = 0;
    virtual std::int64_t windowNumber() const = 0;
};

using LayerCurtainPanelFactory = std::function<std::shared_ptr<LayerCurtainPanel>(const LayerCurtainPanelContent& content)>;

}  // namespace corvane
