/*
 * Builds rule seeds by joining an open window's own details with the Space it is on and the place
 * the loaded Desktop model gives it. The list, focus and Desktop queries enter the model queue
 * synchronously, blocking their caller, and run the helpers there. The helpers that read the model
 * do not enter the queue themselves, so new callers must already be on it.
 */
#include "CorvaneCore/enrollment/WindowRuleSeedReader.hpp"

#include "CorvaneCore/enrollment/WindowRuleDisplayText.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"

#include <algorithm>

namespace corvane {
namespace {

// Travels as one optional, so a seed's layer and WorkArea fields are filled together or not at
// all.
struct SeedPlace {
    Uuid layerID;
    std::int64_t workAreaID = 0;
    int workAreaNumber = 0;
};

// The model's record of the same real window: by native identity when the
// window has one, else by process instance and Accessibility element.
bool isSameSeedWindow(const ManagedWindow& seeded, const ManagedWindow& tracked) {
    // An identity settles the question alone: a tracked window without one compares unequal and is
    // not given the weaker test below.
    if (const auto identity = seeded.nativeWindowIdentity()) return tracked.nativeWindowIdentity() == identity;
    // The launch date tells a process apart from an earlier one that had the same pid.
    return seeded.pid() == tracked.pid() && seeded.processLaunchDate() == tracked.processLaunchDate() && seeded.element() == tracked.element();
}

// Stops at the first match and starts with the active layer, so that layer wins if the window is
// held in more than one.
std::optional<SeedPlace> seedPlace(const DesktopProfile& profile, const ManagedWindow& window) {
    for (const auto& layer : profile.layersActiveFirst()) {
        for (const auto& [workAreaID, workArea] : layer->workAreas()) {
            for (const auto& tracked : workArea->windows()) {
                if (!isSameSeedWindow(window, *tracked)) continue;
                return SeedPlace{layer->id(), workAreaID, windowRuleWorkAreaNumber(*layer, workAreaID)};
            }
        }
    }
    return std::nullopt;
}

// The UUID ends the key built in windowRuleDesktopLayouts, so Spaces with an empty one would all
// share a single key.
bool hasDesktopKey(const NativeSpaceInfo& space) {
    return space.kind.isDesktop() && !space.displayIdentifier.empty() && !space.uuid.empty();
}

}  // namespace

WindowRuleSeedReader::WindowRuleSeedReader(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

// Answers only when the window is on exactly one Space. A window shown on two Desktops gets none,
// as does one without a window ID or whose Space is not in the snapshot.
std::optional<NativeSpaceInfo> WindowRuleSeedReader::spaceOf(const ManagedWindow& window, const NativeSpaceSnapshot& snapshot) const {
    const auto windowID = window.windowID();
    if (!windowID || !collaborators_.windowSpaceMembershipProvider) return std::nullopt;
    const auto spaceIDs = collaborators_.windowSpaceMembershipProvider->spaceIDs(*windowID);
    if (!spaceIDs || spaceIDs->size() != 1) return std::nullopt;
    const std::uint64_t spaceID = *spaceIDs->begin();
    for (const NativeSpaceInfo& space : snapshot.allSpaces) {
        // The reported number may be either of a Space's two ids, so both are tried.
        if (space.id64 == spaceID || space.managedSpaceID == spaceID) return space;
    }
    return std::nullopt;
}

// Details are added as far as they are known. Without a Space the model is not searched, so the
// place stays absent too; a Desktop whose profile is not loaded still gives its key and name, such
// as "Desktop 3" for index 3.
WindowRuleSeed WindowRuleSeedReader::ruleSeed(const ManagedWindow& window) const {
    DesktopProfileStore& profiles = *collaborators_.profileStore;
    const auto space = spaceOf(window, profiles.spaceProvider().spaceSnapshot());
    std::optional<SeedPlace> place;
    if (space) {
        const auto& loaded = profiles.profilesBySpaceID();
        if (const auto profile = loaded.find(space->key()); profile != loaded.end()) place = seedPlace(*profile->second, window);
    }
    WindowRuleSeed seed;
    seed.applicationName = window.appName();
    seed.bundleIdentifier = window.bundleIdentifier();
    seed.title = collaborators_.shownTitle ? collaborators_.shownTitle(window) : window.title();
    if (space) {
        seed.desktopID = space->desktopManagementKey();
        seed.desktopName = "Desktop " + std::to_string(space->desktopIndex);
    }
    if (place) {
        seed.workAreaID = place->workAreaID;
        seed.workAreaNumber = place->workAreaNumber;
        seed.layerID = place->layerID;
    }
    return seed;
}

bool WindowRuleSeedReader::isSeedable(const std::shared_ptr<ManagedWindow>& window) const {
    return window && window->pid() != collaborators_.ownPID && !window->bundleIdentifier().empty();
}

// Gathers and filters the windows before entering the model queue, so only building the seeds
// holds it. The filter also removes null windows, which the loop relies on.
std::vector<WindowRuleSeed> WindowRuleSeedReader::windowRuleSeeds() const {
    std::vector<std::shared_ptr<ManagedWindow>> windows = collaborators_.visibleWindows(collaborators_.snapshotsProvider());
    std::erase_if(windows, [&](const std::shared_ptr<ManagedWindow>& window) { return !isSeedable(window); });
    std::vector<WindowRuleSeed> seeds;
    collaborators_.modelQueue->sync([&] {
        for (const auto& window : windows) seeds.push_back(ruleSeed(*window));
    });
    // Names compare by character code, so "Zebra" comes before "apple". Equal entries keep the
    // order in which the windows were listed.
    std::stable_sort(seeds.begin(), seeds.end(), [](const WindowRuleSeed& a, const WindowRuleSeed& b) {
        if (a.applicationName != b.applicationName) return a.applicationName < b.applicationName;
        return a.title < b.title;
    });
    return seeds;
}

// The focused window is looked up inside the queue block, so the lookup and the model read happen
// in one turn.
std::optional<WindowRuleSeed> WindowRuleSeedReader::focusedWindowRuleSeed() const {
    std::optional<WindowRuleSeed> seed;
    collaborators_.modelQueue->sync([&] {
        const auto window = collaborators_.commandPaletteFocusedWindow ? collaborators_.commandPaletteFocusedWindow() : nullptr;
        if (isSeedable(window)) seed = ruleSeed(*window);
    });
    return seed;
}

// Does not enter the queue itself, so both callers can use it inside their own block.
std::vector<NativeSpaceInfo> WindowRuleSeedReader::keyedDesktops() const {
    std::vector<NativeSpaceInfo> desktops = collaborators_.profileStore->spaceProvider().spaceSnapshot().allSpaces;
    std::erase_if(desktops, [](const NativeSpaceInfo& space) { return !hasDesktopKey(space); });
    return desktops;
}

std::vector<NativeSpaceInfo> WindowRuleSeedReader::windowRuleDesktops() const {
    std::vector<NativeSpaceInfo> desktops;
    collaborators_.modelQueue->sync([&] { desktops = keyedDesktops(); });
    return desktops;
}

// A Space with UUID "A1" is stored under "display:any|space-uuid:A1", the form a seed's desktopID
// has. If two Spaces share a UUID, they share one entry.
std::map<std::string, DesktopLayerSet> WindowRuleSeedReader::windowRuleDesktopLayouts() const {
    std::map<std::string, DesktopLayerSet> layouts;
    collaborators_.modelQueue->sync([&] {
        for (const NativeSpaceInfo& space : keyedDesktops()) {
            const std::string key = "display:any|space-uuid:" + space.uuid;
            layouts.insert_or_assign(key, collaborators_.profileStore->layerSet(key));
        }
    });
    return layouts;
}

}  // namespace corvane
