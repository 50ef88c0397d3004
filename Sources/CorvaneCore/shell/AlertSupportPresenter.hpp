#pragma once

// The "contact support" dialog over the program's alerts: open the e-mail
// application at the support address, or copy the address for the user's
// own mail service. A build without a support address offers what works
// without one, the diagnostics export, and names no address. Main thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "CorvaneCore/shell/SupportPresenter.hpp"

namespace corvane {

class AlertPresenter;
class Pasteboard;

class AlertSupportPresenter final : public SupportPresenter, public std::enable_shared_from_this<AlertSupportPresenter> {
public:
    struct Collaborators {
        std::shared_ptr<AlertPresenter> alerts;
        std::shared_ptr<Pasteboard> pasteboard;
        // Opens a URL with the system's handler; false when nothing did.
        std::function<bool(std::string_view url)> openURL;
        // Empty: this build has none.
        std::string supportEmailAddress;
        // Saves the diagnostics document where the user chooses.
        std::function<void()> exportDiagnostics{};
    };

    static constexpr const char* kNoAddressText =
        "This build of Corvane names no support address. To report a problem, export diagnostics and attach the file to your report.";

    explicit AlertSupportPresenter(Collaborators collaborators);

    void present() override;

private:
    void presentWithoutAddress();
    void openEmailApp();
    bool copyAddress();
    void presentCopiedConfirmation(const std::string& message);

    Collaborators collaborators_;
};

}  // namespace corvane
