#pragma once

// Running applications over X11: the processes that own client windows or
// panels (a launcher's search panel, say), and this one. The bundle
// identifier is the WM_CLASS class; the name is that of the program's
// desktop entry, else the WM_CLASS class, else the process name.

#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/ProcessServices.hpp"

#include <cstdint>
#include <memory>

namespace corvane {

class X11Desktop;
class LogindSleepWatcher;

// One process instance; reads the desktop on every call, so it sees its
// process end. Once the desktop is gone it answers as terminated.
class X11RunningApplication final : public RunningApplication {
public:
    X11RunningApplication(std::weak_ptr<X11Desktop> desktop, ProcessID pid, std::uint64_t instance)
        : desktop_(std::move(desktop)), pid_(pid), instance_(instance) {}

    ProcessID processIdentifier() const override { return pid_; }
    std::optional<std::string> bundleIdentifier() const override;
    std::optional<std::string> localizedName() const override;
    // The window class and instance and the program's name: what a Linux
    // user calls a program by when its desktop entry names it otherwise.
    std::vector<std::string> otherNames() const override;
    std::optional<double> launchDate() const override;
    // A program known by its panels alone (a launcher's search panel) shows
    // no ordinary window, as an accessory application shows no Dock icon;
    // one with a window the window manager manages is a regular application.
    ActivationPolicy activationPolicy() const override;
    bool isHidden() const override { return false; }
    bool isTerminated() const override;
    bool activate() override;
    bool isActivationOnItsWay() const override;

private:
    std::weak_ptr<X11Desktop> desktop_;
    ProcessID pid_;
    std::uint64_t instance_;
};

class X11ApplicationWorkspace final : public ApplicationWorkspace {
public:
    // The workspace also announces sleep and wake, as `sleepWatcher` hears them.
    X11ApplicationWorkspace(std::shared_ptr<X11Desktop> desktop, std::shared_ptr<ProcessServices> processServices,
                            std::unique_ptr<LogindSleepWatcher> sleepWatcher);
    ~X11ApplicationWorkspace() override;

    std::vector<std::shared_ptr<RunningApplication>> runningApplications() override;
    std::shared_ptr<RunningApplication> frontmostApplication() override;
    std::shared_ptr<RunningApplication> application(ProcessID pid) override;
    std::vector<std::shared_ptr<RunningApplication>> applications(std::string_view bundleIdentifier) override;
    // The executable of a running application of that window class; X11
    // keeps no registry of installed applications.
    std::optional<std::string> applicationPath(std::string_view bundleIdentifier) override;
    void beep() override;
    // Hands the URL to xdg-open as its one argument, never through a shell.
    bool openURL(std::string_view url) override;

private:
    std::shared_ptr<X11Desktop> desktop_;
    std::shared_ptr<ProcessServices> processServices_;
    std::unique_ptr<LogindSleepWatcher> sleepWatcher_;
};

}  // namespace corvane
