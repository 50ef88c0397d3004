/*
 * Pairs saved window slots with the windows of one census and gives each slot an outcome. A
 * PlanPass indexes its inputs, re-adopts matches from the previous pass, sets aside slots whose
 * display or Desktop is gone, and plans the rest one application at a time. The steps share
 * outcomes_, where a slot with an entry counts as decided, and used_, which keeps a window from
 * serving two slots. Their order matters, because later steps work only on what earlier ones left
 * open.
 */
#include "CorvaneCore/restore/RestartRestorePlanner.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace corvane {

namespace {

using restart_restore_outcome::Ambiguous;
using restart_restore_outcome::DisplayAbsent;
using restart_restore_outcome::MissingDesktop;
using restart_restore_outcome::Unmatched;
using restart_restore_outcome::WaitingForApp;

// One plan's indexes and bookkeeping.
class PlanPass {
public:
    // The indexes hold pointers into the caller's vectors and slots_ is a reference, so those
    // vectors must outlive the pass and stay unchanged during it.
    PlanPass(const std::vector<RestartRestoreSlot>& slots, const std::vector<RestartRestoreSavedSpace>& savedSpaces,
             const std::vector<RestartRestoreCensusWindow>& census, const std::vector<RestartRestoreLiveSpace>& liveSpaces)
        : slots_(slots) {
        for (const auto& space : savedSpaces) savedByKey_.try_emplace(space.desktopKey, &space);
        for (const auto& space : liveSpaces) {
            liveByKey_.try_emplace(space.key, &space);
            liveDisplays_.insert(space.displayIdentifier);
        }
        for (const auto& window : census) {
            // A window with no known Desktop, or one already placed exactly, never becomes a
            // candidate, so no tier can claim it.
            if (!window.desktopKey || window.hasExactPlacement) continue;
            candidates_.push_back(&window);
            candidateByID_.try_emplace(window.windowID, &window);
        }
    }

    // Runs before pendingByBundle, so that a window matched earlier stays with its slot even if
    // its frame or Desktop has changed since. The tier is carried over, while setMatched works out
    // needsMove again from the present census.
    void keepPreviousMatches(const RestartRestoreMatches& previous) {
        for (const auto& [index, match] : previous) {
            if (index >= slots_.size()) continue;
            const auto candidate = candidateByID_.find(match.windowID);
            // Gone, or now exactly placed: the slot is planned again.
            if (candidate == candidateByID_.end() || used_.contains(match.windowID)) continue;
            setMatched(index, *candidate->second, match.tier);
        }
    }

    // The slots whose Desktop can take a window now, grouped by application.
    std::map<std::string, std::vector<std::size_t>> pendingByBundle() {
        std::map<std::string, std::vector<std::size_t>> groups;
        for (std::size_t index = 0; index < slots_.size(); ++index) {
            if (outcomes_.contains(index)) continue;
            const auto& slot = slots_[index];
            // The display is tested first: a Desktop of an unplugged display is also missing.
            if (const auto saved = savedByKey_.find(slot.desktopKey); saved != savedByKey_.end() && !liveDisplays_.contains(saved->second->displayIdentifier)) {
                outcomes_[index] = DisplayAbsent{};
            } else if (!liveByKey_.contains(slot.desktopKey)) {
                outcomes_[index] = MissingDesktop{};
            } else {
                groups[slot.bundleIdentifier].push_back(index);
            }
        }
        return groups;
    }

    void planGroup(const std::string& bundle, std::vector<std::size_t> group, bool isSettled) {
        // Lower stack indexes choose first when several slots could take the same window; equal
        // indexes keep their saved order.
        std::ranges::stable_sort(group, [&](std::size_t a, std::size_t b) { return slots_[a].stackIndex < slots_[b].stackIndex; });
        std::vector<const RestartRestoreCensusWindow*> windows;
        for (const auto* window : candidates_) {
            if (window->bundleIdentifier == bundle) windows.push_back(window);
        }
        matchInPlace(group, windows);
        // Until the application settles, more of its windows may still appear, so a match by frame
        // or sole window could pick the wrong one. try_emplace leaves the in-place matches as they
        // are and marks only the others as waiting.
        if (!isSettled) {
            for (auto index : group) outcomes_.try_emplace(index, WaitingForApp{});
            return;
        }
        matchByFrame(bundle, group, windows);
        matchSoleWindow(bundle, group, windows);
        for (auto index : group) outcomes_.try_emplace(index, Unmatched{});
    }

    // Empties outcomes_, so it has to be the last call on a pass.
    RestartRestoreOutcomes take() { return std::move(outcomes_); }

private:
    void matchInPlace(const std::vector<std::size_t>& group, const std::vector<const RestartRestoreCensusWindow*>& windows) {
        for (auto index : group) {
            const auto& slot = slots_[index];
            if (!slot.frame) continue;
            const auto found = std::ranges::find_if(windows, [&](const RestartRestoreCensusWindow* window) {
                return !used_.contains(window->windowID) && window->desktopKey == slot.desktopKey && RestartRestorePlanner::framesMatch(window->frame, *slot.frame);
            });
            if (found != windows.end()) setMatched(index, **found, RestartRestoreMatchTier::inPlace);
        }
    }

