#pragma once

// Shows confirmations and notices: as a sheet on a visible window that shows
// no sheet yet, otherwise as an alert window of its own brought to the
// front (the program usually has no window in front). Several alerts may be
// on screen at once. Each completion runs exactly once, with the chosen
// button's response, or cancelResponse when the alert's window is closed
// another way. Main thread.

#include <functional>
#include <string>
#include <vector>

namespace corvane {

struct Alert {
    enum class Style { informational, warning, critical };

    Style style = Style::informational;
    std::string messageText;
    std::string informativeText;
    // In order; an alert without buttons shows one "OK".
    std::vector<std::string> buttonTitles;
};

// A window an alert may attach to as a sheet. The Qt windows that can carry
// sheets implement it; the presenter finds the widget behind it.
class AlertSheetHost {
public:
    virtual ~AlertSheetHost() = default;
};

class AlertPresenter {
public:
    // The first button answers 1000, the second 1001, and so on.
    static constexpr int firstButtonResponse = 1000;
    static constexpr int cancelResponse = 0;

    virtual ~AlertPresenter() = default;

    // `window` may be null: the alert then gets a window of its own.
    virtual void present(const Alert& alert, AlertSheetHost* window, std::function<void(int response)> completion) = 0;
};

}  // namespace corvane
