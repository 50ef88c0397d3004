/*
 * Reads the previous run's placements at construction, then serves two paths from them. Saves run
 * on the write queue: the snapshot is merged with surviving old entries, encoded, compared with
 * the last bytes written, and put on disk. Lookups search an index by Desktop, layer and window
 * address, confirm the launch date, and in part fall back to the restart slots. New snapshots
 * never enter the lookup maps, so a save does not change what a lookup finds.
 */
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"

#include <cmath>
#include <exception>
#include <map>

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/AtomicFileWriter.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"
#include "CorvaneCore/shell/SettingsFile.hpp"
#include "CorvanePlatform/BoundedFileReader.hpp"
#include "CorvanePlatform/ProcessServices.hpp"

namespace corvane {

namespace {

// The whole file, or none when it cannot be read, is no regular file or is
// larger than any settings file.
std::optional<Bytes> readPlacementFile(const std::filesystem::path& path) {
    // A reader error ends here, so construction goes on as if nothing had been saved.
    try {
        return BoundedFileReader::readIfPresent(path, SettingsFile::kMaximumBytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

WindowPlacementStore::IndexedLayer indexedPlacementLayer(const SavedLayerPlacements& saved) {
    WindowPlacementStore::IndexedLayer layer{saved, {}};
    for (const auto& window : saved.windows) layer.byAddress.try_emplace(WindowPlacementStore::AddressKey::of(window.identity), window);
    return layer;
}

}  // namespace

std::filesystem::path WindowPlacementStore::defaultFileURL(const std::filesystem::path& applicationSupportDirectory) {
    return settingsFolder(applicationSupportDirectory) / kFileName;
}

WindowPlacementStore::WindowPlacementStore(Runtime& runtime, const AppLog& log, std::shared_ptr<ProcessServices> processServices,
                                           std::filesystem::path fileURL)
    : log_(log),
      processServices_(std::move(processServices)),
      fileURL_(std::move(fileURL)),
      writeQueue_(runtime.makeSerialQueue(kWriteQueueLabel, QualityOfService::utility)) {
    readPreviousPlacements();
}

bool WindowPlacementStore::launchDatesAgree(const Date& a, const Date& b) {
    // With a tolerance of 0.001, starts at 100.0 and 100.0005 name one process, while 100.0 and
    // 100.002 do not. Dates reach this check from the file, the process table and callers, so
    // exact equality would be too strict.
    return std::fabs(a.secondsSinceReferenceDate - b.secondsSinceReferenceDate) <= kLaunchDateTolerance;
}

void WindowPlacementStore::readPreviousPlacements() {
    const auto bytes = readPlacementFile(fileURL_);
    if (!bytes) return;
    auto desktops = window_placement_file::decode(*bytes);
    if (!desktops) {
        // Both previous-run maps stay empty, so lookups can answer only from restart slots and the
        // next save carries nothing over.
        log_.layout().info("[placements] Ignoring unreadable saved window placements.");
        return;
    }
    previousDesktops_ = std::move(*desktops);
    for (const auto& [key, desktop] : previousDesktops_) {
        // Layers are indexed in file order, and the searches below return the first match in that
        // order.
        auto& layers = previousByDesktop_[key];
        for (const auto& layer : desktop.layers) layers.push_back(indexedPlacementLayer(layer));
    }
}

// Saving.

void WindowPlacementStore::save(WindowPlacementSnapshot snapshot) {
    // The closure owns its snapshot, so the caller may change the model before the queue gets to
    // it.
    writeQueue_->async([self = shared_from_this(), snapshot = std::move(snapshot)] { self->performSave(snapshot); });
}

void WindowPlacementStore::saveSynchronously(WindowPlacementSnapshot snapshot) {
    writeQueue_->sync([&] { performSave(snapshot); });
}

void WindowPlacementStore::performSave(const WindowPlacementSnapshot& snapshot) {
    const auto bytes = window_placement_file::encode(merged(snapshot));
    // A snapshot that cannot be encoded leaves the file on disk as it was.
    if (!bytes) return;
    write(*bytes);
}

SavedDesktopPlacementMap WindowPlacementStore::merged(const WindowPlacementSnapshot& snapshot) const {
    // The current run's Desktops go in first, and an old entry under the same key is then skipped
    // whole, never mixed in.
    SavedDesktopPlacementMap result = snapshot.desktops;
    // One process-table read per pid and save.
    std::map<std::int32_t, std::optional<Date>> launchDatesByPID;
    // A pid alone is not enough because the system reuses it: a window saved for pid 500 started
    // at 100.0 is dropped when pid 500 now started at 900.0. A pid with no process is remembered
    // too, so it is not asked about again in this save.
    const auto stillRunning = [&](const ProcessInstanceIdentity& process) {
        auto found = launchDatesByPID.find(process.pid);
        if (found == launchDatesByPID.end()) found = launchDatesByPID.emplace(process.pid, runningLaunchDate(process.pid)).first;
        return found->second && launchDatesAgree(*found->second, process.launchDate);
    };
    for (const auto& [key, desktop] : previousDesktops_) {
        // A Desktop initialised this run and missing from the snapshot is empty now.
        if (result.contains(key) || snapshot.initializedDesktopIDs.contains(key)) continue;
        SavedDesktopPlacements kept;
        for (const auto& layer : desktop.layers) {
            // Works on a copy, since the previous-run map must stay as read. Survivors keep their
            // stack positions, gaps included, and the layer keeps its selected WorkArea.
            SavedLayerPlacements survivors = layer;
            std::erase_if(survivors.windows, [&](const SavedWindowPlacement& window) { return !stillRunning(window.identity.process); });
            if (!survivors.windows.empty()) kept.layers.push_back(std::move(survivors));
        }
        if (!kept.layers.empty()) result.emplace(key, std::move(kept));
    }
    return result;
}

std::optional<Date> WindowPlacementStore::runningLaunchDate(std::int32_t pid) const {
    // No answer counts as not running, so without process services the merge carries over no old
    // windows.
    if (!processServices_ || pid < 1) return std::nullopt;
    const auto start = processServices_->startTime(pid);
    if (!start) return std::nullopt;
    // The process table counts from 1970; the conversion puts the start on the same Date scale as
    // the saved launch dates.
    return Date::fromSecondsSince1970(start->secondsSince1970());
}

void WindowPlacementStore::write(const Bytes& bytes) {
    // Saves run one at a time on the write queue, so the comparison and the
    // write need not share one critical section.
    if (lastWritten_.withLock([&](const std::optional<Bytes>& last) { return last == bytes; })) return;
    try {
        createPrivateFolder(fileURL_.parent_path());
        AtomicFileWriter::write(bytes, fileURL_);
    } catch (const std::exception& error) {
        // The remembered bytes are left alone on failure, so a later save with the same content
        // tries again instead of being skipped.
        log_.layout().error(std::string("[placements] Could not save window placements: ") + error.what());
        return;
    }
    lastWritten_.withLock([&](std::optional<Bytes>& last) { last = bytes; });
}

// Lookups.

const WindowPlacementStore::IndexedLayer* WindowPlacementStore::savedLayer(const std::string& nativeSpaceID, const SavedPlacementLayer& layer) const {
    // The returned pointer leads into the previous-run index and stays valid because that index is
    // not modified after construction.
    const auto desktop = previousByDesktop_.find(nativeSpaceID);
    if (desktop == previousByDesktop_.end()) return nullptr;
    for (const auto& entry : desktop->second) {
        // An entry without an id never equals a real id, so older layerless entries are passed
        // over here.
        if (entry.saved.layerID == layer.id) return &entry;
    }
    // Only the main layer may take over a layerless entry. A saved main layer that has a different
    // id is not accepted in its place.
    if (!layer.isMain) return nullptr;
    for (const auto& entry : desktop->second) {
        if (!entry.saved.layerID && entry.saved.isMain) return &entry;
    }
    return nullptr;
}

std::optional<SavedWindowPlacement> WindowPlacementStore::previousPlacement(const NativeWindowIdentity& identity, const std::string& nativeSpaceID,
                                                                            const SavedPlacementLayer& layer) const {
    // The file wins over a restart slot. A hit at the same address with another launch date is a
    // different process, so the search goes on to the slots.
    if (const IndexedLayer* saved = savedLayer(nativeSpaceID, layer)) {
        const auto found = saved->byAddress.find(AddressKey::of(identity));
        if (found != saved->byAddress.end() && launchDatesAgree(found->second.identity.process.launchDate, identity.process.launchDate)) {
            return found->second;
        }
    }
    const auto slot = restartSlot(identity);
    if (!slot || slot->desktopKey != nativeSpaceID) return std::nullopt;
    // A slot with an id fits only that layer; a slot without one fits only the main layer.
    if (slot->layerID ? *slot->layerID != layer.id : !layer.isMain) return std::nullopt;
    // Carries the identity asked about, whereas a match from the file returns the identity as it
    // was saved.
    return SavedWindowPlacement{identity, slot->workAreaID, slot->stackIndex, slot->isFront};
}

std::optional<WindowPlacementStore::PreviousLayer> WindowPlacementStore::exactPreviousLayer(const NativeWindowIdentity& identity,
                                                                                             const std::string& nativeSpaceID) const {
    const auto desktop = previousByDesktop_.find(nativeSpaceID);
    if (desktop == previousByDesktop_.end()) return std::nullopt;
    // Searches all layers of the Desktop, as the caller does not know which one held the window;
    // the first match wins.
    for (const auto& entry : desktop->second) {
        const auto found = entry.byAddress.find(AddressKey::of(identity));
        if (found != entry.byAddress.end() && launchDatesAgree(found->second.identity.process.launchDate, identity.process.launchDate)) {
            return PreviousLayer{entry.saved.layerID, entry.saved.isMain};
        }
    }
    return std::nullopt;
}

std::optional<WindowPlacementStore::PreviousLayer> WindowPlacementStore::previousLayer(const NativeWindowIdentity& identity,
                                                                                        const std::string& nativeSpaceID) const {
    if (auto exact = exactPreviousLayer(identity, nativeSpaceID)) return exact;
    const auto slot = restartSlot(identity);
    if (!slot || slot->desktopKey != nativeSpaceID) return std::nullopt;
    // A slot that names a layer is reported by its id with isMain false; only a slot without an id
    // is reported as main.
    return PreviousLayer{slot->layerID, !slot->layerID};
}

bool WindowPlacementStore::holdsExactEntry(const NativeWindowIdentity& identity) const {
    // Restart slots do not count here, only what the file held.
    for (const auto& [key, desktop] : previousDesktops_) {
        if (exactPreviousLayer(identity, key)) return true;
    }
    return false;
}

std::optional<std::int64_t> WindowPlacementStore::savedSelectedWorkAreaID(const std::string& nativeSpaceID, const SavedPlacementLayer& layer) const {
    // Uses the same layer match as the placement lookup, but has no fallback to restart slots.
    const IndexedLayer* saved = savedLayer(nativeSpaceID, layer);
    if (!saved) return std::nullopt;
    return saved->saved.selectedWorkAreaID;
}

// Restart slots.

std::optional<RestartRestoreSlot> WindowPlacementStore::restartSlot(const NativeWindowIdentity& identity) const {
    // Returns a copy, so callers can use the slot after the lock is released.
    return restartPlacements_.withLock([&](const RestartSlots& slots) -> std::optional<RestartRestoreSlot> {
        const auto found = slots.find(AddressKey::of(identity));
        if (found == slots.end() || !launchDatesAgree(found->second.identity.process.launchDate, identity.process.launchDate)) return std::nullopt;
        return found->second.slot;
    });
}

bool WindowPlacementStore::hasRestartPlacement(const NativeWindowIdentity& identity) const { return restartSlot(identity).has_value(); }

bool WindowPlacementStore::noteRestartPlacement(const RestartRestoreSlot& slot, const NativeWindowIdentity& identity) {
    return restartPlacements_.withLock([&](RestartSlots& slots) {
        const auto found = slots.find(AddressKey::of(identity));
        // The address leaves out the launch date, so the full identity is compared as well. A new
        // process at a reused address therefore replaces the old entry and counts as a change.
        if (found != slots.end() && found->second.identity == identity && found->second.slot == slot) return false;
        slots.insert_or_assign(AddressKey::of(identity), RestartEntry{identity, slot});
        return true;
    });
}

void WindowPlacementStore::forgetRestartPlacement(const NativeWindowIdentity& identity) {
    // Erases by pid and window id alone, whatever launch date was noted; an unknown address
    // changes nothing.
    restartPlacements_.withLock([&](RestartSlots& slots) { slots.erase(AddressKey::of(identity)); });
}

}  // namespace corvane
