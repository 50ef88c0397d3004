#pragma once

// Opens a link or a folder with the desktop's own handler (xdg-open on
// Linux) and, when nothing opens it, tells the user so in an alert with the
// address to open by hand, instead of doing nothing. Main thread.

#include <functional>
#include <string>
#include <string_view>

namespace corvane {

class AlertPresenter;

struct Alert;

// The alert for an address nothing opened; a file:// address is named by its path.
Alert nothingOpenedAlert(const std::string& url);

// `open` answers whether something opened the address.
void openURLTellingWhenNothingOpens(const std::function<bool(std::string_view url)>& open, AlertPresenter& alerts, const std::string& url);

}  // namespace corvane
