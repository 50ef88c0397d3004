/*
 * Runs the palette's dialogs and answers them from a hook that receives the dialog once it is
 * shown. The run call returns its answer directly, so the hook has to be set beforehand and has to
 * close the dialog by a button or a rejection. The tests then compare the returned value with the
 * way the dialog was closed.
 */
#include "CorvaneCore/palette/ui/QtCommandPaletteAlerts.hpp"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::ensureOffscreenApplication;

// Matches the button's exact text and gives null when there is none. The hooks click the result
// directly, so titles must match those in the alert.
QPushButton* paletteAlertButton(QDialog& dialog, const QString& title) {
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == title) return button;
    }
    return nullptr;
}

TEST(QtCommandPaletteAlerts, ATextAlertAnswersTheTypedTextOnItsButtonAndNothingOnCancel) {
    ensureOffscreenApplication();
    QtCommandPaletteAlerts alerts;
    const CommandPaletteAlerts::TextAlert alert{.messageText = "Save Layout as Preset",
                                                .informativeText = "Give this layout a name to use it on other desktops.",
                                                .buttonTitle = "Save",
                                                .fieldText = "My Layout",
                                                .fieldLabel = "Preset name"};
    bool selectedAtFirst = false;
    bool plainText = true;
    alerts.onShown = [&](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>();
        // Read before setText, which replaces the text and clears the selection.
        selectedAtFirst = field->selectedText() == "My Layout";
        // The flag stays false once one label fails.
        for (auto* label : dialog.findChildren<QLabel*>()) plainText = plainText && label->textFormat() == Qt::PlainText;
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint) << "above the palette";
        field->setText("Coding");
        paletteAlertButton(dialog, "Save")->click();
    };
    // The answer is the edited text, not the initial "My Layout".
    EXPECT_EQ(alerts.runTextAlert(alert), std::optional<std::string>("Coding"));
    EXPECT_TRUE(selectedAtFirst);
    EXPECT_TRUE(plainText);

    alerts.onShown = [](QDialog& dialog) { paletteAlertButton(dialog, "Cancel")->click(); };
    // Cancel gives no value, which stays distinct from an empty string.
    EXPECT_EQ(alerts.runTextAlert(alert), std::nullopt);
}

TEST(QtCommandPaletteAlerts, AConfirmationIsTrueOnlyOnItsActionButton) {
    ensureOffscreenApplication();
    QtCommandPaletteAlerts alerts;
    const CommandPaletteAlerts::Confirmation confirmation{"Delete Layer “Focus”?", "Its windows move to Main.", "Delete"};
    alerts.onShown = [](QDialog& dialog) { paletteAlertButton(dialog, "Delete")->click(); };
    EXPECT_TRUE(alerts.runConfirmation(confirmation));
    // Rejecting closes the dialog without pressing a button.
    alerts.onShown = [](QDialog& dialog) { dialog.reject(); };
    EXPECT_FALSE(alerts.runConfirmation(confirmation));
}

}  // namespace
}  // namespace corvane
