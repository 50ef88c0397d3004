/*
 * Drives the launcher settings pane: it turns the store's lists into rows, tracks which rows may
 * be removed, and carries out adding, removing and resetting. A change notification from the store
 * runs reload, which rebuilds rows, selection and status. Edits run through
 * services_.changeLaunchers, then call reload and then set their own status text, in that order
 * because reload may replace the status. Callbacks from the panel, the reset alert and the
 * notification hold weak pointers, so they do not keep the controller alive.
 */
#include "CorvaneCore/launch/LauncherSettingsController.hpp"

#include <algorithm>
#include <exception>
#include <map>

#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/shell/AlertPresenter.hpp"
#include "CorvaneCore/shell/ExceptionDescription.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

// Doubles as a marker: reload compares the status with this text to tell whether the empty-list
// note is still showing.
const char* const kLauncherPaneOnlyBuiltIns = "Only the built-in launchers are in use.";

// The name shown for a built-in launcher the platform knows.
std::optional<std::string> knownLauncherName(const PlatformLaunchers& launchers, const std::string& identifier) {
    // Compares by the platform's own rule for letter case; the first match wins.
    const LauncherIdentityLess less{launchers.identitiesIgnoreCase};
    for (const PlatformLauncher& launcher : launchers.builtIn) {
        if (less.same(launcher.identifier, identifier)) return launcher.name;
    }
    return std::nullopt;
}

std::string launcherPaneJoined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : separator) + part;
    return joined;
}

}  // namespace

std::shared_ptr<LauncherSettingsController> LauncherSettingsController::make(Services services) {
    // Observing waits until a shared_ptr owns the object, because weak_from_this gives an empty
    // pointer during construction.
    auto controller = std::shared_ptr<LauncherSettingsController>(new LauncherSettingsController(std::move(services)));
    controller->observeStore();
    return controller;
}

LauncherSettingsController::~LauncherSettingsController() {
    if (services_.notifications && observer_.isValid()) services_.notifications->removeObserver(observer_);
}

void LauncherSettingsController::observeStore() {
    if (!services_.notifications || !services_.store) return;
    std::weak_ptr<LauncherSettingsController> weakSelf = weak_from_this();
    // The sender is cast to the same base type that the store uses when it posts, so the two
    // pointers compare equal.
    observer_ = services_.notifications->addObserver(std::string(default_notification::kLaunchersDidChange),
                                                     static_cast<const LauncherStore*>(services_.store.get()), [weakSelf](const Notification&) {
                                                         if (const auto self = weakSelf.lock()) self->reload();
                                                     });
}

std::vector<LauncherSettingsController::Row> LauncherSettingsController::builtInRows(
    const LauncherSet& builtIns, const std::function<std::optional<std::string>(const std::string&)>& installedApplicationName,
    const PlatformLaunchers& platformLaunchers) {
    // Keyed by the shown name, so identifiers that resolve to one name share a row: "b.x" and
    // "a.x", both named Foo, give a single row Foo that lists "a.x, b.x".
    std::map<std::string, std::vector<std::string>, LauncherIdentityLess> groups(LauncherIdentityLess{builtIns.ignoresCase()});
    for (const std::string& identifier : builtIns.bundleIdentifiers) {
        // The platform's table is asked first, then the installed application; the bare identifier
        // remains when neither knows a name.
        std::string name = identifier;
        if (const auto known = knownLauncherName(platformLaunchers, identifier)) {
            name = *known;
        } else if (const auto installed = installedApplicationName ? installedApplicationName(identifier) : std::nullopt) {
            name = *installed;
        }
        groups[name].push_back(identifier);
    }
    // try_emplace leaves an existing group alone, so a name that already has identifiers gets no
    // second row. A new name gets an empty list and reads just "Built in".
    for (const std::string& name : builtIns.appNames) groups.try_emplace(name);

    std::vector<Row> rows;
    for (auto& [name, identifiers] : groups) {
        std::sort(identifiers.begin(), identifiers.end());
        // The empty last field marks the row as built in, and canSelectRow refuses such rows.
        rows.push_back(Row{name, identifiers.empty() ? "Built in" : "Built in \u00B7 " + launcherPaneJoined(identifiers, ", "), std::nullopt});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& left, const Row& right) { return caseFolded(left.name) < caseFolded(right.name); });
    return rows;
}

