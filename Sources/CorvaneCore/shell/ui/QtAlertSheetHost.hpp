#pragma once

// A window of the program that alerts may attach to as sheets: it names the
// widget they go on. Main thread.

#include "CorvaneCore/shell/AlertPresenter.hpp"

class QWidget;

namespace corvane {

class QtAlertSheetHost : public AlertSheetHost {
public:
    // Null while the window does not exist.
    virtual QWidget* alertSheetWidget() = 0;
};

}  // namespace corvane
