#pragma once

// The window that holds keyboard focus over an empty WorkArea, and the
// application services around it. The panel is invisible and lets clicks
// through; while it is key, every key press ends in it (traced with
// `traceEmptyWorkAreaKeyReceived`, nothing else). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/WindowServer.hpp"

namespace corvane {

class AppLog;

class EmptyWorkAreaPanel {
public:
    virtual ~EmptyWorkAreaPanel() = default;

    // The window server's number of the panel; none when it has no window
    // of the window server.
    virtual std::optional<WindowNumber> windowNumber() const = 0;
    virtual Rect frame() const = 0;
    // Moves the panel without drawing it again.
    virtual void setFrame(const Rect& frame) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual bool isVisible() const = 0;
    virtual bool isKeyWindow() const = 0;
    // Shows the panel in front, whether or not the application is active,
    // and makes it the key window.
    virtual void orderFrontAndMakeKey() = 0;
    // Hides the panel; it is kept for the next presentation.
    virtual void orderOut() = 0;
};

class EmptyWorkAreaPanelHost {
public:
    virtual ~EmptyWorkAreaPanelHost() = default;

    // A new panel over `frame`; `onResignKey` is called on the main thread
    // whenever the panel stops being the key window.
    virtual std::shared_ptr<EmptyWorkAreaPanel> makePanel(const Rect& frame, std::function<void()> onResignKey) = 0;
    // Whether a window of this application other than `panel` (the settings
    // window, the palette) is the key window.
    virtual bool hasKeyWindowOtherThan(const EmptyWorkAreaPanel* panel) const = 0;
    // Whether this process is the frontmost application.
    virtual bool isFrontmostApplication() const = 0;
    // Whether this application is active.
    virtual bool isActive() const = 0;
    // Activates this application, ignoring the other applications.
    virtual void activateIgnoringOtherApplications() = 0;
    virtual std::int32_t processIdentifier() const = 0;
};

// What a key press in the panel leaves behind: its time, never the key.
void traceEmptyWorkAreaKeyReceived(const AppLog& log, double eventTimestamp);

}  // namespace corvane
