#pragma once

// Which window a launch session may hand its destination to: the target
// application's own window, a new window of a process whose focused window
// is an already tracked sibling, or a window the source application opened
// without an activation.

#include <variant>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"

namespace corvane {

struct WorkAreaLaunchAuthorization {
    struct DirectWindow {
        NativeWindowIdentity window;
        friend bool operator==(const DirectWindow&, const DirectWindow&) = default;
    };
    // Only a new window of `process` may claim; `window` may belong to
    // another process.
    struct ExistingSibling {
        NativeWindowIdentity window;
        ProcessInstanceIdentity process;
        friend bool operator==(const ExistingSibling&, const ExistingSibling&) = default;
    };
    struct NonactivatingSourceWindow {
        NativeWindowIdentity window;
        friend bool operator==(const NonactivatingSourceWindow&, const NonactivatingSourceWindow&) = default;
    };

    std::variant<DirectWindow, ExistingSibling, NonactivatingSourceWindow> value;

    static WorkAreaLaunchAuthorization directWindow(NativeWindowIdentity window) { return {DirectWindow{window}}; }
    static WorkAreaLaunchAuthorization existingSibling(NativeWindowIdentity window, ProcessInstanceIdentity process) {
        return {ExistingSibling{window, process}};
    }
    static WorkAreaLaunchAuthorization nonactivatingSourceWindow(NativeWindowIdentity window) { return {NonactivatingSourceWindow{window}}; }

    // The process whose window may claim: the sibling's named process, else
    // the authorised window's own.
    ProcessInstanceIdentity processIdentity() const {
        if (const auto* sibling = std::get_if<ExistingSibling>(&value)) return sibling->process;
        return std::visit([](const auto& authorization) { return authorization.window.process; }, value);
    }

    friend bool operator==(const WorkAreaLaunchAuthorization&, const WorkAreaLaunchAuthorization&) = default;
};

}  // namespace corvane
