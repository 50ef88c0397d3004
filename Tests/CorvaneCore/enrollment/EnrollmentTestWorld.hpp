/*
 * Builds a small Desktop model on real layout and profile stores, with fakes only for the system
 * side. Tests describe windows through a spec, place them in WorkAreas of a profile's layer and
 * script which Spaces a window belongs to. The stores write into a scratch folder, and IDs come
 * from fixed numbers or a seeded generator, so runs repeat exactly.
 */
#pragma once

// A Desktop model for the enrollment tests: two Desktops ("work" shown and
// "home") on one display, both starting from the 50/50 layout (WorkArea 1
// on the left, 2 on the right), a full-screen Space, and a model queue.

#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestClock.hpp"
#include "Support/system/FakeNativeSpaceProvider.hpp"
#include "WindowRuleExamples.hpp"

#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace corvane::testing {

// A window without an entry gives nullopt, meaning unknown, while an entry with an empty set says
// the window is known to be in no Space. Tests can set up either.
class FakeWindowSpaceMembership final : public WindowSpaceMembershipProviding {
public:
    std::map<std::int64_t, std::set<std::uint64_t>> spacesByWindow;
    std::optional<std::set<std::uint64_t>> spaceIDs(std::int64_t windowID) const override {
        const auto found = spacesByWindow.find(windowID);
        if (found == spacesByWindow.end()) return std::nullopt;
        return found->second;
    }
};

// The defaults describe one complete window. Specs that change only the number still share window
// ID 1000 and pid 300, so tests with several windows must set windowID too if they need distinct
// native identities.
struct EnrollmentWindowSpec {
    std::uint32_t number = 1;
    std::int32_t pid = 300;
    std::string appName = "Mail";
    std::string bundleIdentifier = kMailBundle;
    std::string title = "Inbox";
    // Absent: no window number bound, so no native identity.
    std::optional<std::int64_t> windowID = 1000;
};

inline Uuid windowTrackingID(std::uint32_t number) {
    // Room for the 36 characters of a UUID and the terminating zero. The number is padded to 12
    // digits, so 7 ends in 000000000007, and a 32-bit value has at most 10 digits and always fits.
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-9000-%012u", number);
    return *Uuid::fromString(text);
}

inline std::shared_ptr<ManagedWindow> enrollmentWindow(const EnrollmentWindowSpec& spec) {
    return ManagedWindow::make({
        .element = AXElement::uiObject(spec.pid, spec.number),
        .appElement = AXElement::application(spec.pid),
        .pid = spec.pid,
        .appName = spec.appName,
        .bundleIdentifier = spec.bundleIdentifier,
        .title = spec.title,
        .role = "AXWindow",
        .subrole = "AXStandardWindow",
        .windowID = spec.windowID,
        .windowIDEvidence = CGWindowBindingEvidence::axWindowNumber,
        .isModal = false,
        .processLaunchDate = Date{1000},
        .trackingID = windowTrackingID(spec.number),
        .identityMismatch = std::nullopt,
    });
}

class EnrollmentTestWorld {
public:
    EnrollmentTestWorld() {
        layouts = std::make_unique<LayoutStore>(folder / "layouts.json", log);
        layouts->setDefaultLayoutID("split-50-50");
        spaceLayouts = std::make_unique<SpaceLayoutStore>(folder / "space-layouts.json", log);
        // All three Spaces are known, but only the work Space is current. The snapshot is in place
        // before the profile store receives the provider.
        spaces->setSnapshot({{workSpace, homeSpace, fullScreenSpace}, {workSpace}, workSpace});
        profiles = std::make_unique<DesktopProfileStore>(*layouts, *spaceLayouts, spaces, log,
                                                         DesktopProfile::Collaborators{.uuidGenerator = std::make_shared<SeededUuidGenerator>(3)});
    }

    std::shared_ptr<DesktopProfile> work() { return profiles->profile(workSpace); }
    std::shared_ptr<DesktopProfile> home() { return profiles->profile(homeSpace); }

    // Assigns the window to a WorkArea of the given layer (the active one when none).
    void place(const std::shared_ptr<DesktopProfile>& profile, const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID,
               std::shared_ptr<DesktopLayer> layer = nullptr) {
        // The default is looked up at the time of the call, so the same call can reach another
        // layer after the active one has changed.
        if (!layer) layer = profile->activeLayer();
        profile->setPlacement(WindowPlacement::assigned(profile->nativeSpaceID(), workAreaID), window, layer);
    }

    // A second, inactive layer "Work" on the profile, with the same layout.
    std::shared_ptr<DesktopLayer> addLayer(DesktopProfile& profile, const std::string& name) {
        auto layer = profile.makeLayer(name, *profile.activeLayer());
        // Works on a copy of the layer list and installs it with the unchanged active ID, which is
        // what keeps the new layer inactive.
        auto layers = profile.layers();
        layers.push_back(layer);
        profile.installLayers(layers, profile.activeLayerID());
        return layer;
    }

    static NativeSpaceInfo space(std::uint64_t id, const char* uuid, int desktopIndex, NativeSpaceKind kind = NativeSpaceKind::desktop()) {
        // The one number fills both ID fields, and the display is the same for every Space made
        // here, so these Desktops differ by ID, UUID and index but never by display.
        return NativeSpaceInfo{id, id, uuid, "37D8832A", desktopIndex, kind};
    }

    DeterministicRuntime runtime{deterministicTestOptions()};
    std::shared_ptr<DispatchQueue> modelQueue = runtime.makeSerialQueue("corvane.layout");
    ScratchFolder folder;
    TestClock clock;
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    // Built from the three members above it. Members are initialised in the order they are
    // declared, so the log has to stay below them.
    AppLog log{clock, systemLog, sessionHealth};
    // Keys "display:any|space-uuid:" + UUID equal the rule examples' Desktops.
    NativeSpaceInfo workSpace = space(11, "7B1E2C2A-0000-4000-8000-000000000001", 1);
    NativeSpaceInfo homeSpace = space(12, "7B1E2C2A-0000-4000-8000-000000000002", 2);
    NativeSpaceInfo fullScreenSpace = space(13, "7B1E2C2A-0000-4000-8000-000000000003", 3, NativeSpaceKind::fullScreen());
    std::shared_ptr<FakeNativeSpaceProvider> spaces = std::make_shared<FakeNativeSpaceProvider>();
    std::shared_ptr<FakeWindowSpaceMembership> membership = std::make_shared<FakeWindowSpaceMembership>();
    std::unique_ptr<LayoutStore> layouts;
    std::unique_ptr<SpaceLayoutStore> spaceLayouts;
    // Declared last and therefore destroyed first, before the layout stores, the Space provider
    // and the log it was built with.
    std::unique_ptr<DesktopProfileStore> profiles;
};

}  // namespace corvane::testing
