/*
 * Finds the window that has the focus, in the frontmost application or in a given process, and
 * reduces a list of known windows to those that still exist. The focus lookups ask Accessibility
 * for an element and turn it into a ManagedWindow, throwing when there is none instead of
 * returning null. The existence check starts from the window server's list, which is cached
 * briefly, and then compares process launch dates and, on request, asks Accessibility as well.
 */
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/DesktopWindowSearchError.hpp"
#include "CorvaneCore/system/PlistNumbers.hpp"

#include <limits>

namespace corvane {

std::shared_ptr<ManagedWindow> AccessibilityWindowController::focusedWindow() {
    const ProcessID ownPID = processServices_->currentProcessID();
    // This application's own panels and windows never count, and asking
    // Accessibility about ourselves would only cost time.
    if (frontmostApplicationProvider_() == ownPID) throw WindowError::noFocusedWindow();
    requireTrust();

    const AXElement appElement = focusedApplicationElement();
    const ProcessID pid = focusedProcessID(appElement);
    // Repeats the test for our own process because the focused application is read separately from
    // the frontmost one, and the two answers may differ.
    if (pid == ownPID) throw WindowError::noFocusedWindow();

    if (const auto element = focusedWindowElement(appElement)) return managedWindow(*element, appElement, pid);

    // Some applications report no focused window while showing exactly one
    // window that could have it.
    std::shared_ptr<ManagedWindow> onlyManageable;
    // Only a single candidate is accepted. With none, or with two or more, picking one would be a
    // guess, so the lookup throws.
    int manageableCount = 0;
    for (const auto& window : managedWindows(pid, appElement)) {
        if (!manageability(*window).isManageable) continue;
        ++manageableCount;
        onlyManageable = window;
    }
    if (manageableCount == 1) return onlyManageable;
    throw WindowError::noFocusedWindow();
}

std::shared_ptr<ManagedWindow> AccessibilityWindowController::focusedWindow(ProcessID pid) {
    const AXElement element = focusedWindowElementOfProcess(pid);
    return managedWindow(element, accessibility().applicationElement(pid), pid);
}

// Prefers the caller's own object for the focused window, so that its identity is kept. A match
// needs the same process instance and element, not just the same process id. If the instance
// cannot be determined, the list is not consulted at all.
std::shared_ptr<ManagedWindow> AccessibilityWindowController::focusedWindow(ProcessID pid, const std::vector<std::shared_ptr<ManagedWindow>>& among) {
    const AXElement element = focusedWindowElementOfProcess(pid);
    const auto current = ProcessInstanceIdentity::current(pid, *processServices_);
    if (current) {
        for (const auto& window : among) {
            if (window && window->pid() == pid && window->processInstanceIdentity() == current && window->element() == element) return window;
        }
    }
    return managedWindow(element, accessibility().applicationElement(pid), pid);
}

AXElement AccessibilityWindowController::focusedWindowElementOfProcess(ProcessID pid) const {
    if (pid < 1 || pid == processServices_->currentProcessID()) throw WindowError::noFocusedWindow();
    requireTrust();
    const auto element = focusedWindowElement(accessibility().applicationElement(pid));
    if (!element) throw WindowError::noFocusedWindow();
    return *element;
}

ProcessID AccessibilityWindowController::focusedProcessID(const AXElement& applicationElement) const {
    // An element whose process cannot be asked belongs to no process we know.
    return accessibility().pid(applicationElement).value_or(0);
}

// Keeps the given objects in their given order and drops null entries and windows without a usable
// binding. If the window server's list cannot be read it throws, so a failed read is not mistaken
// for closed windows.
std::vector<std::shared_ptr<ManagedWindow>> AccessibilityWindowController::existingWindowsForSearch(
    const std::vector<std::shared_ptr<ManagedWindow>>& windows, bool checksAccessibility) {
    const auto addresses = searchWindowServerAddresses();

    // Each process is looked up once, so ten windows of one process cost one query. A failed
    // lookup is stored as empty and not retried, and the call to at() below finds an entry for
    // every window that is not null.
    std::map<ProcessID, std::optional<ProcessInstanceIdentity>> processes;
    for (const auto& window : windows) {
        if (window && !processes.contains(window->pid())) processes.emplace(window->pid(), ProcessInstanceIdentity::current(window->pid(), *processServices_));
    }

    std::vector<std::shared_ptr<ManagedWindow>> existing;
    for (const auto& window : windows) {
        if (!window) continue;
        const auto binding = window->cgBinding();
        if (!binding || binding->windowID < 1) continue;
        if (!addresses.contains(WindowServerAddress{window->pid(), binding->windowID})) continue;
        const auto& process = processes.at(window->pid());
        if (!process) continue;
        // A process relaunched under the same id no longer has the old windows.
        if (window->processLaunchDate() && *window->processLaunchDate() != process->launchDate) continue;
        // Only an invalid element proves that a window is gone. Other errors, such as those of an
        // application too busy to answer, leave it in the result. The role is read only if the
        // element still belongs to the expected process.
        if (checksAccessibility) {
            const auto owner = accessibility().pid(window->element());
            if (!owner && owner.error() == AXError::invalidUIElement) continue;
            if (owner && *owner == window->pid()) {
                const auto role = accessibility().copyAttributeValue(window->element(), ax_attribute::kRole);
                if (!role && role.error() == AXError::invalidUIElement) continue;
            }
        }
        existing.push_back(window);
    }
    return existing;
}

std::unordered_set<WindowServerAddress> AccessibilityWindowController::searchWindowServerAddresses() {
    // Taken before the list is requested, so a slow answer makes the cache look older than it is,
    // never fresher.
    const double now = runtime_->uptime();
    // The lock is released before the window server is asked. Two callers that both miss may
    // therefore each read the list, and the later store wins.
    auto cached = searchAddressCache_.withLock([&](const std::optional<SearchAddressCache>& cache) -> std::optional<std::unordered_set<WindowServerAddress>> {
        if (cache && now - cache->readAt <= kSearchAddressCacheLifetime) return cache->addresses;
        return std::nullopt;
    });
    if (cached) return std::move(*cached);

    // Every window on every Desktop, off-screen and minimised ones included.
    const auto answer = windowServer_->copyWindowList(window_list_option::kAll);
    if (!answer || answer->listValue() == nullptr) throw DesktopWindowSearchError::snapshotUnavailable();

    std::unordered_set<WindowServerAddress> addresses;
    for (const PlistValue& row : *answer->listValue()) {
        const auto pid = plist_numbers::exactInteger(row.find(window_list_key::kOwnerPID));
        const auto windowID = plist_numbers::exactInteger(row.find(window_list_key::kNumber));
        if (!pid || !windowID) continue;
        // Checked before the cast, because narrowing could turn the number into another process's
        // id: with a 32-bit ProcessID, 4294967297 would become 1.
        if (*pid < std::numeric_limits<ProcessID>::min() || *pid > std::numeric_limits<ProcessID>::max()) continue;
        addresses.insert(WindowServerAddress{static_cast<ProcessID>(*pid), *windowID});
    }
    searchAddressCache_.withLock([&](std::optional<SearchAddressCache>& cache) { cache = SearchAddressCache{addresses, now}; });
    return addresses;
}

}  // namespace corvane
