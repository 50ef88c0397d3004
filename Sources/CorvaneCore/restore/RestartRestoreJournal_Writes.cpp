// The journal's five write paths, the merge of carried content into every
// save and the recent contents a seal chooses from.

#include "CorvaneCore/restore/RestartRestoreJournal.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "CorvaneCore/restore/RestartRestoreFile.hpp"

namespace corvane {

// Saves look at the switch and the seal only when their work runs, so a
// save queued before a seal began cannot overwrite the sealed file.
bool RestartRestoreJournal::acceptsSaves() const {
    return state_.withLock([](const State& state) { return state.isEnabled && !state.sealed; });
}

void RestartRestoreJournal::save(RestartRestoreContent content, std::set<std::string> initializedDesktopIDs) {
    writeQueue_->async([self = shared_from_this(), content = std::move(content), initialized = std::move(initializedDesktopIDs)] {
        if (!self->acceptsSaves()) return;
        // The merge comes first, so the recent contents and the file both hold the carried
        // windows. An unchanged content still passes through noteRecent, and writeEnvelope then
        // skips the file because force is false.
        self->writeEnvelope(self->noteRecent(self->merged(content, initialized)), std::nullopt, false, false);
    });
}

void RestartRestoreJournal::saveForTermination(RestartRestoreContent content, std::set<std::string> initializedDesktopIDs) {
    writeQueue_->sync([&] {
        // Also refused while sealed, so a quit during power-off does not replace the sealed
        // envelope with one marked as quit cleanly.
        if (!acceptsSaves()) return;
        // Forced, because the content is often the one last saved and only the quitCleanly mark
        // differs. The captures by reference hold because sync waits for the work.
        writeEnvelope(std::make_shared<const RestartRestoreContent>(merged(content, initializedDesktopIDs)), std::nullopt, true, true);
    });
}

void RestartRestoreJournal::beginSeal() {
    const bool enabled = state_.withLock([](State& state) {
        // Set at once on the calling thread, not in the queued work, so saves already waiting in
        // the queue are refused when their turn comes.
        if (state.isEnabled) state.sealed = true;
        return state.isEnabled;
    });
    if (!enabled) return;
    writeQueue_->async([self = shared_from_this()] {
        auto fullest = self->fullestRecent(std::nullopt);
        // With no recent content the journal file stays as it is. The write is forced because the
        // fullest content may already be on disk without a seal.
        if (fullest) self->writeEnvelope(std::make_shared<const RestartRestoreContent>(std::move(*fullest)), self->now_(), false, true);
    });
}

// Does not set the sealed flag itself: beginSeal has to come first if later saves are to be held
// back.
void RestartRestoreJournal::completeSeal(RestartRestoreContent content, std::set<std::string> initializedDesktopIDs) {
    if (!isEnabled()) return;
    writeQueue_->sync([&] {
        // The captured content is always a candidate, so the result is never empty and can be
        // dereferenced below.
        auto fullest = fullestRecent(merged(content, initializedDesktopIDs));
        writeEnvelope(std::make_shared<const RestartRestoreContent>(std::move(*fullest)), now_(), false, true);
    });
}

void RestartRestoreJournal::unseal() {
    const auto [enabled, last] = state_.withLock([](State& state) {
        if (state.isEnabled) state.sealed = false;
        return std::pair{state.isEnabled, state.last};
    });
    if (!enabled || !last) return;
    // After a seal, the last content is the sealed one and equals what is on disk, so only force
    // gets the file rewritten without its seal date.
    writeQueue_->async([self = shared_from_this(), last] { self->writeEnvelope(last, std::nullopt, false, true); });
}

void RestartRestoreJournal::writeEnvelope(SharedContent content, std::optional<Date> sealedAt, bool quitCleanly, bool force) {
    const std::pair<SharedContent, bool> heldAndUnchanged = state_.withLock([&](State& state) {
        // Compares values, not pointers. On a match the pointer already held is kept, so equal
        // contents do not stay in memory twice.
        const bool unchanged = state.lastWrittenContent && *state.lastWrittenContent == *content;
        state.last = unchanged ? state.lastWrittenContent : std::move(content);
        return std::pair{state.last, unchanged};
    });
    const auto& [held, unchanged] = heldAndUnchanged;
    if (unchanged && !force) return;
    const RestartRestoreEnvelope envelope{.schemaVersion = RestartRestoreEnvelope::kSchemaVersion,
                                          .bootSessionUUID = bootSessionUUID_,
                                          .sealedAt = sealedAt,
                                          .quitCleanly = quitCleanly,
                                          .savedAt = now_(),
                                          .content = *held};
    if (!write([&] { return restart_restore_file::encode(envelope); }, journalURL_)) return;
    // Moves forward only after a successful write; after a failed one, the next save of the same
    // content is not mistaken for unchanged and tries again.
    state_.withLock([&](State& state) { state.lastWrittenContent = held; });
}

// Suppose windows are carried for Desktops A and B and only A is initialised: the slots for A are
// dropped in favour of the new content, and those for B are appended along with B's space and
// desktop entry. A carried Desktop with no slots brings nothing along.
RestartRestoreContent RestartRestoreJournal::merged(const RestartRestoreContent& content, const std::set<std::string>& initializedDesktopIDs) const {
    const RestartRestoreContent carried = state_.withLock([](const State& state) { return state.carried; });
    RestartRestoreContent result = content;
    std::set<std::string> keptDesktops;
    for (const auto& slot : carried.windows) {
        if (initializedDesktopIDs.contains(slot.desktopKey)) continue;
        result.windows.push_back(slot);
        keptDesktops.insert(slot.desktopKey);
    }
    std::set<std::string> newSpaceKeys;
    for (const auto& space : content.spaces) newSpaceKeys.insert(space.desktopKey);
    for (const auto& space : carried.spaces) {
        // A space already listed in the new content is not added a second time.
        if (keptDesktops.contains(space.desktopKey) && !newSpaceKeys.contains(space.desktopKey)) result.spaces.push_back(space);
    }
    for (const auto& key : keptDesktops) {
        const auto found = carried.desktops.find(key);
        // try_emplace leaves an existing entry alone, so the new content's layer and WorkArea
        // choices win over the carried ones.
        if (found != carried.desktops.end()) result.desktops.try_emplace(key, found->second);
    }
    return result;
}

RestartRestoreJournal::SharedContent RestartRestoreJournal::noteRecent(RestartRestoreContent content) {
    const Date now = now_();
    return state_.withLock([&](State& state) {
        // Only the newest entry is compared: noting X, Y and X again makes three entries, each
        // with its own replacement time.
        if (!state.recent.empty() && *state.recent.back().content == content) return state.recent.back().content;
        if (!state.recent.empty()) state.recent.back().replacedAt = now;
        std::erase_if(state.recent, [&](const RecentContent& entry) {
            // An entry replaced 60 seconds ago stays and one replaced 61 seconds ago goes. The
            // entry just marked has age zero, so it survives this pass.
            return entry.replacedAt && now.secondsSinceReferenceDate - entry.replacedAt->secondsSinceReferenceDate > kRecentContentSeconds;
        });
        state.recent.push_back({std::make_shared<const RestartRestoreContent>(std::move(content)), std::nullopt});
        return state.recent.back().content;
    });
}

std::optional<RestartRestoreContent> RestartRestoreJournal::fullestRecent(const std::optional<RestartRestoreContent>& latest) const {
    const Date now = now_();
    return state_.withLock([&](const State& state) -> std::optional<RestartRestoreContent> {
        std::vector<const RestartRestoreContent*> candidates;
        if (latest) candidates.push_back(&*latest);
        for (const auto& entry : state.recent) {
            // The age is checked again because noteRecent prunes only when a different content
            // arrives, and time may have passed since then.
            if (!entry.replacedAt || now.secondsSinceReferenceDate - entry.replacedAt->secondsSinceReferenceDate <= kRecentContentSeconds) {
                candidates.push_back(entry.content.get());
            }
        }
        if (candidates.empty()) return std::nullopt;
        // From the newest back, a candidate wins only with strictly more
        // windows: ties go to the newer content, and the content captured at
        // the seal wins only over every recent one.
        const RestartRestoreContent* fullest = candidates.back();
        // With recent window counts 5, 3, 3 from oldest to newest and 5 in the captured content,
        // the search starts at the newest 3, moves to the older 5 and stays there, since the
        // captured 5 is not greater.
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
            if ((*it)->windows.size() > fullest->windows.size()) fullest = *it;
        }
        // Copied while the lock is held, because the candidate pointers may refer to entries owned
        // by the state.
        return *fullest;
    });
}

}  // namespace corvane
