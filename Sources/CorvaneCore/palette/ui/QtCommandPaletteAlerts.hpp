#pragma once

// The palette's alerts as modal Qt dialogs above the palette: a text alert
// with its labelled field (text selected), the action button and "Cancel";
// a confirmation with its destructive action first, then "Cancel". Main
// thread.

#include <functional>

#include "CorvaneCore/palette/CommandPaletteAlerts.hpp"

class QDialog;

namespace corvane {

class QtCommandPaletteAlerts final : public CommandPaletteAlerts {
public:
    std::optional<std::string> runTextAlert(const TextAlert& alert) override;
    bool runConfirmation(const Confirmation& confirmation) override;

    // Tests answer the dialog while it runs; none runs it for the user.
    std::function<void(QDialog&)> onShown;

private:
    bool runModal(QDialog& dialog);
};

}  // namespace corvane
