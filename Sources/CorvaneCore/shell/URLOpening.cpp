#include "CorvaneCore/shell/URLOpening.hpp"

#include "CorvaneCore/shell/AlertPresenter.hpp"

namespace corvane {

Alert nothingOpenedAlert(const std::string& url) {
    return Alert{Alert::Style::warning, "Nothing Opened",
                 "No program on this computer opened " + url +
                     ". Open it yourself, or install xdg-utils (its xdg-open opens links and folders) and try again.",
                 {"OK"}};
}

void openURLTellingWhenNothingOpens(const std::function<bool(std::string_view url)>& open, AlertPresenter& alerts, const std::string& url) {
    if (open && open(url)) return;
    alerts.present(nothingOpenedAlert(url), nullptr, nullptr);
}

}  // namespace corvane
