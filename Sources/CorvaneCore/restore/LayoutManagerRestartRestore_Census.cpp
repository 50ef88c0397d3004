// The census of a pass: every window of the window server's full list that
// an application could have reopened (layer 0, not transparent, at least
// 100 x 100 points, of another application with a bundle and on a known
// Space), with how long each application has run, and the live Spaces.

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/restore/LayoutManagerRestartRestore.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/system/PlistNumbers.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/WindowServer.hpp"

namespace corvane {

namespace {

// Turns the window server's list into the census a pass matches against. The list and one snapshot
// of the Spaces are taken first; then each row passes through filters, with the tests on the row
// itself ahead of the application and Space lookups. The helpers read bounds and opacity from
// property list values, whose numbers may be signed, unsigned or floating point. A row that fails
// a filter drops only that window, whereas a missing engine, service or list gives no census at
// all.
struct CensusApplication {
    std::string bundleIdentifier;
    std::optional<double> launchDate;
};

// All four parts must be present and numeric. A row with X, Y and Width but no Height gives no
// frame, and the window is then left out.
std::optional<Rect> censusBounds(const PlistValue* bounds) {
    if (bounds == nullptr || bounds->mapValue() == nullptr) return std::nullopt;
    const auto number = [&](std::string_view key) -> std::optional<double> {
        const PlistValue* value = bounds->find(key);
        if (value == nullptr || !value->isNumber()) return std::nullopt;
        if (const auto* integer = value->get<std::int64_t>()) return static_cast<double>(*integer);
        if (const auto* unsignedInteger = value->get<std::uint64_t>()) return static_cast<double>(*unsignedInteger);
        // isNumber() held and both integer types were ruled out, so the value is a double and the
        // pointer is not null.
        return *value->get<double>();
    };
    const auto x = number(window_list_key::kBoundsX);
    const auto y = number(window_list_key::kBoundsY);
    const auto width = number(window_list_key::kBoundsWidth);
    const auto height = number(window_list_key::kBoundsHeight);
    if (!x || !y || !width || !height) return std::nullopt;
    return Rect(*x, *y, *width, *height);
}

// A missing or non-numeric alpha counts as visible, so only a number of 0 or less removes a
// window: 0.01 stays, 0 goes.
bool censusAlphaIsVisible(const PlistValue* alpha) {
    if (alpha == nullptr || !alpha->isNumber()) return true;
    if (const auto* integer = alpha->get<std::int64_t>()) return *integer > 0;
    if (const auto* unsignedInteger = alpha->get<std::uint64_t>()) return *unsignedInteger > 0;
    return *alpha->get<double>() > 0;
}

}  // namespace

// Returns nullopt when no census could be taken, which differs from a census without windows. It
// waits on the model queue for the Spaces, so it must not be called from there.
std::optional<RestartRestoreRun::Census> LayoutManagerRestartRestore::restartRestoreCensus() {
    const auto manager = manager_.lock();
    if (!manager || !windowServer_ || !applications_) return std::nullopt;
    const auto membership = manager->windowSpaceMembershipProvider();
    if (!membership) return std::nullopt;
    const auto list = windowServer_->copyWindowList(window_list_option::kAll);
    const PlistList* rows = list ? list->listValue() : nullptr;
    if (rows == nullptr) return std::nullopt;

    const WorkspaceModelRuntime& model = *manager->collaborators().runtime;
    // Copied out of the model queue once and used both for the Desktop keys and for census.spaces,
    // so the two agree even if the Spaces change while the rows are read.
    const NativeSpaceSnapshot snapshot = model.queue()->syncResult([&] { return model.components().profileStore->spaceProvider().spaceSnapshot(); });
    std::unordered_map<std::uint64_t, std::string> keysBySpaceID;
    for (const auto& space : snapshot.allSpaces) {
        // Each Space is entered under both of its numbers, so an id from the membership provider
        // resolves whichever of the two it is.
        keysBySpaceID[space.id64] = space.key();
        keysBySpaceID[space.managedSpaceID] = space.key();
    }

    const std::int32_t ownPID = manager->collaborators().ownProcessIdentifier;
    const auto& store = manager->placementMemory().windowPlacementStore();
    const double now = runtime_.clock().wallClockSeconds();
    // Remembers failures too: a process without a running application or a bundle is stored as
    // nullopt, and its other windows are turned away without another lookup.
    std::unordered_map<std::int32_t, std::optional<CensusApplication>> applications;
    RestartRestoreRun::Census census;
    for (const auto& row : *rows) {
        if (row.mapValue() == nullptr) continue;
        const auto layer = plist_numbers::exactInteger(row.find(window_list_key::kLayer));
        if (!layer || *layer != 0) continue;
        if (!censusAlphaIsVisible(row.find(window_list_key::kAlpha))) continue;
        const auto windowID = plist_numbers::exactInteger(row.find(window_list_key::kNumber));
        const auto pid = plist_numbers::exactInteger(row.find(window_list_key::kOwnerPID));
        // The range test has to come before the cast below, which would otherwise wrap a large
        // number into the pid of some other process.
        if (!windowID || !pid || *pid < INT32_MIN || *pid > INT32_MAX || *pid == ownPID) continue;
        const auto frame = censusBounds(row.find(window_list_key::kBounds));
        // The limit itself passes: 100 x 100 is kept, 99.5 x 800 is dropped.
        if (!frame || frame->width() < kMinimumCensusSize || frame->height() < kMinimumCensusSize) continue;
        const auto processID = static_cast<std::int32_t>(*pid);
        auto found = applications.find(processID);
        if (found == applications.end()) {
            std::optional<CensusApplication> application;
            if (const auto running = applications_->application(processID)) {
                if (auto bundle = running->bundleIdentifier(); bundle && !bundle->empty()) {
                    application = CensusApplication{std::move(*bundle), running->launchDate()};
                }
            }
            found = applications.emplace(processID, std::move(application)).first;
        }
        if (!found->second) continue;
        const auto spaceIDs = membership->spaceIDs(*windowID);
        if (!spaceIDs || spaceIDs->empty()) continue;

        const CensusApplication& application = *found->second;
        if (application.launchDate) {
            double& runTime = census.runTimes[application.bundleIdentifier];
            // The longest-running process of a bundle counts: launched 40 s and 300 s ago, the
            // entry is 300. A new entry starts at 0, so a launch date later than the wall clock
            // gives 0, not a negative time.
            runTime = std::max(runTime, now - *application.launchDate);
        }
        // Stays false when there is no store or the process identity cannot be read, so true means
        // that an exact entry was found.
        bool hasExactPlacement = false;
        if (store) {
            if (const auto process = restartRestoreProcessIdentity(processID)) {
                hasExactPlacement = store->holdsExactEntry(NativeWindowIdentity{*process, *windowID});
            }
        }
        std::optional<std::string> desktopKey;
        // A window on several Spaces has no single Desktop. It stays in the census without a
        // desktopKey, as does one whose only Space is not in the snapshot.
        if (spaceIDs->size() == 1) {
            if (const auto key = keysBySpaceID.find(*spaceIDs->begin()); key != keysBySpaceID.end()) desktopKey = key->second;
        }
        census.windows.push_back({.windowID = *windowID,
                                  .pid = processID,
                                  .bundleIdentifier = application.bundleIdentifier,
                                  .frame = *frame,
                                  .desktopKey = std::move(desktopKey),
                                  .hasExactPlacement = hasExactPlacement});
    }
    // Spaces of each kind are listed, with a flag telling Desktops from the rest.
    for (const auto& space : snapshot.allSpaces) {
        census.spaces.push_back({space.key(), space.displayIdentifier, space.desktopIndex, space.kind.isDesktop()});
    }
    return census;
}

}  // namespace corvane
