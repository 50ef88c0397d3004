#pragma once

// The one delivery point of the system's application activations. Every
// delivery counts one generation first, so that work begun for an
// activation can tell later whether a newer one has arrived since.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

namespace corvane {

class RunningApplication;

class WorkAreaApplicationActivationProcessor {
public:
    using Handler = std::function<void(const std::shared_ptr<RunningApplication>& application)>;

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // Counts the delivery, then hands the application to the handler (when
    // one is installed).
    void deliver(const std::shared_ptr<RunningApplication>& application) {
        ++generation_;
        if (handler_) handler_(application);
    }
    std::uint64_t generation() const { return generation_; }

private:
    Handler handler_;
    std::uint64_t generation_ = 0;
};

}  // namespace corvane
