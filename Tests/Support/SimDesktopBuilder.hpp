#pragma once

// A short way to set up a simulated desktop in tests:
//
//   SimDesktopBuilder desktop(runtime);
//   desktop.display({0, 0, 1440, 900}, 2).app("Safari").window("Start").window("News").frontmost("Safari");
//
// gives one display with Desktop 1 and 2 (Desktop 1 shown) and Safari with
// two windows on Desktop 1, Safari in front. Desktops are numbered across
// displays in display order; windows are named by their titles.

#include "CorvanePlatform/sim/SimDesktop.hpp"

#include <map>
#include <memory>
#include <string>

namespace corvane {

class SimDesktopBuilder {
public:
    explicit SimDesktopBuilder(Runtime& runtime, SimDesktopOptions options = {});

    // A display with `desktops` Desktops; the first is shown. The first
    // display is the main one.
    SimDesktopBuilder& display(Rect bounds, int desktops = 1);
    // Launches an application; later window() calls belong to it.
    SimDesktopBuilder& app(const std::string& name, std::string bundleIdentifier = {});
    // A window of the last application, on Desktop `desktop` (0: the shown
    // Desktop of the display that holds the frame), focused in its application.
    SimDesktopBuilder& window(const std::string& title, Rect frame = Rect(100, 100, 800, 600), int desktop = 0);
    SimDesktopBuilder& frontmost(const std::string& app);

    const std::shared_ptr<SimDesktop>& world() const { return world_; }
    PlatformServices services() const { return world_->services(); }
    DisplayID displayID(int index) const;
    SpaceID desktop(int number) const;
    ProcessID pid(const std::string& app) const;
    WindowNumber windowNumber(const std::string& title) const;

private:
    std::shared_ptr<SimDesktop> world_;
    std::vector<DisplayID> displays_;
    std::vector<SpaceID> desktops_;
    std::map<std::string, ProcessID> apps_;
    std::map<std::string, WindowNumber> windows_;
    std::optional<ProcessID> lastApp_;
};

}  // namespace corvane
