#pragma once

// Switches the window server's screen updates off around a focus write and
// the raises that follow it, so the user never sees the windows restack one
// by one. The entry points live in the private Space framework and are
// looked up once; where the framework or an entry point is missing, or
// disabling fails, the work simply runs unsuppressed.
//
// Every suppressed section runs under one lock, also when nothing can be
// suppressed, so two sections never interleave their disable and re-enable
// calls. The lock is a leaf: the work inside must take no other runtime lock.

#include "CorvanePlatform/SpaceFramework.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace corvane {

class WindowServerUpdateSuppressor {
public:
    static constexpr const char* kLockName = "corvane.window-server-update-suppression";

    // Opens the framework itself (never the process image) and keeps it for
    // the suppressor's life.
    WindowServerUpdateSuppressor(Runtime& runtime, SpaceFramework& framework);
    WindowServerUpdateSuppressor(const WindowServerUpdateSuppressor&) = delete;
    WindowServerUpdateSuppressor& operator=(const WindowServerUpdateSuppressor&) = delete;

    // Whether the connection, disable and re-enable entry points were all found.
    bool canSuppress() const { return mainConnection_ && disableUpdate_ && reenableUpdate_; }

    // Runs `work` under the lock with screen updates off when they could be
    // switched off, and on again afterwards (also when `work` throws). After
    // a failed disable nothing is re-enabled.
    template <class Work>
    auto withUpdatesSuppressed(Work&& work) -> std::invoke_result_t<Work&> {
        std::lock_guard<Mutex> guard(*lock_);
        Section section(*this);
        return work();
    }

private:
    // Disables on construction and re-enables on destruction, on one
    // connection id read once.
    class Section {
    public:
        explicit Section(const WindowServerUpdateSuppressor& suppressor);
        ~Section();
        Section(const Section&) = delete;
        Section& operator=(const Section&) = delete;

    private:
        const WindowServerUpdateSuppressor& suppressor_;
        std::optional<SpaceConnectionID> disabledConnection_;
    };

    std::shared_ptr<Mutex> lock_;
    std::shared_ptr<SpaceFrameworkImage> handle_;
    std::optional<MainConnectionIDFunction> mainConnection_;
    std::optional<ScreenUpdateFunction> disableUpdate_;
    std::optional<ScreenUpdateFunction> reenableUpdate_;
};

}  // namespace corvane
