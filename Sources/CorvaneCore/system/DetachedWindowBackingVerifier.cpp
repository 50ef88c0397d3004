/*
 * Walks through process identity, the window server's list, Space membership and the application's
 * own Accessibility windows, and gives up at the first that fails to support a detached backing.
 * The Space sets read early are kept and compared with a new reading at the end, so the answer
 * rests on a state that looked the same before and after the Accessibility walk. Absent evidence
 * counts as a no.
 */
#include "CorvaneCore/system/DetachedWindowBackingVerifier.hpp"

#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/system/PlistNumbers.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>

namespace corvane {
namespace {

using SpaceIDs = std::set<std::uint64_t>;

// A set drops a Space reported twice and keeps the ids sorted, which the inclusion test and the
// later equality test both rely on.
SpaceIDs shownSpaceIDs(const SkyLightProbe& probe) {
    SpaceIDs ids;
    for (const auto& space : probe.spaceSnapshot().currentSpaces) ids.insert(space.id64);
    return ids;
}

bool isAvailable(const std::shared_ptr<RunningApplication>& application) {
    return application && !application->isHidden() && !application->isTerminated();
}

// The first row of the full window list with the window's number, when it
// belongs to the process and does not say it is on screen.
bool isOffScreenRecordOf(const std::optional<PlistValue>& allWindows, std::int64_t windowID, ProcessID pid) {
    if (!allWindows || allWindows->listValue() == nullptr) return false;
    const PlistList& rows = *allWindows->listValue();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const PlistValue& entry) {
        return plist_numbers::exactInteger(entry.find(window_list_key::kNumber)) == windowID;
    });
    if (row == rows.end()) return false;
    if (plist_numbers::exactInteger(row->find(window_list_key::kOwnerPID)) != std::int64_t{pid}) return false;
    return !plist_numbers::isTrue(row->find(window_list_key::kIsOnscreen));
}

}  // namespace

DetachedWindowBackingVerifier::DetachedWindowBackingVerifier(Services services, const AXPrivateWindowIdentity& privateWindowIdentity,
                                                             bool privateWindowIDEnabled)
    : services_(services), resolver_(privateWindowIDEnabled ? privateWindowIdentity.resolver() : std::nullopt) {}

bool DetachedWindowBackingVerifier::confirmsDetachedBacking(const NativeWindowIdentity& identity, double deadline) const {
    const auto beforeDeadline = [&] { return services_.clock.uptime() < deadline; };
    // Compares the whole process identity, not just the pid, because a pid can be reused by
    // another process.
    const auto sameInstance = [&] { return ProcessInstanceIdentity::current(identity.process.pid, services_.processServices) == identity.process; };
    const ProcessID pid = identity.process.pid;
    const std::int64_t windowID = identity.windowID;

    // First look: the application lives and the server keeps an off-screen
    // record of the window on every shown Space.
    if (!beforeDeadline() || !sameInstance()) return false;
    const auto application = services_.applications.application(pid);
    if (!isAvailable(application) || !resolver_) return false;
    if (!isOffScreenRecordOf(services_.windowServer.copyWindowList(window_list_option::kAll), windowID, pid)) return false;

    const SkyLightProbe probe(services_.spaceFramework);
    const SpaceIDs shown = shownSpaceIDs(probe);
    const auto placed = probe.spaceIDs(windowID);
    // The empty check matters because an empty set is included in every set and would pass
    // unproven. With Spaces 3 and 7 shown, a window placed on 3, 5 and 7 goes on, while one placed
    // only on 3 is refused.
    if (!placed || shown.empty() || !std::includes(placed->begin(), placed->end(), shown.begin(), shown.end())) return false;

    // The application's own windows, each numbered by the private lookup.
    if (!beforeDeadline()) return false;
    const auto windowsValue = services_.accessibility.copyAttributeValue(services_.accessibility.applicationElement(pid), ax_attribute::kWindows);
    if (!windowsValue || windowsValue->listValue() == nullptr) return false;
    std::set<std::int64_t> applicationWindowIDs;
    for (const PlistValue& entry : *windowsValue->listValue()) {
        const auto element = entry.elementValue();
        // One entry without an element or a valid number voids the whole answer: it could be the
        // very window in question, and skipping it would make that window look absent.
        if (!element) return false;
        if (!beforeDeadline()) return false;
        const auto number = (*resolver_)(*element);
        if (!number || *number < 1) return false;
        applicationWindowIDs.insert(*number);
    }

    // Second look: nothing moved while the windows were read.
    if (!sameInstance() || !isAvailable(application)) return false;
    // The deadline comes last, so time spent on the two Space readings counts too.
    if (shownSpaceIDs(probe) != shown || probe.spaceIDs(windowID) != placed || !beforeDeadline()) return false;

    return windowID >= 1 && !applicationWindowIDs.contains(windowID);
}

}  // namespace corvane
