#pragma once

// The "contact support" dialog over the program's alerts: open the e-mail
// application at the support address, or copy the address for the user's
// own mail service. Main thread.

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
        std::string supportEmailAddress;
    };

    explicit AlertSupportPresenter(Collaborators collaborators);

    void present() override;

private:
    void openEmailApp();
    bool copyAddress();
    void presentCopiedConfirmation(const std::string& message);

    Collaborators collaborators_;
};

}  // namespace corvane
