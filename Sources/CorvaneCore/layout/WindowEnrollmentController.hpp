#pragma once

// The process's one store of enrollment intents, automatic placement
// records and frame rejections, behind one lock. It has no persistence:
// everything it holds is lost at quit.
//
// Every operation is one short critical section that calls nothing outside;
// results are copies. A read-modify-write of the rejections or placements
// that must not lose a concurrent writer goes through the locked updates.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/layout/AutomaticEnrollmentIntent.hpp"
#include "CorvaneCore/layout/AutomaticFrameRejection.hpp"
#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

// Where the automatic step placed, or means to place, a window.
struct AutomaticWindowPlacementRecord {
    std::shared_ptr<ManagedWindow> window;
    WindowPlacement placement;
    // The Desktop key the record is bound to; a layout change of that
    // Desktop drops it. A record without one is never dropped that way.
    std::optional<std::string> desktopKey{};
    std::optional<std::int64_t> destinationWorkAreaID{};
};

// Placement records by tracking id, in the order they were first written:
// trimming drops the oldest, never the record just written. Small (at most
// a little over 128 entries), so lookups are linear.
class AutomaticWindowPlacementRecords {
public:
    using Entry = std::pair<Uuid, AutomaticWindowPlacementRecord>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    AutomaticWindowPlacementRecords() = default;
    // Records of a map, in its order.
    AutomaticWindowPlacementRecords(const std::map<Uuid, AutomaticWindowPlacementRecord>& records) : entries_(records.begin(), records.end()) {}

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    const_iterator find(const Uuid& trackingID) const {
        return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.first == trackingID; });
    }
    iterator find(const Uuid& trackingID) {
        return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.first == trackingID; });
    }
    bool contains(const Uuid& trackingID) const { return find(trackingID) != end(); }
    const AutomaticWindowPlacementRecord& at(const Uuid& trackingID) const {
        const auto found = find(trackingID);
        if (found == end()) throw std::out_of_range("no automatic placement record for that tracking id");
        return found->second;
    }
    // Replaces a record in its place, or appends a new one.
    void insert_or_assign(const Uuid& trackingID, AutomaticWindowPlacementRecord record) {
        if (const auto found = find(trackingID); found != end()) {
            found->second = std::move(record);
        } else {
            entries_.emplace_back(trackingID, std::move(record));
        }
    }
    std::size_t erase(const Uuid& trackingID) {
        const auto found = find(trackingID);
        if (found == end()) return 0;
        entries_.erase(found);
        return 1;
    }
    // Removes every record the predicate selects, keeping the others' order.
    template <class Predicate>
    std::size_t eraseIf(Predicate&& predicate) {
        return std::erase_if(entries_, [&](const Entry& entry) { return predicate(entry.first, entry.second); });
    }
    // Drops the oldest records until at most `count` are left.
    void keepNewest(std::size_t count) {
        if (entries_.size() > count) entries_.erase(entries_.begin(), entries_.end() - static_cast<std::ptrdiff_t>(count));
    }

private:
    std::vector<Entry> entries_;
};

class WindowEnrollmentController {
public:
    struct State {
        std::vector<AutomaticFrameRejection> frameRejections{};
        AutomaticWindowPlacementRecords placements{};
        // Oldest first; no list is left empty.
        std::map<std::int32_t, std::vector<AutomaticEnrollmentIntent>> provisionalIntentsByPID{};
        std::map<AutomaticWindowKey, AutomaticEnrollmentIntent> exactIntentsByWindowKey{};
        std::optional<AutomaticEnrollmentIntent> mostRecentExactIntent{};
    };

    WindowEnrollmentController() = default;
    WindowEnrollmentController(const WindowEnrollmentController&) = delete;
    WindowEnrollmentController& operator=(const WindowEnrollmentController&) = delete;

    std::vector<AutomaticFrameRejection> frameRejections() const {
        return state_.withLock([](const State& state) { return state.frameRejections; });
    }
    void setFrameRejections(std::vector<AutomaticFrameRejection> rejections) {
        state_.withLock([&](State& state) { state.frameRejections = std::move(rejections); });
    }
    // Reads, changes and writes back the list in one critical section; the
    // change must not call out.
    template <class F>
    decltype(auto) updateFrameRejections(F&& change) {
        return state_.withLock([&](State& state) -> decltype(auto) { return change(state.frameRejections); });
    }

