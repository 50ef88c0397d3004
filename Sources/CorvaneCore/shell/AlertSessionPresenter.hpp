#pragma once

// The program's alerts: each presented alert is a session of its own, shown
// as a sheet on a window that can carry one, otherwise in a window of its
// own brought to the front. Nothing runs modally: the main loop keeps
// running while an alert is up. One alert is up at a time: asking for the
// one up in a window of its own brings it forward, and any other waits until
// it has ended. Main thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "CorvaneCore/shell/AlertPresenter.hpp"

namespace corvane {

class AlertSession;
class AlertWindowFactory;

class AlertSessionPresenter final : public AlertPresenter, public std::enable_shared_from_this<AlertSessionPresenter> {
public:
    explicit AlertSessionPresenter(std::shared_ptr<AlertWindowFactory> windows);
    ~AlertSessionPresenter() override;

    void present(const Alert& alert, AlertSheetHost* window, std::function<void(int response)> completion) override;

    // The alerts on screen, and those waiting for their turn.
    std::size_t sessionCount() const { return sessions_.size(); }
    std::size_t waitingCount() const { return waiting_.size(); }

private:
    struct WaitingAlert {
        Alert alert;
        std::function<void(int response)> completion;
    };

    // The alert of that kind up in a window of its own, if any.
    std::shared_ptr<AlertSession> openAlertOfKind(const Alert& alert) const;
    void show(const Alert& alert, AlertSheetHost* sheetHost, std::function<void(int response)> completion);
    void showNextWaiting();

    std::shared_ptr<AlertWindowFactory> windows_;
    std::map<std::uint64_t, std::shared_ptr<AlertSession>> sessions_;
    std::deque<WaitingAlert> waiting_;
    std::uint64_t nextSessionID_ = 1;
};

}  // namespace corvane
