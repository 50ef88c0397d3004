#pragma once

// The update check behind the menu's update item and the daily check after
// launch: fetches the verified manifest, decides whether a newer release
// fits the running system, keeps the decision for the menu title and, only
// for a check the user asked for, answers with an alert. At most one fetch
// runs; a request made meanwhile is answered by that fetch. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/archive/UpdatePolicy.hpp"
#include "CorvaneCore/menubar/UpdateCoordinator.hpp"
#include "CorvaneCore/shell/AppReleaseMetadata.hpp"

namespace corvane {

class AlertPresenter;
class DispatchQueue;
class UpdateCheckStateStore;
class UpdateFeedClient;
class UpdateError;

class ManifestUpdateCoordinator final : public UpdateCoordinator, public std::enable_shared_from_this<ManifestUpdateCoordinator> {
public:
    // The automatic check runs when the last successful one is this old.
    static constexpr double automaticCheckInterval = 86'400;

    struct Collaborators {
        std::shared_ptr<DispatchQueue> mainQueue;
        // Absent when the update configuration is invalid: no check can run.
        std::shared_ptr<const UpdateFeedClient> client;
        AppReleaseMetadata currentRelease;
        std::shared_ptr<UpdateCheckStateStore> stateStore;
        // Seconds since 1970.
        std::function<double()> now;
        std::function<MacOSVersion()> systemVersion;
        std::function<bool(const std::string& url)> openURL;
        std::shared_ptr<AlertPresenter> alerts;
        // A build made without update settings: the item says update checks
        // are off, and choosing it tells so instead of failing a check.
        bool isOffInThisBuild = false;
    };

    static constexpr const char* kOffMenuItemTitle = "Update Checks Are Off in This Build…";
    static constexpr const char* kOffTitle = "Update Checks Are Off";
    static constexpr const char* kOffMessage =
        "This build of Corvane was made without update settings, so it does not check for updates. Install a newer build to update it.";

    explicit ManifestUpdateCoordinator(Collaborators collaborators);

    std::string menuItemTitle() const override;
    void check(bool interactive) override;
    // The check after launch, when a day has passed since the last success.
    void checkAutomaticallyIfDue();

    // Keeps the decision, tells the menu, and answers a user's request.
    void receive(const UpdateCheckDecision& decision, bool interactive);
    const std::optional<UpdateCheckDecision>& latestDecision() const { return latestDecision_; }
    bool isChecking() const { return isChecking_; }

private:
    void finishCheck(const std::optional<UpdateCheckDecision>& decision, const std::optional<UpdateError>& error);
    void presentError(const UpdateError& error);
    void presentInformation(const std::string& title, const std::string& message);

    Collaborators collaborators_;
    bool isChecking_ = false;
    bool interactiveCheckRequested_ = false;
    std::optional<UpdateCheckDecision> latestDecision_;
};

}  // namespace corvane
