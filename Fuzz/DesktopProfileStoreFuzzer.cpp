// Opens the layout store on an arbitrary "layouts.json" (the input up to its
// first zero byte) and the per-Desktop layout store on an arbitrary
// "space-layouts.json" (the rest), then lets the Desktop profile store dress
// the profiles of a few Desktops from what they saved, as a start-up would:
// by UUID key, by numeric key and on a second display. Every profile must
// end up with an active layer and the saved sets must stay valid.

#include "CorvaneCore/model/DesktopProfileStore.hpp"

#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "Support/FuzzCheck.hpp"
#include "Support/FuzzEnvironment.hpp"
#include "Support/system/FakeNativeSpaceProvider.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace corvane;

namespace {

NativeSpaceInfo fuzzedDesktop(std::uint64_t id64, std::string uuid, int desktopIndex, std::string display) {
    return NativeSpaceInfo{.id64 = id64, .managedSpaceID = id64, .uuid = std::move(uuid), .displayIdentifier = std::move(display),
                           .desktopIndex = desktopIndex, .kind = NativeSpaceKind::desktop()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::FuzzEnvironment environment;
    static const std::vector<NativeSpaceInfo> desktops{fuzzedDesktop(11, "U1", 1, "D1"), fuzzedDesktop(12, "", 2, "D1"),
                                                       fuzzedDesktop(13, "U3", 3, "D2")};
    environment.emptyFolder();
    const auto [layoutsFile, spaceLayoutsFile] = fuzzing::splitAtFirstZero({data, size});
    environment.writeFile("layouts.json", layoutsFile);
    environment.writeFile("space-layouts.json", spaceLayoutsFile);

    LayoutStore layouts(environment.folder() / "layouts.json", environment.log());
    SpaceLayoutStore spaceLayouts(environment.folder() / "space-layouts.json", environment.log());
    const auto spaces = std::make_shared<testing::FakeNativeSpaceProvider>();
    spaces->show(desktops.front());
    DesktopProfileStore profiles(layouts, spaceLayouts, spaces, environment.log(),
                                 DesktopProfile::Collaborators{.uuidGenerator = std::make_shared<SeededUuidGenerator>(7)});

    for (const auto& desktop : desktops) {
        const auto profile = profiles.profile(desktop);
        CORVANE_FUZZ_CHECK(profile->activeLayer() != nullptr);
        (void)profiles.matchingPresetID(*profile);
        (void)profiles.configuredDesktopConfiguration(*profile);
        try {
            profiles.reconcileLayers(*profile);
        } catch (const SpaceLayoutStoreError&) {
            // The saved sets were unusable, so the choice cannot be saved;
            // the profile is reconciled all the same.
        } catch (const LayoutStoreError&) {
        }
        CORVANE_FUZZ_CHECK(profile->activeLayer() != nullptr);
        profiles.layerSet(desktop.key()).validate();
    }
    profiles.restoreStacks(profiles.snapshotStacks());
    for (const auto& [key, set] : spaceLayouts.layersByNativeSpaceID()) set.validate();
    return 0;
}
