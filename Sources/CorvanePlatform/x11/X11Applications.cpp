/*
 * Answers what runs on the desktop and who is in front, and hands URLs to the system's opener. A
 * running-application object holds a pid, an instance number and a weak reference to the desktop;
 * its getters fetch the matching record anew and fall back to an empty answer once the desktop or
 * the record is gone. The workspace object forwards lookups to the desktop, which it keeps alive,
 * and adds what X11 itself does not offer: a lookup by window class, an executable's path from
 * /proc, and opening URLs through a detached process.
 */
#include "CorvanePlatform/x11/X11Applications.hpp"

#include "CorvanePlatform/linux/LogindSleepWatcher.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace corvane {

namespace {

// A URL with a scheme of letters, digits, '+', '-' or '.', and no control
// characters; anything else is not handed to another program.
bool x11IsPlausibleURL(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url.front()))) return false;
    for (char c : url.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    for (char c : url) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    return colon + 1 < url.size();
}

// Walks the list by cutting off what stands before each colon. For "/a::/b" it tries /a, skips the
// empty entry, which a shell would read as the current directory, then tries /b. A PATH that is
// set but empty finds nothing; the default list serves only when PATH is unset.
std::optional<std::string> x11FindInPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
    while (!directories.empty()) {
        const auto end = directories.find(':');
        const auto directory = directories.substr(0, end);
        if (!directory.empty()) {
            auto candidate = std::filesystem::path(directory) / program;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        }
        if (end == std::string_view::npos) break;
        directories.remove_prefix(end + 1);
    }
    return std::nullopt;
}

}  // namespace

// The weak reference is locked for the length of the call, so the desktop cannot go away between
// the lookup and the use of the record. The same pattern serves the other getters.
std::optional<std::string> X11RunningApplication::bundleIdentifier() const {
    auto desktop = desktop_.lock();
    auto record = desktop ? desktop->applicationRecord(pid_, instance_) : std::nullopt;
    if (!record || !record->windowClass) return std::nullopt;
    return record->windowClass->className;
}

std::optional<std::string> X11RunningApplication::localizedName() const {
    auto desktop = desktop_.lock();
    auto record = desktop ? desktop->applicationRecord(pid_, instance_) : std::nullopt;
    if (!record) return std::nullopt;
    return x11ApplicationName(*record);
}

// Broadest name first: class, instance, process name. Empty and repeated names are dropped; this
// process's own record, for one, has an empty window-class instance.
std::vector<std::string> X11RunningApplication::otherNames() const {
    auto desktop = desktop_.lock();
    auto record = desktop ? desktop->applicationRecord(pid_, instance_) : std::nullopt;
    if (!record) return {};
    std::vector<std::string> names;
    const auto add = [&names](const std::string& name) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    if (record->windowClass) {
        add(record->windowClass->className);
        add(record->windowClass->instance);
    }
    if (record->processName) add(*record->processName);
    return names;
}

std::optional<double> X11RunningApplication::launchDate() const {
    auto desktop = desktop_.lock();
    auto record = desktop ? desktop->applicationRecord(pid_, instance_) : std::nullopt;
    if (!record || !record->startTime) return std::nullopt;
    return record->startTime->secondsSince1970();
}

// A process that has ended answers regular, since no record says otherwise.
ActivationPolicy X11RunningApplication::activationPolicy() const {
    auto desktop = desktop_.lock();
    auto record = desktop ? desktop->applicationRecord(pid_, instance_) : std::nullopt;
    return record && record->showsOnlyPanels ? ActivationPolicy::accessory : ActivationPolicy::regular;
}

// The record must match both pid and instance, so a new process that was given the same pid does
// not bring this object back to life.
bool X11RunningApplication::isTerminated() const {
    auto desktop = desktop_.lock();
    return !desktop || !desktop->applicationRecord(pid_, instance_);
}

// activateApplication knows only the pid. The instance check before it keeps a request for an
// ended process from raising whichever program has that pid now.
bool X11RunningApplication::activate() {
    auto desktop = desktop_.lock();
    return desktop && !isTerminated() && desktop->activateApplication(pid_);
}

bool X11RunningApplication::isActivationOnItsWay() const {
    auto desktop = desktop_.lock();
    return desktop && desktop->isActivationOnItsWay(pid_);
}

X11ApplicationWorkspace::X11ApplicationWorkspace(std::shared_ptr<X11Desktop> desktop, std::shared_ptr<ProcessServices> processServices,
                                                 std::unique_ptr<LogindSleepWatcher> sleepWatcher)
    : desktop_(std::move(desktop)), processServices_(std::move(processServices)), sleepWatcher_(std::move(sleepWatcher)) {}

// Defined here, where LogindSleepWatcher is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
X11ApplicationWorkspace::~X11ApplicationWorkspace() = default;

std::vector<std::shared_ptr<RunningApplication>> X11ApplicationWorkspace::runningApplications() { return desktop_->runningApplications(); }

std::shared_ptr<RunningApplication> X11ApplicationWorkspace::frontmostApplication() {
    const auto pid = desktop_->frontmostPID();
    return pid > 0 ? desktop_->application(pid) : nullptr;
}

std::shared_ptr<RunningApplication> X11ApplicationWorkspace::application(ProcessID pid) { return desktop_->application(pid); }

std::vector<std::shared_ptr<RunningApplication>> X11ApplicationWorkspace::applications(std::string_view bundleIdentifier) {
    std::vector<std::shared_ptr<RunningApplication>> matching;
    for (auto& app : desktop_->runningApplications()) {
        // An application without a window class yields an empty optional, which equals no string,
        // so it does not match even an empty identifier.
        if (app->bundleIdentifier() == bundleIdentifier) matching.push_back(app);
    }
    return matching;
}

std::optional<std::string> X11ApplicationWorkspace::applicationPath(std::string_view bundleIdentifier) {
    for (const auto& app : applications(bundleIdentifier)) {
        std::error_code error;
        // The link cannot be read once the process has ended, or when the kernel denies access to
        // it; the loop then tries the next process of that class.
        const auto executable = std::filesystem::read_symlink("/proc/" + std::to_string(app->processIdentifier()) + "/exe", error);
        if (!error && !executable.empty()) return executable.string();
    }
    return std::nullopt;
}

void X11ApplicationWorkspace::beep() {
    // The second argument is a percentage relative to the user's bell volume; 0 rings at that
    // volume. The request has no reply to push it out, hence the flush.
    xcb_bell(desktop_->connection().raw(), 0);
    desktop_->connection().flush();
}

bool X11ApplicationWorkspace::openURL(std::string_view url) {
    if (!x11IsPlausibleURL(url)) return false;
    // The opener starts whatever the URL names and reports nothing back, so
    // a folder that is not there is told here.
    constexpr std::string_view kFileScheme = "file://";
    std::error_code error;
    if (url.starts_with(kFileScheme) && !std::filesystem::exists(std::filesystem::path(url.substr(kFileScheme.size())), error)) return false;
    auto opener = x11FindInPath("xdg-open");
    if (!opener) return false;
    return processServices_->spawnDetached(*opener, {std::string(url)}).has_value();
}

}  // namespace corvane
