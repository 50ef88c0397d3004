#pragma once

// The program's alerts: each presented alert is a session of its own, shown
// as a sheet on a window that can carry one, otherwise in a window of its
// own brought to the front. Nothing runs modally: the main loop keeps
// running while alerts are up, and several can be up at once, but only one
// window of each kind: asking for an alert that is up in a window of its
// own brings that one forward. Main thread.

#include <cstddef>
#include <cstdint>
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

    // The alerts on screen.
    std::size_t sessionCount() const { return sessions_.size(); }

private:
    // The alert of that kind up in a window of its own, if any.
    std::shared_ptr<AlertSession> openAlertOfKind(const Alert& alert) const;

    std::shared_ptr<AlertWindowFactory> windows_;
    std::map<std::uint64_t, std::shared_ptr<AlertSession>> sessions_;
    std::uint64_t nextSessionID_ = 1;
};

}  // namespace corvane
