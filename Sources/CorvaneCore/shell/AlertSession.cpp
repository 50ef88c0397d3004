/*
 * Carries one alert from its window to its answer. The window's reports lead to choose or
 * windowWillClose, and both go through takeCompletion, so the first gets the completion and a
 * later one finds it empty. A shared_ptr must own the session before prepareWindow is called, or
 * the weak reference there stays empty and no report arrives.
 */
#include "CorvaneCore/shell/AlertSession.hpp"

#include <utility>

namespace corvane {

AlertSession::AlertSession(Alert alert, std::function<void(int response)> completion)
    : alert_(prepared(std::move(alert))), completion_(std::move(completion)) {}

Alert AlertSession::prepared(Alert alert) {
    if (alert.buttonTitles.empty()) alert.buttonTitles.push_back("OK");
    return alert;
}

void AlertSession::prepareWindow(AlertWindowFactory& windows, AlertSheetHost* sheetHost) {
    window_ = windows.makeWindow(alert_, sheetHost);
    isSheet_ = sheetHost != nullptr;
    // Weak: the window lives inside the session, and the session ends while
    // the window's own click is still being handled.
    std::weak_ptr<AlertSession> weak = weak_from_this();
    window_->setHandlers({
        .buttonChosen =
            [weak](int response) {
                if (const auto self = weak.lock()) self->choose(response);
            },
        .willClose =
            [weak] {
                if (const auto self = weak.lock()) self->windowWillClose();
            },
    });
    window_->show();
}

void AlertSession::choose(int response) {
    // Held so that the session outlives the completion, which removes it.
    const auto keepAlive = shared_from_this();
    // Taken before the window is closed, so the handlers are already detached and closing cannot
    // answer with cancel.
    auto completion = takeCompletion();
    if (!completion) return;
    if (window_) window_->close();
    completion(response);
}

void AlertSession::windowWillClose() {
    const auto keepAlive = shared_from_this();
    if (auto completion = takeCompletion()) completion(AlertPresenter::cancelResponse);
}

void AlertSession::presentAgain(std::function<void(int response)> completion) {
    if (window_) window_->bringForward();
    if (!completion) return;
    // Wraps the earlier completion instead of replacing it: after two repeats, one click answers
    // three callers in the order they asked.
    completion_ = [first = std::move(completion_), later = std::move(completion)](int response) {
        if (first) first(response);
        later(response);
    };
}

std::function<void(int response)> AlertSession::takeCompletion() {
    if (window_) window_->setHandlers({});
    // exchange leaves the member definitely empty, which a plain move from a std::function does
    // not promise.
    return std::exchange(completion_, nullptr);
}

}  // namespace corvane
