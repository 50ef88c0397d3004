#pragma once

// Tk programs (wish) the live tests run as a user's own: one with two
// toplevels that quits with both on Q, and one whose dialog, transient for
// its window and filled with yellow, lies where the test puts it.

#include "X11SettingsWindowDriver.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <filesystem>
#include <fstream>
#include <string>

namespace corvane::testing {

// Its toplevels are titled "tk first" and "tk second".
struct TwoWindowTkProgram {
    pid_t pid = 0;
    X11TestWindow first;
    X11TestWindow second;
};

// Started with its script in `folder`; its windows are zero when they do not come.
inline TwoWindowTkProgram startTwoWindowTkProgram(X11TestDisplay& display, const std::filesystem::path& folder) {
    const auto script = folder / "two-windows.tcl";
    std::ofstream(script) << "wm title . {tk first}\nwm geometry . 360x260+80+60\n"
                             "toplevel .second\nwm title .second {tk second}\nwm geometry .second 360x260+120+380\n"
                             "bind all <KeyPress-q> exit\n";
    TwoWindowTkProgram program{.pid = display.startProgram({"wish", script.string()})};
    const auto both = [&] {
        return settingsDriverClientsTitled(display, "tk first").size() == 1 && settingsDriverClientsTitled(display, "tk second").size() == 1;
    };
    if (!display.waitUntil(both, 15)) return program;
    program.first = {settingsDriverClientsTitled(display, "tk first").at(0), static_cast<ProcessID>(program.pid)};
    program.second = {settingsDriverClientsTitled(display, "tk second").at(0), static_cast<ProcessID>(program.pid)};
    return program;
}

// The dialog's fill, as the screen shows it.
inline const X11Pixel kTkDialogColour{0xfd, 0xd8, 0x35};

struct TkDialog {
    pid_t program = 0;
    xcb_window_t window = 0;
};

// The owner window and its dialog at X geometries ("WxH+X+Y"); the dialog
// is zero when it does not come.
inline TkDialog openTkDialog(X11TestDisplay& display, const ScratchFolder& folder, const std::string& owner, const std::string& geometry) {
    const auto script = folder.path() / "tall-dialog.tcl";
    std::ofstream(script) << "wm title . {dialog owner}\nwm geometry . " << owner << "\n"
                          << "toplevel .dialog\nwm title .dialog {tall dialog}\nwm transient .dialog .\n"
                          << "wm geometry .dialog " << geometry << "\n.dialog configure -background #fdd835\n";
    TkDialog dialog{.program = display.startProgram({"wish", script.string()})};
    display.waitUntil(
        [&] {
            const auto found = settingsDriverClientsTitled(display, "tall dialog");
            dialog.window = found.empty() ? 0 : found.front();
            return dialog.window != 0 && display.clientArea(dialog.window).width() > 0;
        },
        15);
    return dialog;
}

}  // namespace corvane::testing
