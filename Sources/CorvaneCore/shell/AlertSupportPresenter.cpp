/*
 * Shows the support dialog through the shared alert presenter and acts on the button chosen.
 * present picks between two dialogs, depending on whether an address is configured. Opening the
 * email app falls back to the clipboard when no URL could be opened, and both ways of copying lead
 * to the same kind of notice. The alerts collaborator must be set, as it is used without a check;
 * the others are tested before use.
 */
#include "CorvaneCore/shell/AlertSupportPresenter.hpp"

#include <utility>

#include "CorvaneCore/shell/AlertPresenter.hpp"
#include "CorvanePlatform/Pasteboard.hpp"

namespace corvane {

namespace {

constexpr int kSupportOpenEmailResponse = AlertPresenter::firstButtonResponse;
constexpr int kSupportCopyAddressResponse = AlertPresenter::firstButtonResponse + 1;

// "mailto:" takes the address as it is only when it has nothing a URL would
// read as a separator or a header; anything else is not offered to the
// system's URL handler.
bool supportAddressFitsMailtoURL(const std::string& address) {
    if (address.empty() || address.find('@') == std::string::npos) return false;
    for (const char character : address) {
        const auto byte = static_cast<unsigned char>(character);
        // Keeps only 0x21 to 0x7e: a space, a control character or any byte of a non-ASCII letter,
        // such as 0xC3, refuses the whole address.
        if (byte <= 0x20 || byte >= 0x7f) return false;
        // In a mailto URL "?" would start the header fields, "&" would separate them, "#" would
        // start a fragment and "%" an escape.
        if (character == '?' || character == '#' || character == '&' || character == '/' || character == '%') return false;
    }
    return true;
}

}  // namespace

AlertSupportPresenter::AlertSupportPresenter(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

void AlertSupportPresenter::present() {
    if (collaborators_.supportEmailAddress.empty()) return presentWithoutAddress();
    Alert alert;
    alert.messageText = "Contact Corvane Support";
    alert.informativeText = "Email us at " + collaborators_.supportEmailAddress +
                            ". For technical issues, you can also export diagnostics under Backup & Diagnostics and attach them to your message.";
    alert.buttonTitles = {"Open Email App", "Copy Email Address", "Cancel"};
    // Weak: an answer that comes after the presenter went does nothing.
    collaborators_.alerts->present(alert, nullptr, [weak = weak_from_this()](int response) {
        // weak_from_this is empty unless a shared_ptr owns the presenter; without one, every
        // answer would end here.
        const auto self = weak.lock();
        if (!self) return;
        if (response == kSupportOpenEmailResponse) return self->openEmailApp();
        // Cancel (1002) and a window closed without a button (0) match neither test and do
        // nothing.
        if (response == kSupportCopyAddressResponse && self->copyAddress()) {
            self->presentCopiedConfirmation("The support email address is ready to paste into your preferred email service.");
        }
    });
}

void AlertSupportPresenter::presentWithoutAddress() {
    const Alert alert{Alert::Style::informational, "Contact Corvane Support", kNoAddressText, {"Export Diagnostics…", "Cancel"}};
    collaborators_.alerts->present(alert, nullptr, [weak = weak_from_this()](int response) {
        const auto self = weak.lock();
        // Here the first button is the export, so the same value, 1000, stands for a different
        // action than in the dialog with an address.
        if (self && response == kSupportOpenEmailResponse && self->collaborators_.exportDiagnostics) self->collaborators_.exportDiagnostics();
    });
}

void AlertSupportPresenter::openEmailApp() {
    const std::string& address = collaborators_.supportEmailAddress;
    // Evaluated left to right: an unfit address never reaches openURL, and an unset openURL is
    // never called. A refusal by the handler ends up in the same fallback below.
    if (supportAddressFitsMailtoURL(address) && collaborators_.openURL && collaborators_.openURL("mailto:" + address)) return;
    copyAddress();
    presentCopiedConfirmation("No email app could be opened, so the support address was copied instead.");
}

bool AlertSupportPresenter::copyAddress() {
    // False when there is no pasteboard or the pasteboard reports failure.
    return collaborators_.pasteboard && collaborators_.pasteboard->setPlainText(collaborators_.supportEmailAddress);
}

void AlertSupportPresenter::presentCopiedConfirmation(const std::string& message) {
    collaborators_.alerts->present(Alert{Alert::Style::informational, "Support Email Copied", message, {"OK"}}, nullptr, nullptr);
}

}  // namespace corvane
