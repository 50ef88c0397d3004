#include "CorvaneCore/shell/AlertSessionPresenter.hpp"

#include <utility>

#include "CorvaneCore/shell/AlertSession.hpp"
#include "CorvaneCore/shell/AlertWindow.hpp"

namespace corvane {

AlertSessionPresenter::AlertSessionPresenter(std::shared_ptr<AlertWindowFactory> windows) : windows_(std::move(windows)) {}

AlertSessionPresenter::~AlertSessionPresenter() = default;

void AlertSessionPresenter::present(const Alert& alert, AlertSheetHost* window, std::function<void(int response)> completion) {
    const std::uint64_t id = nextSessionID_++;
    // The session leaves the map before the caller hears the answer, so a
    // completion that presents the next alert sees only the alerts still up.
    auto ended = [weak = weak_from_this(), id, completion = std::move(completion)](int response) {
        if (const auto self = weak.lock()) self->sessions_.erase(id);
        if (completion) completion(response);
    };
    auto session = std::make_shared<AlertSession>(alert, std::move(ended));
    sessions_.emplace(id, session);
    AlertSheetHost* sheetHost = window != nullptr && windows_->canCarrySheet(*window) ? window : nullptr;
    session->prepareWindow(*windows_, sheetHost);
}

}  // namespace corvane