    AutomaticWindowPlacementRecords placements() const {
        return state_.withLock([](const State& state) { return state.placements; });
    }
    void setPlacements(AutomaticWindowPlacementRecords placements) {
        state_.withLock([&](State& state) { state.placements = std::move(placements); });
    }
    template <class F>
    decltype(auto) updatePlacements(F&& change) {
        return state_.withLock([&](State& state) -> decltype(auto) { return change(state.placements); });
    }

    // Empties both intent maps and forgets the most recent exact intent.
    void clearAllIntents() {
        state_.withLock([](State& state) {
            state.provisionalIntentsByPID.clear();
            state.exactIntentsByWindowKey.clear();
            state.mostRecentExactIntent.reset();
        });
    }

    // Enrollment intents. Two launch dates are compatible when either is
    // absent or both are equal; every lookup by process uses that rule, so
    // an intent captured before the launch date was known fits any window
    // of its process id. A given profile id (a Desktop key) must match; an
    // absent one matches any Desktop.
    //
    // Files the intent under its process id, after the ones already there.
    Uuid addProvisionalIntent(AutomaticEnrollmentIntent intent);
    void removeProvisionalIntent(const Uuid& id);
    std::optional<AutomaticEnrollmentIntent> provisionalIntent(const Uuid& id, std::int32_t pid, const std::optional<Date>& processLaunchDate,
                                                               const std::optional<std::string>& profileID) const;
    bool hasProvisionalIntents(std::int32_t pid, const std::optional<Date>& processLaunchDate) const;
    // True when the matching intents of the process name two or more WorkAreas.
    bool hasConflictingProvisionalIntents(std::int32_t pid, const std::optional<Date>& processLaunchDate,
                                          const std::optional<std::string>& profileID) const;
    // The window's exact intent of that Desktop when it has one; otherwise
    // one provisional intent of its process turned into the window's exact
    // intent: the preferred one (strictly: none when no candidate has that
    // id), else the oldest when all candidates agree on the WorkArea.
    std::optional<AutomaticEnrollmentIntent> promoteIntent(const AutomaticWindowKey& key, const std::optional<Date>& processLaunchDate,
                                                           bool wasFocused, const std::optional<Uuid>& preferredIntentID,
                                                           const std::optional<std::string>& profileID);
    // After the window was enrolled: drops its exact intent, the triggering
    // provisional intent and the provisional siblings of the same launch
    // (equal launch session and destination revision).
    void completeIntent(const AutomaticWindowKey& key, const std::optional<Uuid>& triggeringProvisionalIntentID);
    void clearIntent(const AutomaticWindowKey& key);
    std::optional<AutomaticEnrollmentIntent> exactIntent(const AutomaticWindowKey& key) const {
        return state_.withLock([&](const State& state) -> std::optional<AutomaticEnrollmentIntent> {
            const auto found = state.exactIntentsByWindowKey.find(key);
            if (found == state.exactIntentsByWindowKey.end()) return std::nullopt;
            return found->second;
        });
    }
    // Drops intents older than the maximum age; exactly that age survives.
    void pruneExpiredIntents(double now, double maximumAge);
    // Keeps only intents of other processes than `pid` (when given) and of
    // the given Space generation (when given; older and newer both go).
    void invalidateIntents(const std::optional<std::uint64_t>& spaceGeneration, const std::optional<std::int32_t>& pid);
    // Forgets what the Desktop's old layout decided: its intents, its
    // placement records (whose windows are returned, in record order) and
    // every frame rejection, of all Desktops, since a rejection names none.
    std::vector<std::shared_ptr<ManagedWindow>> invalidateLayoutBoundState(const std::string& profileID);

    // A copy of the whole state, for tests and diagnostics.
    State snapshot() const { return state_.snapshot(); }

private:
    StateLocked<State> state_{State{}, "window-enrollment-controller"};
};

}  // namespace corvane