std::string LauncherSettingsController::explanation() const {
    return "A window you open from a launcher goes to the WorkArea you were in, even an empty one. Corvane ignores launchers' own panels and focus. "
           "Add launchers that aren't built in, such as " +
           services_.texts.paneExamples + " that open a search panel. To stop managing an ordinary app, use Excluded Apps.";
}

void LauncherSettingsController::changed() const {
    onChange.notify();
}

void LauncherSettingsController::reload() {
    rows_.clear();
    const auto launchers = services_.store->userLaunchers();
    for (const UserLauncher& launcher : launchers) rows_.push_back(Row{launcher.displayName, launcher.bundleIdentifier, launcher.bundleIdentifier});
    for (Row& row : builtInRows(services_.store->builtIns(), services_.installedApplicationName, services_.platformLaunchers)) rows_.push_back(std::move(row));
    // The selection holds row indexes, which may point at other launchers once the rows are
    // rebuilt.
    selectedRows_.clear();
    removeEnabled_ = false;
    const LauncherRecoveryState recovery = services_.store->recoveryState();
    // Offered in each state but healthy, so the user can also clear the notice of a restored
    // backup.
    resetVisible_ = recovery != LauncherRecoveryState::healthy();
    // A warning outranks the empty-list note. With neither, a message such as "Launchers saved."
    // survives the reload, because it is not orange and is not the note.
    if (const auto warning = recovery.warning()) {
        statusText_ = *warning;
        statusTone_ = StatusTone::orange;
    } else if (launchers.empty()) {
        statusText_ = kLauncherPaneOnlyBuiltIns;
        statusTone_ = StatusTone::secondary;
    } else if (statusTone_ == StatusTone::orange || statusText_ == kLauncherPaneOnlyBuiltIns) {
        // A warning or the empty-list note no longer describes the list.
        statusText_.clear();
        statusTone_ = StatusTone::secondary;
    }
    changed();
}

bool LauncherSettingsController::canSelectRow(std::size_t row) const { return row < rows_.size() && rows_[row].userBundleIdentifier.has_value(); }

void LauncherSettingsController::selectionChanged(std::set<std::size_t> rows) {
    // Drops built-in rows and indexes past the end, so selecting only built-in rows leaves removal
    // disabled.
    std::erase_if(rows, [this](std::size_t row) { return !canSelectRow(row); });
    selectedRows_ = std::move(rows);
    removeEnabled_ = !selectedRows_.empty();
    changed();
}

void LauncherSettingsController::setStatus(std::string text, StatusTone tone) {
    statusText_ = std::move(text);
    statusTone_ = tone;
    changed();
}

void LauncherSettingsController::showAlert(const std::string& message, const std::string& informative) {
    // Without an alert presenter the message is dropped; without a window the alert is presented
    // with none. The answer is ignored, as there is nothing to choose.
    if (services_.alerts) services_.alerts->present(Alert{Alert::Style::warning, message, informative, {}}, hasWindow ? window : nullptr, [](int) {});
}

void LauncherSettingsController::chooseApplications() {
    if (!hasWindow || !openPanel) return;
    std::weak_ptr<LauncherSettingsController> weakSelf = weak_from_this();
    // The queue is captured by value, so the callback can hand the work over without first
    // reaching for the controller, which may be gone by then.
    openPanel.askNewest({.directory = services_.applicationsDirectory}, [weakSelf, main = services_.mainQueue](std::vector<std::filesystem::path> chosen) {
        const auto add = [weakSelf, chosen = std::move(chosen)] {
            if (const auto self = weakSelf.lock()) self->addApplications(chosen);
        };
        if (main) main->async(add);
        else add();
    });
}

