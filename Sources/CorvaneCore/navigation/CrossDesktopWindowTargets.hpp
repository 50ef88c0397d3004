#pragma once

// What the cross-Desktop navigator asks of the workspace model: resolving a
// search result on another Desktop against the live model, staging the
// arrival there, making the window its application's main and front window
// before the application is activated, and switching a shown Desktop to the
// window's layer. None may be called on the model queue.

#include <string>

#include "CorvaneCore/navigation/CrossDesktopWindowTarget.hpp"
#include "CorvaneCore/navigation/DesktopWindowSearchItem.hpp"

namespace corvane {

class CrossDesktopWindowTargets {
public:
    virtual ~CrossDesktopWindowTargets() = default;

    // Throws CommandPaletteSessionError desktopChanged when the Desktop is
    // no longer listed or set up, and WindowError ambiguousFocusedWindow
    // when the window left its WorkAreas.
    virtual CrossDesktopWindowTarget crossDesktopWindowTarget(const DesktopWindowSearchItem& item) = 0;
    virtual void stageDesktopArrival(const CrossDesktopWindowTarget& target) = 0;
    virtual void prepareActivation(const CrossDesktopWindowTarget& target) = 0;
    // The message; the layer switch runs later.
    virtual std::string focusBackLayerWindowOnVisibleDesktop(const CrossDesktopWindowTarget& target) = 0;
};

}  // namespace corvane
