#pragma once

// The modal alerts the palette's commands ask with, so they can be answered
// by a script in tests.

#include <optional>
#include <string>

namespace corvane {

class CommandPaletteAlerts {
public:
    // An alert with a text field, an action button and "Cancel".
    struct TextAlert {
        std::string messageText;
        std::string informativeText;
        std::string buttonTitle;
        std::string fieldText;
        std::string fieldLabel;
    };

    // A confirmation with a destructive action button first, then "Cancel".
    struct Confirmation {
        std::string messageText;
        std::string informativeText;
        std::string buttonTitle;
    };

    virtual ~CommandPaletteAlerts() = default;
    // Activates the application and runs the alert with the field's text
    // selected; the typed text on the action button, none on Cancel.
    virtual std::optional<std::string> runTextAlert(const TextAlert& alert) = 0;
    // Activates the application and runs the alert; true on the action button.
    virtual bool runConfirmation(const Confirmation& confirmation) = 0;
};

}  // namespace corvane