void LauncherSettingsController::addApplications(const std::vector<std::filesystem::path>& locations) {
    std::vector<std::string> refusals;
    std::size_t added = 0;
    std::exception_ptr failure;
    int detached = 0;
    try {
        detached = services_.changeLaunchers([&](LauncherStore&) {
            for (const auto& location : locations) {
                try {
                    // The running applications are asked for again for each location, so each is
                    // judged by what is running at that moment.
                    services_.store->addApplication(location, services_.runningApplications ? services_.runningApplications() : std::vector<std::shared_ptr<RunningApplication>>{});
                    ++added;
                } catch (const LauncherStoreError& error) {
                    // An unavailable list would refuse the remaining locations too, so this ends
                    // the loop. Other LauncherStoreErrors concern one application and are
                    // collected while the loop goes on.
                    if (error == LauncherStoreError::recoveryRequired()) throw;
                    refusals.push_back(error.description());
                }
            }
        });
    } catch (...) {
        failure = std::current_exception();
    }
    // Each addition is written on its own, so the ones before a failure stay
    // added, and what was refused before it is still worth telling.
    reload();
    // Success is reported even when a later location failed. With 2 detached windows the text is
    // "Launchers saved; 2 tracked window(s) were detached."; after a failure detached is still 0.
    if (added > 0) {
        setStatus(detached > 0 ? "Launchers saved; " + std::to_string(detached) + " tracked window(s) were detached." : "Launchers saved.",
                  StatusTone::secondary);
    }
    // Added last, so the refusals that came before the failure are read first.
    if (failure) refusals.push_back(describeException(failure));
    if (refusals.empty()) return;
    // Here the failure is the sole entry and no application was refused by itself, so its text
    // becomes the alert's message without a count.
    if (failure && refusals.size() == 1) {
        showAlert(refusals.front(), "");
        return;
    }
    const std::string message = refusals.size() == 1 ? "One app wasn't added" : std::to_string(refusals.size()) + " apps weren't added";
    showAlert(message, launcherPaneJoined(refusals, "\n\n"));
}

void LauncherSettingsController::removeSelectedLaunchers() {
    if (selectedRows_.empty()) return;
    // Copied out before the first removal: the store posts after each one, and the observer's
    // reload clears both rows_ and selectedRows_.
    std::vector<std::string> identifiers;
    for (const std::size_t row : selectedRows_) {
        if (row < rows_.size() && rows_[row].userBundleIdentifier) identifiers.push_back(*rows_[row].userBundleIdentifier);
    }
    try {
        services_.changeLaunchers([&](LauncherStore&) {
            for (const std::string& identifier : identifiers) services_.store->remove(identifier);
        });
    } catch (...) {
        // Skips the success message. Each removal is saved on its own, so those made before the
        // error stay.
        showAlert(describeException(std::current_exception()), "");
        return;
    }
    reload();
    setStatus("Launchers updated. Their windows can be tiled again.", StatusTone::secondary);
}

void LauncherSettingsController::confirmReset() {
    if (!hasWindow || !services_.alerts) return;
    std::weak_ptr<LauncherSettingsController> weakSelf = weak_from_this();
    Alert alert{Alert::Style::warning, "Reset Launchers?",
                "This removes every launcher you added and accepts an empty settings file. Built-in launchers are unaffected.", {"Reset", "Cancel"}};
    services_.alerts->present(alert, window, [weakSelf, main = services_.mainQueue](int response) {
        // "Reset" is the first button; with another response the list stays as it is.
        if (response != AlertPresenter::firstButtonResponse) return;
        // Locks the weak pointer only when the work runs, since the controller may go away while
        // the alert is open or the work is queued.
        const auto reset = [weakSelf] {
            const auto self = weakSelf.lock();
            if (!self) return;
            try {
                // An empty list passes the store's check, and replaceAll is accepted even while
                // the list is unavailable, when adding and removing are refused.
                self->services_.changeLaunchers([&](LauncherStore&) { self->services_.store->replaceAll({}); });
            } catch (...) {
                self->showAlert(describeException(std::current_exception()), "");
                return;
            }
            self->reload();
            // Set after reload, which has just written the note for an empty list; this message
            // takes its place.
            self->setStatus("Launcher settings were reset.", StatusTone::secondary);
        };
        if (main) main->async(reset);
        else reset();
    });
}

}  // namespace corvane
