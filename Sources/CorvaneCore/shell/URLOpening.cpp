#include "CorvaneCore/shell/URLOpening.hpp"

#include "CorvaneCore/shell/AlertPresenter.hpp"

namespace corvane {

namespace {

// A folder or a file is told by its path, as the user finds it in a file
// manager or a terminal; other addresses as they are.
std::string addressAsTheUserNamesIt(const std::string& url) {
    constexpr std::string_view kFileScheme = "file://";
    return url.starts_with(kFileScheme) ? url.substr(kFileScheme.size()) : url;
}

}  // namespace

Alert nothingOpenedAlert(const std::string& url) {
    return Alert{Alert::Style::warning, "Nothing Opened",
                 "No program on this computer opened " + addressAsTheUserNamesIt(url) +
                     ". Open it yourself, or install xdg-utils (its xdg-open opens links and folders) and try again.",
                 {"OK"}};
}

void openURLTellingWhenNothingOpens(const std::function<bool(std::string_view url)>& open, AlertPresenter& alerts, const std::string& url) {
    if (open && open(url)) return;
    alerts.present(nothingOpenedAlert(url), nullptr, nullptr);
}

}  // namespace corvane
