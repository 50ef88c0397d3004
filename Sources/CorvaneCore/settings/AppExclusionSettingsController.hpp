#pragma once

// The Excluded Apps pane without its widgets: the excluded applications as
// the store lists them, adding (then detaching the tracked windows of every
// excluded app), removing, and resetting the list, with a one-line status.
// A failure part-way keeps what was stored before it: the pane detaches and
// reloads that, then shows the error in an alert. Main thread.

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/UserAppExclusion.hpp"
#include "CorvaneCore/shell/ViewObservers.hpp"

namespace corvane {

class AlertPresenter;
class AlertSheetHost;
class DispatchQueue;
class ManagementStateController;
class UserAppExclusionFileStore;

class AppExclusionSettingsController : public std::enable_shared_from_this<AppExclusionSettingsController> {
public:
    enum class StatusTone { secondary, orange };

    // What the open panel offers.
    struct OpenPanelRequest {
        std::string title = "Choose Apps to Exclude";
        std::string prompt = "Exclude";
        std::filesystem::path directory;
    };
    using OpenPanel = std::function<void(const OpenPanelRequest&, std::function<void(std::vector<std::filesystem::path>)> chosen)>;

    struct Services {
        std::shared_ptr<UserAppExclusionFileStore> store;
        // One explicit operation detaching every tracked window of these
        // apps; the number detached (0 when refused).
        std::function<int(const std::set<std::string>&)> applyUserAppExclusions;
        // Asks for the next automatic update at once: the windows of apps no
        // longer excluded go back where they were when they were excluded.
        std::function<void()> readmitWindows;
        std::shared_ptr<ManagementStateController> managementState;
        std::shared_ptr<AlertPresenter> alerts;
        std::shared_ptr<DispatchQueue> mainQueue;
        // Where the applications are looked for first.
        std::filesystem::path applicationsDirectory = "/usr/share/applications";
        // The heading of the column of what identifies each application.
        std::string identityColumnTitle = "Bundle Identifier";
    };

    static std::shared_ptr<AppExclusionSettingsController> make(Services services);

    // Set by the window that shows the pane (the Settings window or its
    // own); "Add App…" and "Reset Settings…" need one.
    bool hasWindow = false;
    AlertSheetHost* window = nullptr;
    // The newest view showing the pane answers the panel; every view redraws.
    ViewObservers<void(const OpenPanelRequest&, std::function<void(std::vector<std::filesystem::path>)>)> openPanel;
    ViewObservers<void()> onChange;

    void reload();
    const std::vector<UserAppExclusion>& exclusions() const { return exclusions_; }
    const std::string& statusText() const { return statusText_; }
    StatusTone statusTone() const { return statusTone_; }
    bool removeEnabled() const { return removeEnabled_; }
    const std::string& identityColumnTitle() const { return services_.identityColumnTitle; }

    void selectionChanged(std::set<std::size_t> rows);
    void chooseApplications();
    void addApplications(const std::vector<std::filesystem::path>& locations);
    void removeSelectedApps();
    void confirmReset();

private:
    explicit AppExclusionSettingsController(Services services) : services_(std::move(services)) {}
    void changed() const;
    void showError(const std::exception_ptr& error);
    int detachExcluded();

    Services services_;
    std::vector<UserAppExclusion> exclusions_;
    std::set<std::size_t> selectedRows_;
    std::string statusText_;
    StatusTone statusTone_ = StatusTone::secondary;
    bool removeEnabled_ = false;
};

}  // namespace corvane
