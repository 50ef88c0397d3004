#pragma once

// The Launchers pane without its widgets: the launchers the user added and,
// below them, the built-in ones; adding applications, removing added ones
// and resetting the list, each as one launcher-list change; a status line.
// The pane reloads whenever the store reports a change, and an action sets
// its own status after that reload, so its result stays visible. Errors
// never leave the pane: each failing action ends in an alert. Main thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/autotile/LauncherSet.hpp"
#include "CorvaneCore/shell/ViewObservers.hpp"
#include "CorvanePlatform/DesktopSystemNames.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/PlatformLaunchers.hpp"

namespace corvane {

class AlertPresenter;
class AlertSheetHost;
class DispatchQueue;
class LauncherFileStore;
class LauncherStore;
class RunningApplication;

class LauncherSettingsController : public std::enable_shared_from_this<LauncherSettingsController> {
public:
    enum class StatusTone { secondary, orange };

    struct Row {
        std::string name;
        std::string detail;
        // Present exactly for a launcher the user added.
        std::optional<std::string> userBundleIdentifier;
        friend bool operator==(const Row&, const Row&) = default;
    };

    struct OpenPanelRequest {
        std::string title = "Choose Launchers";
        std::string prompt = "Add";
        std::filesystem::path directory;
    };
    using OpenPanel = std::function<void(const OpenPanelRequest&, std::function<void(std::vector<std::filesystem::path>)> chosen)>;

    struct Services {
        std::shared_ptr<LauncherFileStore> store;
        // Runs the change as one launcher-list change and answers the
        // number of tracked windows it detached; throws the change's error.
        std::function<int(const std::function<void(LauncherStore&)>&)> changeLaunchers{};
        std::function<std::vector<std::shared_ptr<RunningApplication>>()> runningApplications{};
        // The installed application's name for a bundle identifier, if any.
        std::function<std::optional<std::string>(const std::string&)> installedApplicationName{};
        std::shared_ptr<AlertPresenter> alerts{};
        std::shared_ptr<DispatchQueue> mainQueue{};
        // Delivers "corvane.launchers-did-change" on the main thread.
        std::shared_ptr<NotificationCenter> notifications{};
        // Where the open panel starts.
        std::filesystem::path applicationsDirectory = "/usr/share/applications";
        // The platform's launchers, whose names the built-in rows show.
        PlatformLaunchers platformLaunchers{};
        // Why an application is refused, in the platform's words.
        LauncherTexts texts{};
    };

    static std::shared_ptr<LauncherSettingsController> make(Services services);
    ~LauncherSettingsController();

    // The rows of the built-in launchers: one per name, sorted by name
    // ignoring case, each naming its identifiers.
    static std::vector<Row> builtInRows(const LauncherSet& builtIns,
                                        const std::function<std::optional<std::string>(const std::string&)>& installedApplicationName,
                                        const PlatformLaunchers& platformLaunchers = {});

    // Set by the window that shows the pane; "Add Launcher…" and
    // "Reset Settings…" need one.
    bool hasWindow = false;
    AlertSheetHost* window = nullptr;
    // The newest view showing the pane answers the panel; every view redraws.
    ViewObservers<void(const OpenPanelRequest&, std::function<void(std::vector<std::filesystem::path>)>)> openPanel;
    ViewObservers<void()> onChange;

    void reload();
    const std::vector<Row>& rows() const { return rows_; }
    bool canSelectRow(std::size_t row) const;
    void selectionChanged(std::set<std::size_t> rows);
    bool removeEnabled() const { return removeEnabled_; }
    bool resetVisible() const { return resetVisible_; }
    const std::string& statusText() const { return statusText_; }
    // The pane's explanation under its title.
    std::string explanation() const;
    const std::string& identityColumnTitle() const { return services_.texts.identityColumnTitle; }
    StatusTone statusTone() const { return statusTone_; }

    void chooseApplications();
    void addApplications(const std::vector<std::filesystem::path>& locations);
    void removeSelectedLaunchers();
    void confirmReset();

private:
    explicit LauncherSettingsController(Services services) : services_(std::move(services)) {}
    void observeStore();
    void setStatus(std::string text, StatusTone tone);
    void showAlert(const std::string& message, const std::string& informative);
    void changed() const;

    Services services_;
    NotificationObserverToken observer_{};
    std::vector<Row> rows_;
    std::set<std::size_t> selectedRows_;
    bool removeEnabled_ = false;
    bool resetVisible_ = false;
    std::string statusText_;
    StatusTone statusTone_ = StatusTone::secondary;
};

}  // namespace corvane
