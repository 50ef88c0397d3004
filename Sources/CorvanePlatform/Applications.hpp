#pragma once

// Running applications and the workspace that lists them. A
// RunningApplication is a live view of one process instance: its hidden and
// terminated states are read anew on every call, and a relaunch under the
// same pid is a different object.

#include "CorvanePlatform/AXElement.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class ActivationPolicy { regular, accessory, prohibited };

class RunningApplication {
public:
    virtual ~RunningApplication() = default;

    virtual ProcessID processIdentifier() const = 0;
    virtual std::optional<std::string> bundleIdentifier() const = 0;
    virtual std::optional<std::string> localizedName() const = 0;
    // Other names the user knows the application by, which a search finds
    // it by though they are not shown; none by default.
    virtual std::vector<std::string> otherNames() const { return {}; }
    // The process start, seconds since 1970; absent when unknown.
    virtual std::optional<double> launchDate() const = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
    virtual bool isHidden() const = 0;
    virtual bool isTerminated() const = 0;

    // Asks the application to activate. True when the request was accepted;
    // the activation itself happens later and is announced by the workspace's
    // application-did-activate notification.
    virtual bool activate() = 0;
    // Whether an accepted activation request is still on its way: the
    // system has neither carried it out nor chosen otherwise yet, as a
    // window manager on a busy machine may take a while to.
    virtual bool isActivationOnItsWay() const = 0;
};

class ApplicationWorkspace {
public:
    virtual ~ApplicationWorkspace() = default;

    // Every running application, in the system's order.
    virtual std::vector<std::shared_ptr<RunningApplication>> runningApplications() = 0;
    virtual std::shared_ptr<RunningApplication> frontmostApplication() = 0;
    virtual std::shared_ptr<RunningApplication> application(ProcessID pid) = 0;
    // The running applications with this bundle identifier, in the system's order.
    virtual std::vector<std::shared_ptr<RunningApplication>> applications(std::string_view bundleIdentifier) = 0;
    // Where the application with this bundle identifier is installed; absent
    // when the system knows none.
    virtual std::optional<std::string> applicationPath(std::string_view bundleIdentifier) = 0;

    // The system beep.
    virtual void beep() = 0;
    // Opens a URL ("mailto:..." and the like) with its handler; false when
    // the URL is invalid or nothing handles it.
    virtual bool openURL(std::string_view url) = 0;
};

}  // namespace corvane
