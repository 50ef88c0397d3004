#pragma once

// Spaces over X11: every RandR monitor is a display with Spaces of its own
// (X11MonitorSpaces.hpp), as when displays have separate Spaces: each EWMH
// desktop is a Space on each monitor, with a stable UUID of the monitor and
// the desktop's number (X11DesktopUUID.hpp; the primary monitor's first
// desktop has none, as the server's first Desktop). The window manager
// switches the desktops of all monitors together, so every monitor's current
// Space follows _NET_CURRENT_DESKTOP. A window is on the Spaces of the
// monitor that holds most of it, and the active window's monitor is the
// active display. A window in full screen stays on its desktop's Space
// (X11DesktopSpaces.hpp). The screen-update suppression functions do not
// exist here.

#include "CorvanePlatform/SpaceFramework.hpp"

#include <memory>

namespace corvane {

class X11Desktop;

class X11SpaceFrameworkImage final : public SpaceFrameworkImage {
public:
    explicit X11SpaceFrameworkImage(std::shared_ptr<X11Desktop> desktop);

    std::optional<MainConnectionIDFunction> mainConnectionID() const override;
    std::optional<CopyManagedDisplaySpacesFunction> copyManagedDisplaySpaces() const override;
    std::optional<CopyActiveMenuBarDisplayIdentifierFunction> copyActiveMenuBarDisplayIdentifier() const override;
    std::optional<ManagedDisplayGetCurrentSpaceFunction> managedDisplayGetCurrentSpace() const override;
    std::optional<CopySpacesForWindowsFunction> copySpacesForWindows() const override;
    std::optional<CopySpacesForWindowsFunction> copySpacesForWindowsFallback() const override;
    std::optional<ScreenUpdateFunction> disableUpdate() const override { return std::nullopt; }
    std::optional<ScreenUpdateFunction> reenableUpdate() const override { return std::nullopt; }
    // Sends each window the _NET_WM_DESKTOP request for the Space's desktop.
    std::optional<BridgedMoveWindowsFunction> bridgedMoveWindowsOperation() const override;

private:
    struct ManagedDisplaySpaces;

    std::shared_ptr<X11Desktop> desktop_;
    // Shared with the functions handed out, which may outlive the image.
    std::shared_ptr<ManagedDisplaySpaces> managedDisplaySpaces_;
};

class X11SpaceFramework final : public SpaceFramework {
public:
    explicit X11SpaceFramework(std::shared_ptr<X11Desktop> desktop) : desktop_(std::move(desktop)) {}

    // The same image whatever path is asked: the functions are built in.
    std::shared_ptr<SpaceFrameworkImage> openFramework(std::string_view path) override;
    std::shared_ptr<SpaceFrameworkImage> openProcessImage() override;

private:
    std::shared_ptr<X11Desktop> desktop_;
};

}  // namespace corvane
