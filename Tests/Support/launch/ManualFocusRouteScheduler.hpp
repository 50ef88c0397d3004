#pragma once

// A focus-route scheduler whose delayed actions run when the test moves its
// clock past them, in the order of their due times.

#include <algorithm>
#include <functional>
#include <vector>

#include "CorvaneCore/launch/WorkspaceFocusEventRouter.hpp"
#include "Support/TestClock.hpp"

namespace corvane::testing {

class ManualFocusRouteScheduler {
public:
    explicit ManualFocusRouteScheduler(TestClock& clock) : clock_(clock) {}

    WorkspaceFocusRouteScheduler scheduler() {
        return {[this](double delay, std::function<void()> action) {
            delays.push_back(delay);
            pending_.push_back({clock_.uptime() + delay, std::move(action)});
        }};
    }

    // Runs every action due by `uptime`, setting the clock to each due time.
    void advanceTo(double uptime) {
        while (true) {
            const auto next = std::ranges::min_element(pending_, {}, &Pending::due);
            if (next == pending_.end() || next->due > uptime) break;
            Pending due = std::move(*next);
            pending_.erase(next);
            clock_.set(std::max(clock_.uptime(), due.due));
            due.action();
        }
        clock_.set(uptime);
    }

    std::size_t pendingCount() const { return pending_.size(); }
    // Every delay asked for, in order.
    std::vector<double> delays;

private:
    struct Pending {
        double due = 0;
        std::function<void()> action;
    };
    TestClock& clock_;
    std::vector<Pending> pending_;
};

}  // namespace corvane::testing
