#pragma once

// The window-closure focus's claim on a focused-window callback, asked by
// the focus model before it reconciles an observed focus change: once when
// the report arrives and once more on the model queue just before the
// commit, with the Desktop known. The window-closure focus implements it.

#include <optional>

#include "CorvaneCore/focus/WindowClosureFocusCallbackDisposition.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"

namespace corvane {

class DesktopProfile;

class WindowClosureFocusCallbackHandling {
public:
    virtual ~WindowClosureFocusCallbackHandling() = default;

    // Off the model queue.
    virtual WindowClosureFocusCallbackDisposition handleWindowClosureFocusCallback(const std::optional<NativeWindowIdentity>& eventNativeIdentity,
                                                                                   const std::optional<ProcessInstanceIdentity>& eventProcessIdentity,
                                                                                   double observedAtUptime) = 0;
    // On the model queue, with the active Desktop.
    virtual WindowClosureFocusCallbackDisposition handleWindowClosureFocusCallbackForCommit(
        const std::optional<NativeWindowIdentity>& eventNativeIdentity, const std::optional<ProcessInstanceIdentity>& eventProcessIdentity,
        double observedAtUptime, const DesktopProfile& profile) = 0;
};

}  // namespace corvane
