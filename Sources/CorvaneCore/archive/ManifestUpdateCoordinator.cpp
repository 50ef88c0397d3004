/*
 * Carries an update check from request to answer. check() starts the fetch, the fetch callback
 * hops to the main queue, and finishCheck() closes the check and passes a decision to receive() or
 * an error to presentError(). Between the two ends the state lives in isChecking_ and
 * interactiveCheckRequested_. The object must be owned by a shared_ptr: otherwise weak_from_this()
 * yields an empty pointer, the result is dropped and isChecking_ stays true.
 */
#include "CorvaneCore/archive/ManifestUpdateCoordinator.hpp"

#include <utility>

#include "CorvaneCore/archive/UpdateCheckStateStore.hpp"
#include "CorvaneCore/archive/UpdateFeedClient.hpp"
#include "CorvaneCore/shell/AlertPresenter.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

ManifestUpdateCoordinator::ManifestUpdateCoordinator(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

// The off switch wins over a stored decision. A failed check leaves latestDecision_ alone, so an
// update found earlier stays in the title: version "2.4" gives "Update Available: 2.4…".
std::string ManifestUpdateCoordinator::menuItemTitle() const {
    if (collaborators_.isOffInThisBuild) return kOffMenuItemTitle;
    if (latestDecision_ && latestDecision_->updateAvailable) {
        return "Update Available: " + latestDecision_->updateAvailable->versionString + "…";
    }
    return "Check for Updates…";
}

void ManifestUpdateCoordinator::checkAutomaticallyIfDue() {
    // Only a successful fetch records a time, so a failed one does not postpone the next automatic
    // check.
    if (collaborators_.stateStore->shouldCheck(collaborators_.now(), automaticCheckInterval)) {
        check(false);
    }
}

void ManifestUpdateCoordinator::check(bool interactive) {
    if (collaborators_.isOffInThisBuild) {
        if (interactive) presentInformation(kOffTitle, kOffMessage);
        return;
    }
    // Merged rather than assigned, and before the early return: a user's request turns a running
    // quiet check into one that answers, and a quiet request cannot silence a user's.
    interactiveCheckRequested_ = interactiveCheckRequested_ || interactive;
    if (isChecking_) {
        return;
    }
    if (!collaborators_.client) {
        finishCheck(std::nullopt, UpdateError(UpdateError::Code::invalidConfiguration));
        return;
    }
    isChecking_ = true;
    // The coordinator may be gone before the fetch ends, so the callback holds it weakly. The
    // queue is captured on its own, so that the callback need not touch the coordinator until it
    // runs on the main queue.
    std::weak_ptr<ManifestUpdateCoordinator> weak = weak_from_this();
    auto main = collaborators_.mainQueue;
    collaborators_.client->fetch([weak, main](UpdateFeedClient::FetchResult result) {
        main->async([weak, result = std::move(result)] {
            const auto coordinator = weak.lock();
            if (!coordinator) {
                return;
            }
            if (!result) {
                coordinator->finishCheck(std::nullopt, result.error());
                return;
            }
            auto& c = coordinator->collaborators_;
            // Counts as a success even when the decision then finds no newer release.
            c.stateStore->recordSuccessfulCheck(c.now());
            coordinator->finishCheck(UpdatePolicy::decision(*result, c.currentRelease.version, c.systemVersion()), std::nullopt);
        });
    });
}

void ManifestUpdateCoordinator::finishCheck(const std::optional<UpdateCheckDecision>& decision, const std::optional<UpdateError>& error) {
    // Copied before the reset, and both flags are cleared before onChange or an alert runs, so
    // either may start a new check.
    const bool interactive = interactiveCheckRequested_;
    isChecking_ = false;
    interactiveCheckRequested_ = false;
    if (decision) {
        receive(*decision, interactive);
    } else if (error && interactive) {
        presentError(*error);
    }
}

void ManifestUpdateCoordinator::receive(const UpdateCheckDecision& decision, bool interactive) {
    // Stored before onChange runs, so a listener that reads menuItemTitle() gets the new title.
    latestDecision_ = decision;
    if (onChange) {
        onChange();
    }
    if (!interactive) {
        return;
    }
    if (!decision.updateAvailable) {
        presentInformation("Corvane Is Up to Date", "You are using the newest available release.");
        return;
    }
    const VerifiedUpdateRelease release = *decision.updateAvailable;
    Alert alert;
    alert.messageText = "Corvane " + release.versionString + " Is Available";
    alert.informativeText = "A newer release of Corvane is available. Download it now?";
    alert.buttonTitles = {"Download Update", "Later"};
    std::weak_ptr<ManifestUpdateCoordinator> weak = weak_from_this();
    // The handler owns a copy of the URL, so the answer opens the release this alert named even if
    // a later check has replaced latestDecision_. "Download Update" must stay the first title,
    // because the handler tests for the first button.
    collaborators_.alerts->present(alert, nullptr, [weak, url = release.downloadURL](int response) {
        const auto coordinator = weak.lock();
        if (coordinator && response == AlertPresenter::firstButtonResponse) {
            coordinator->collaborators_.openURL(url);
        }
    });
}

void ManifestUpdateCoordinator::presentError(const UpdateError& error) { presentInformation("Could Not Check for Updates", error.what()); }

void ManifestUpdateCoordinator::presentInformation(const std::string& title, const std::string& message) {
    Alert alert;
    alert.messageText = title;
    alert.informativeText = message;
    alert.buttonTitles = {"OK"};
    collaborators_.alerts->present(alert, nullptr, [](int) {});
}

}  // namespace corvane
