#pragma once

// Holds work that must not run while Mission Control is on screen. While the
// user only looks at the overview, the system reports Space and Desktop
// selection changes the user has not committed to; acting on them would move
// focus and re-plan the Desktop behind the overview. Work is kept by key, the
// latest per key, and released in first-deferred order once Mission Control
// is gone, or after at most `maximumDeferral` seconds however long it stays.
//
// Main thread only: the callers are main-thread observers and the poll timer
// runs on the main queue, so there is no lock.

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class MissionControlDeferral : public std::enable_shared_from_this<MissionControlDeferral> {
public:
    using Work = std::function<void()>;

    static constexpr std::string_view kActiveSpaceKey = "active-space";
    static constexpr std::string_view kDesktopSelectionKey = "desktop-selection";
    static constexpr double kDefaultPollInterval = 0.2;
    static constexpr double kDefaultMaximumDeferral = 30.0;

    // `uptime` defaults to the runtime's clock. The timer holds the deferral
    // weakly, so it is made shared.
    static std::shared_ptr<MissionControlDeferral> make(Runtime& runtime, const AppLog& log, std::function<bool()> isPresented,
                                                        std::function<double()> uptime = {}, double pollInterval = kDefaultPollInterval,
                                                        double maximumDeferral = kDefaultMaximumDeferral);
    ~MissionControlDeferral();
    MissionControlDeferral(const MissionControlDeferral&) = delete;
    MissionControlDeferral& operator=(const MissionControlDeferral&) = delete;

    // Runs the work now, or keeps it as the latest work of its key. Work
    // that arrives while other work is held always queues behind it, even
    // when Mission Control has closed in the meantime.
    void performOrDefer(std::string_view key, Work work);

    // One poll step; the timer calls it every `pollInterval` seconds.
    void poll();

    // The keys held, in first-deferred order.
    const std::vector<std::string>& pendingKeys() const { return pendingKeys_; }
    bool isPolling() const { return timer_ != nullptr; }

private:
    MissionControlDeferral(Runtime& runtime, const AppLog& log, std::function<bool()> isPresented, std::function<double()> uptime,
                           double pollInterval, double maximumDeferral);

    void startPolling();
    void stopPolling();
    void release(bool expired);

    Runtime* runtime_;
    const AppLog* log_;
    std::function<bool()> isPresented_;
    std::function<double()> uptime_;
    double pollInterval_;
    double maximumDeferral_;
    std::vector<std::string> pendingKeys_;
    std::map<std::string, Work, std::less<>> pendingWork_;
    std::optional<double> deferredSinceUptime_;
    std::shared_ptr<WorkHandle> timer_;
};

}  // namespace corvane
