// Opens the window-placement memory on an arbitrary "window-placements.json",
// as a start-up would, and asks it about every window it read. The store
// keeps exactly what the file decodes to (nothing for a file that does not
// decode), knows every window it read (the first, where two were saved at
// one address), and what it read survives being written and read again; a
// save merged with what it read writes a file the next launch reads.

#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/FuzzCheck.hpp"
#include "Support/FuzzEnvironment.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/system/FakeApplications.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>

using namespace corvane;

namespace {

void askAboutEveryWindow(const WindowPlacementStore& store) {
    for (const auto& [key, desktop] : store.previousDesktops()) {
        for (const auto& layer : desktop.layers) {
            const SavedPlacementLayer asked{layer.layerID.value_or(Uuid()), layer.isMain};
            (void)store.savedSelectedWorkAreaID(key, asked);
            // Of two windows saved at one address, the first is the one kept.
            std::unordered_set<WindowPlacementStore::AddressKey, WindowPlacementStore::AddressKeyHash> addresses;
            for (const auto& window : layer.windows) {
                if (addresses.insert(WindowPlacementStore::AddressKey::of(window.identity)).second) {
                    CORVANE_FUZZ_CHECK(store.holdsExactEntry(window.identity));
                }
                (void)store.previousPlacement(window.identity, key, asked);
                (void)store.previousLayer(window.identity, key);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::FuzzEnvironment environment;
    // A runtime per input: the store opens its own save queue, and a runtime
    // keeps every queue it made (and its thread) for as long as it lives.
    DeterministicRuntime runtime;
    // One saved process still running as the same instance, so that a save
    // keeps some of what was read.
    static const auto processes = [] {
        auto services = std::make_shared<testing::FakeProcessServices>();
        services->setStartTime(700, ProcessStartTime{1'700'000'000, 250'000});
        return services;
    }();
    environment.emptyFolder();
    const auto path = environment.writeFile(WindowPlacementStore::kFileName, {data, size});

    const auto store = std::make_shared<WindowPlacementStore>(runtime, environment.log(), processes, path);
    const auto decoded = window_placement_file::decode(Bytes(data, data + size));
    CORVANE_FUZZ_CHECK(store->previousDesktops() == decoded.value_or(SavedDesktopPlacementMap{}));
    askAboutEveryWindow(*store);

    if (const auto encoded = window_placement_file::encode(store->previousDesktops())) {
        CORVANE_FUZZ_CHECK(window_placement_file::decode(*encoded) == store->previousDesktops());
    }
    // A save runs on the store's own queue (a thread per runtime), and with
    // nothing read it writes the same empty file whatever the input was.
    if (!decoded) return 0;
    store->saveSynchronously({});
    CORVANE_FUZZ_CHECK(window_placement_file::decode(bytesOf(testing::readFile(path))).has_value());
    return 0;
}
