#pragma once

// What the start-up hands to built components in place of objects of
// subsystems that are not built yet: no closure-focus callback work. Each
// subsystem replaces its own stand-in when it is built.

#include <memory>
#include <optional>

#include "CorvaneCore/closure/WindowClosureFocusCallbackDisposition.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCallbackHandling.hpp"

namespace corvane {

// No closure work ever takes a focused-window callback.
class IdleWindowClosureFocusCallbackHandling final : public WindowClosureFocusCallbackHandling {
public:
    WindowClosureFocusCallbackDisposition handleWindowClosureFocusCallback(const std::optional<NativeWindowIdentity>&,
                                                                           const std::optional<ProcessInstanceIdentity>&, double) override {
        return WindowClosureFocusCallbackDisposition::ordinary();
    }
    WindowClosureFocusCallbackDisposition handleWindowClosureFocusCallbackForCommit(const std::optional<NativeWindowIdentity>&,
                                                                                   const std::optional<ProcessInstanceIdentity>&, double,
                                                                                   const DesktopProfile&) override {
        return WindowClosureFocusCallbackDisposition::ordinary();
    }
};

}  // namespace corvane
