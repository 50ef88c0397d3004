/*
 * Keeps the list, selection and status line of the excluded-apps pane in step with the store.
 * Adding, removing and resetting each write to the store first, then reload from it, and set their
 * own status only after that, because reload may choose a different text. Callbacks from the panel
 * and the alert hold the controller weakly and move to the main queue when there is one.
 */
#include "CorvaneCore/settings/AppExclusionSettingsController.hpp"
#include "CorvaneCore/shell/ExceptionDescription.hpp"

#include <exception>

#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AlertPresenter.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

// The constructor is private, so std::make_shared can't reach it. Shared ownership is required,
// because the callbacks rely on weak_from_this.
std::shared_ptr<AppExclusionSettingsController> AppExclusionSettingsController::make(Services services) {
    return std::shared_ptr<AppExclusionSettingsController>(new AppExclusionSettingsController(std::move(services)));
}

void AppExclusionSettingsController::changed() const {
    onChange.notify();
}

void AppExclusionSettingsController::reload() {
    exclusions_ = services_.store->all();
    // Rows are positions in the old list and could point at other apps in the new one.
    selectedRows_.clear();
    removeEnabled_ = false;
    if (const auto warning = services_.store->recovery().warning()) {
        statusText_ = *warning;
        statusTone_ = StatusTone::orange;
    } else {
        // A list that is no longer empty must not keep saying so (an add that failed part-way sets no status).
        if (exclusions_.empty()) statusText_ = "No apps are excluded.";
        else if (statusText_ == "No apps are excluded.") statusText_.clear();
        statusTone_ = StatusTone::secondary;
    }
    changed();
}

void AppExclusionSettingsController::selectionChanged(std::set<std::size_t> rows) {
    selectedRows_ = std::move(rows);
    removeEnabled_ = !selectedRows_.empty();
    changed();
}

void AppExclusionSettingsController::showError(const std::exception_ptr& error) {
    if (services_.alerts) services_.alerts->present(Alert{Alert::Style::warning, describeException(error), {}, {}}, window, [](int) {});
}

// Passes every stored exclusion, not just the new ones. A result of 0 can mean no callback,
// nothing detached or an exception.
int AppExclusionSettingsController::detachExcluded() {
    if (!services_.applyUserAppExclusions) return 0;
    try {
        return services_.applyUserAppExclusions(services_.store->bundleIdentifiers());
    } catch (...) {
        // The exclusion is saved either way; windows still tracked follow at their next event.
        return 0;
    }
}

void AppExclusionSettingsController::chooseApplications() {
    // Asking needs both a window and a view registered to answer the panel.
    if (!hasWindow || !openPanel) return;
    std::weak_ptr<AppExclusionSettingsController> weakSelf = weak_from_this();
    // The panel may be answered after the pane is gone; the weak pointer then makes the answer do
    // nothing.
    openPanel.askNewest({.directory = services_.applicationsDirectory}, [weakSelf, main = services_.mainQueue](std::vector<std::filesystem::path> chosen) {
        const auto add = [weakSelf, chosen = std::move(chosen)] {
            if (const auto self = weakSelf.lock()) self->addApplications(chosen);
        };
        if (main) main->async(add);
        else add();
    });
}

// Stops at the first failure but still applies what was stored. If the second of three locations
// throws, the first stays excluded and its windows are detached, the third is not tried, and the
// alert replaces the success status.
void AppExclusionSettingsController::addApplications(const std::vector<std::filesystem::path>& locations) {
    std::exception_ptr failure;
    for (const auto& location : locations) {
        try {
            services_.store->addApplication(location);
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    const int detached = detachExcluded();
    reload();
    if (failure) {
        showError(failure);
        return;
    }
    statusText_ = detached > 0 ? "Exclusions saved; " + std::to_string(detached) + " tracked window(s) were detached." : "Exclusions saved.";
    changed();
}

void AppExclusionSettingsController::removeSelectedApps() {
    if (selectedRows_.empty()) return;
    // The selected rows refer to the list as shown, so a copy keeps them valid while the store
    // shrinks.
    const std::vector<UserAppExclusion> shown = exclusions_;
    std::exception_ptr failure;
    for (auto row = selectedRows_.rbegin(); row != selectedRows_.rend(); ++row) {
        // A row beyond the list is skipped, not treated as a failure.
        if (*row >= shown.size()) continue;
        try {
            services_.store->remove(shown[*row].bundleIdentifier);
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    // This clears selectedRows_, so it must come after the loop that walks it.
    reload();
    // What was removed before a failure is removed for good: its windows come back either way.
    if (services_.readmitWindows) services_.readmitWindows();
    if (failure) {
        showError(failure);
        return;
    }
    statusText_ = "Exclusions updated. Their windows are managed again.";
    changed();
}

void AppExclusionSettingsController::confirmReset() {
    if (!hasWindow || !services_.alerts) return;
    std::weak_ptr<AppExclusionSettingsController> weakSelf = weak_from_this();
    Alert alert{Alert::Style::warning, "Reset Excluded Apps?",
                "This removes every app exclusion and accepts an empty settings file. Apps may become eligible for tiling again.", {"Reset", "Cancel"}};
    services_.alerts->present(alert, window, [weakSelf, main = services_.mainQueue](int response) {
        // Every other answer, Cancel included, leaves the store alone.
        if (response != AlertPresenter::firstButtonResponse) return;
        const auto reset = [weakSelf] {
            const auto self = weakSelf.lock();
            if (!self) return;
            try {
                self->services_.store->reset();
            } catch (...) {
                // After a failed reset the pause stays as it is and no windows are readmitted.
                self->showError(std::current_exception());
                return;
            }
            if (self->services_.managementState) self->services_.managementState->setSafetyPause("excluded-apps", std::nullopt);
            if (self->services_.readmitWindows) self->services_.readmitWindows();
            self->reload();
            // On an empty list reload has just written "No apps are excluded.", so this text must
            // be set after it, with a second notification.
            self->statusText_ = "Excluded-app settings were reset.";
            self->changed();
        };
        if (main) main->async(reset);
        else reset();
    });
}

}  // namespace corvane