    // Compares frames across Desktops, so a window that reopened on another Desktop can be matched
    // and then marked as needing a move.
    void matchByFrame(const std::string& bundle, const std::vector<std::size_t>& group, const std::vector<const RestartRestoreCensusWindow*>& windows) {
        for (auto index : group) {
            const auto& slot = slots_[index];
            if (outcomes_.contains(index) || !slot.frame) continue;
            const auto found = std::ranges::find_if(windows, [&](const RestartRestoreCensusWindow* window) {
                return !used_.contains(window->windowID) && RestartRestorePlanner::framesMatch(window->frame, *slot.frame);
            });
            if (found == windows.end()) continue;
            // The frame tells the window's place only when every slot of the
            // application saved with that frame sat in the same WorkArea.
            const bool sharedPlace = std::ranges::all_of(slots_, [&](const RestartRestoreSlot& other) {
                // The scan covers slots_ and not just the group, so slots already matched count
                // too. If two slots of one application share a frame but were saved on Desktops A
                // and B, a window with that frame could belong to either, and the slot becomes
                // Ambiguous.
                if (other.bundleIdentifier != bundle || !other.frame || !RestartRestorePlanner::framesMatch(*other.frame, *slot.frame)) return true;
                return other.desktopKey == slot.desktopKey && other.layerID == slot.layerID && other.workAreaID == slot.workAreaID;
            });
            if (sharedPlace) {
                setMatched(index, **found, RestartRestoreMatchTier::frame);
            } else {
                outcomes_[index] = Ambiguous{};
            }
        }
    }

    void matchSoleWindow(const std::string& bundle, const std::vector<std::size_t>& group, const std::vector<const RestartRestoreCensusWindow*>& windows) {
        const auto bundleSlots = std::ranges::count_if(slots_, [&](const RestartRestoreSlot& slot) { return slot.bundleIdentifier == bundle; });
        // bundleSlots also counts slots whose Desktop is missing, and windows includes those
        // already used. With two saved slots, one of them on an unplugged display, a single window
        // is not assigned here, since it might belong to either.
        if (bundleSlots != 1 || windows.size() != 1 || group.empty() || outcomes_.contains(group.front())) return;
        const auto found = std::ranges::find_if(windows, [&](const RestartRestoreCensusWindow* window) { return !used_.contains(window->windowID); });
        if (found != windows.end()) setMatched(group.front(), **found, RestartRestoreMatchTier::soleWindow);
    }

    // Both used_ and outcomes_ are updated here so that they stay in step. The index must be below
    // slots_.size().
    void setMatched(std::size_t index, const RestartRestoreCensusWindow& window, RestartRestoreMatchTier tier) {
        used_.insert(window.windowID);
        outcomes_[index] = RestartRestoreMatch{window.windowID, tier, needsMove(slots_[index], window)};
    }

    // Only a regular Desktop that exists now is a move target.
    bool needsMove(const RestartRestoreSlot& slot, const RestartRestoreCensusWindow& window) const {
        const auto live = liveByKey_.find(slot.desktopKey);
        return live != liveByKey_.end() && live->second->isDesktop && window.desktopKey != slot.desktopKey;
    }

    const std::vector<RestartRestoreSlot>& slots_;
    std::map<std::string, const RestartRestoreSavedSpace*> savedByKey_;
    std::map<std::string, const RestartRestoreLiveSpace*> liveByKey_;
    std::set<std::string> liveDisplays_;
    std::vector<const RestartRestoreCensusWindow*> candidates_;
    std::map<std::int64_t, const RestartRestoreCensusWindow*> candidateByID_;
    std::set<std::int64_t> used_;
    RestartRestoreOutcomes outcomes_;
};

}  // namespace

// Each of the four values is tested alone and the limit is inclusive: x positions 100 and 102
// match, 100 and 102.5 do not. Matching does not chain: 100 matches 102 and 102 matches 104, yet
// 100 does not match 104.
bool RestartRestorePlanner::framesMatch(const Rect& a, const Rect& b) {
    const Rect first = a.standardized();
    const Rect second = b.standardized();
    return std::fabs(first.minX() - second.minX()) <= kFrameTolerance && std::fabs(first.minY() - second.minY()) <= kFrameTolerance &&
           std::fabs(first.width() - second.width()) <= kFrameTolerance && std::fabs(first.height() - second.height()) <= kFrameTolerance;
}

// previousMatches must use indexes into this same slots vector, because a match is carried by slot
// index alone. An index past the end is skipped, but a reordered vector would tie windows to the
// wrong slots.
RestartRestoreOutcomes RestartRestorePlanner::plan(const std::vector<RestartRestoreSlot>& slots, const std::vector<RestartRestoreSavedSpace>& savedSpaces,
                                                   const std::vector<RestartRestoreCensusWindow>& census,
                                                   const std::vector<RestartRestoreLiveSpace>& liveSpaces, const std::set<std::string>& settledBundles,
                                                   const RestartRestoreMatches& previousMatches) {
    PlanPass pass(slots, savedSpaces, census, liveSpaces);
    pass.keepPreviousMatches(previousMatches);
    // The order of applications does not affect the result, because a window is only offered to
    // slots of its own bundle.
    for (auto& [bundle, group] : pass.pendingByBundle()) pass.planGroup(bundle, std::move(group), settledBundles.contains(bundle));
    return pass.take();
}

}  // namespace corvane
