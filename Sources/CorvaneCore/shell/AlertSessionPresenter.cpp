#include "CorvaneCore/shell/AlertSessionPresenter.hpp"

#include <utility>

#include "CorvaneCore/shell/AlertSession.hpp"
#include "CorvaneCore/shell/AlertWindow.hpp"

namespace corvane {

AlertSessionPresenter::AlertSessionPresenter(std::shared_ptr<AlertWindowFactory> windows) : windows_(std::move(windows)) {}

AlertSessionPresenter::~AlertSessionPresenter() = default;

namespace {

// Alerts of one kind say the same thing with the same choices; the details
// below may differ.
bool isSameKindOfAlert(const Alert& first, const Alert& second) {
    return first.style == second.style && first.messageText == second.messageText && first.buttonTitles == second.buttonTitles;
}

}  // namespace

std::shared_ptr<AlertSession> AlertSessionPresenter::openAlertOfKind(const Alert& alert) const {
    const Alert wanted = AlertSession::prepared(alert);
    for (const auto& [id, session] : sessions_) {
        if (session->hasWindowOfItsOwn() && isSameKindOfAlert(session->alert(), wanted)) return session;
    }
    return nullptr;
}

void AlertSessionPresenter::present(const Alert& alert, AlertSheetHost* window, std::function<void(int response)> completion) {
    AlertSheetHost* sheetHost = window != nullptr && windows_->canCarrySheet(*window) ? window : nullptr;
    // A window of its own is not stacked over another of the same kind:
    // the open one comes forward instead.
    if (sheetHost == nullptr) {
        if (const auto open = openAlertOfKind(alert)) return open->presentAgain(std::move(completion));
    }
    // Two alerts up at once leave the user to guess which one a key answers.
    // The waiting one later gets a window of its own: the window it was
    // asked for may be gone by then.
    if (!sessions_.empty()) {
        waiting_.push_back({alert, std::move(completion)});
        return;
    }
    show(alert, sheetHost, std::move(completion));
}

void AlertSessionPresenter::show(const Alert& alert, AlertSheetHost* sheetHost, std::function<void(int response)> completion) {
    const std::uint64_t id = nextSessionID_++;
    // The session leaves the map before the caller hears the answer, so a
    // completion that presents the next alert sees only the alerts still up,
    // and that alert goes before the waiting ones.
    auto ended = [weak = weak_from_this(), id, completion = std::move(completion)](int response) {
        const auto self = weak.lock();
        if (self) self->sessions_.erase(id);
        if (completion) completion(response);
        if (self) self->showNextWaiting();
    };
    auto session = std::make_shared<AlertSession>(alert, std::move(ended));
    sessions_.emplace(id, session);
    session->prepareWindow(*windows_, sheetHost);
}

void AlertSessionPresenter::showNextWaiting() {
    if (!sessions_.empty() || waiting_.empty()) return;
    WaitingAlert next = std::move(waiting_.front());
    waiting_.pop_front();
    show(next.alert, nullptr, std::move(next.completion));
}

}  // namespace corvane
