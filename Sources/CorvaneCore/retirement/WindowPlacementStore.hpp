#pragma once

// Remembers across launches where every managed window sat, in
// "window-placements.json" in the settings folder. The file is read once, at
// construction; what it held (the previous run's placements) never changes
// during the run and answers every lookup. Each save writes the model's
// current snapshot merged with what still holds of the file read at launch:
// Desktops not initialised this run keep the windows whose process is still
// the same running instance.
//
// The file is written compact with sorted keys, atomically, and only when
// its bytes change; there is no backup copy. A file that does not decode is
// ignored (and replaced by the next save); no bytes make the store throw.
//
// Restart restore notes, in memory only, the slots of windows it is putting
// back; the lookups fall back to them for windows the file does not know.
//
// Saves run one at a time on the serial queue "corvane.window-placements";
// the last bytes written and the restart slots each sit behind their own
// lock. The previous-run maps are fixed at construction and read without a
// lock.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/retirement/RestartRestoreSlot.hpp"
#include "CorvaneCore/retirement/SavedWindowPlacements.hpp"
#include "CorvanePlatform/Bytes.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AppLog;
class ProcessServices;

// Built with std::make_shared: a queued save keeps the store alive until it ran.
class WindowPlacementStore : public std::enable_shared_from_this<WindowPlacementStore> {
public:
    static constexpr const char* kWriteQueueLabel = "corvane.window-placements";
    static constexpr const char* kFileName = "window-placements.json";
    static constexpr int kSchemaVersion = 2;
    // Two launch dates within this many seconds (inclusive) name one process instance.
    static constexpr double kLaunchDateTolerance = 0.001;

    // A window-server address without the launch date; every match by it is
    // confirmed by comparing launch dates.
    struct AddressKey {
        std::int32_t pid = 0;
        std::int64_t windowID = 0;
        static AddressKey of(const NativeWindowIdentity& identity) { return {identity.process.pid, identity.windowID}; }
        friend bool operator==(const AddressKey&, const AddressKey&) = default;
    };
    struct AddressKeyHash {
        std::size_t operator()(const AddressKey& key) const noexcept {
            return std::hash<std::int32_t>{}(key.pid) * 1'000'003 ^ std::hash<std::int64_t>{}(key.windowID);
        }
    };
    // One saved layer with its windows by address (the first of two
    // windows at one address wins).
    struct IndexedLayer {
        SavedLayerPlacements saved;
        std::unordered_map<AddressKey, SavedWindowPlacement, AddressKeyHash> byAddress;
    };
    // A saved layer as a lookup answers it.
    struct PreviousLayer {
        std::optional<Uuid> layerID;
        bool isMain = false;
        friend bool operator==(const PreviousLayer&, const PreviousLayer&) = default;
    };

    // The file in the settings folder of that Application Support folder.
    static std::filesystem::path defaultFileURL(const std::filesystem::path& applicationSupportDirectory);

    // Reads the file at once. `processServices` answers whether a saved
    // window's process still runs as the same instance.
    WindowPlacementStore(Runtime& runtime, const AppLog& log, std::shared_ptr<ProcessServices> processServices, std::filesystem::path fileURL);
    WindowPlacementStore(const WindowPlacementStore&) = delete;
    WindowPlacementStore& operator=(const WindowPlacementStore&) = delete;

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // Queues one save and returns at once.
    void save(WindowPlacementSnapshot snapshot);
    // The same save; returns once it was written or failed, after the saves
    // queued before it.
    void saveSynchronously(WindowPlacementSnapshot snapshot);

    // Lookups, from the previous run's placements and the restart slots.
    std::optional<SavedWindowPlacement> previousPlacement(const NativeWindowIdentity& identity, const std::string& nativeSpaceID,
                                                          const SavedPlacementLayer& layer) const;
    std::optional<PreviousLayer> previousLayer(const NativeWindowIdentity& identity, const std::string& nativeSpaceID) const;
    // The previous run saved that exact window on some Desktop.
    bool holdsExactEntry(const NativeWindowIdentity& identity) const;
    std::optional<std::int64_t> savedSelectedWorkAreaID(const std::string& nativeSpaceID, const SavedPlacementLayer& layer) const;

    // Restart slots, each one critical section. Noting answers whether
    // anything changed: the same slot for the exact same window is a repeat.
    bool noteRestartPlacement(const RestartRestoreSlot& slot, const NativeWindowIdentity& identity);
    void forgetRestartPlacement(const NativeWindowIdentity& identity);
    bool hasRestartPlacement(const NativeWindowIdentity& identity) const;

    // The previous run's placements as read, keys canonical.
    const SavedDesktopPlacementMap& previousDesktops() const { return previousDesktops_; }

    static bool launchDatesAgree(const Date& a, const Date& b);

private:
    struct RestartEntry {
        NativeWindowIdentity identity;
        RestartRestoreSlot slot;
    };
    using RestartSlots = std::unordered_map<AddressKey, RestartEntry, AddressKeyHash>;

    void readPreviousPlacements();
    void performSave(const WindowPlacementSnapshot& snapshot);
    SavedDesktopPlacementMap merged(const WindowPlacementSnapshot& snapshot) const;
    // The start time of the process running under that pid, none when none runs.
    std::optional<Date> runningLaunchDate(std::int32_t pid) const;
    void write(const Bytes& bytes);
    const IndexedLayer* savedLayer(const std::string& nativeSpaceID, const SavedPlacementLayer& layer) const;
    std::optional<PreviousLayer> exactPreviousLayer(const NativeWindowIdentity& identity, const std::string& nativeSpaceID) const;
    std::optional<RestartRestoreSlot> restartSlot(const NativeWindowIdentity& identity) const;

    const AppLog& log_;
    std::shared_ptr<ProcessServices> processServices_;
    std::filesystem::path fileURL_;
    std::shared_ptr<DispatchQueue> writeQueue_;
    SavedDesktopPlacementMap previousDesktops_;
    std::unordered_map<std::string, std::vector<IndexedLayer>> previousByDesktop_;
    StateLocked<std::optional<Bytes>> lastWritten_{std::nullopt, "window-placements.last-written"};
    StateLocked<RestartSlots> restartPlacements_{{}, "window-placements.restart-slots"};
};

// The file's form: schema 2 written, the layerless schema 1 still read.
namespace window_placement_file {

// The Desktops of a readable file with canonical keys; none for anything else.
std::optional<SavedDesktopPlacementMap> decode(const Bytes& bytes);
// Compact, keys sorted; none when the map cannot be written.
std::optional<Bytes> encode(const SavedDesktopPlacementMap& desktops);
// Keys that name one Space meet under its canonical key: the layers of the
// key already canonical first, then those of the others in ascending key
// order, none merged or dropped.
SavedDesktopPlacementMap canonicalized(const SavedDesktopPlacementMap& desktops);

}  // namespace window_placement_file

}  // namespace corvane
