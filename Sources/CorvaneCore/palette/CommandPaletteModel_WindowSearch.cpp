// The window search's level: the order its results are listed in, and
// which finished request may fill it.

#include <algorithm>
#include <limits>
#include <map>
#include <string>

#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/palette/CommandPaletteModel.hpp"

namespace corvane {
namespace {

// Stands in for a missing Desktop or area number, so such items sort after the numbered ones.
constexpr std::int64_t kUnnumbered = std::numeric_limits<std::int64_t>::max();

// The defaulted comparison goes through the fields in declaration order, so reordering them
// changes the listing. The index differs for every item, so no two ranks tie and items alike in
// the rest keep their incoming order.
struct WindowSearchRank {
    std::int64_t desktop = 0;
    std::int64_t layer = 0;
    std::int64_t area = 0;
    std::size_t index = 0;
    auto operator<=>(const WindowSearchRank&) const = default;
};

// A changed Desktop or layer is the user's own doing: no beep for it.
bool windowSearchFailureIsSilent(const std::exception_ptr& error) {
    // Rethrowing is how an exception_ptr's type can be examined. A null pointer or any other
    // exception type ends in false, so it is not silent.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const CommandPaletteSessionError& session) {
        return session.code() == CommandPaletteSessionError::Code::desktopChanged ||
               session.code() == CommandPaletteSessionError::Code::activeLayerChanged;
    } catch (...) {
    }
    return false;
}

}  // namespace

void CommandPaletteModel::pushWindows(const std::vector<DesktopWindowSearchItem>& items) {
    // Dropping the request ID makes a reply that arrives later fail the ID check in
    // completeWindowSearch.
    windowSearchRequestID.reset();
    awaitingWindowResults = false;

    std::map<Uuid, std::int64_t> layerRanks;
    for (const auto& item : items) {
        // A layer's rank is its place in order of first appearance: emplace leaves a known layer
        // untouched, so layers A, B, A rank 0, 1, 0.
        if (item.layerID) layerRanks.emplace(*item.layerID, static_cast<std::int64_t>(layerRanks.size()));
    }
    std::vector<std::pair<WindowSearchRank, std::size_t>> ranked;
    ranked.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        const auto& item = items[index];
        WindowSearchRank rank;
        // The current Desktop ranks 0 whatever its own number, ahead of positive numbers.
        rank.desktop = item.isCurrentDesktop ? 0 : item.desktopNumber.value_or(kUnnumbered);
        rank.layer = item.layerID ? layerRanks.at(*item.layerID) : 0;
        rank.area = item.displayNumber ? *item.displayNumber : item.workAreaID.value_or(kUnnumbered);
        rank.index = index;
        ranked.emplace_back(rank, index);
    }
    std::sort(ranked.begin(), ranked.end());
    windowResults.clear();
    windowResults.reserve(items.size());
    for (const auto& [rank, index] : ranked) windowResults.push_back(items[index]);

    level_ = Level::windows;
    query.clear();
    selectedIndex = 0;
}

bool CommandPaletteModel::completeWindowSearch(const std::vector<DesktopWindowSearchItem>& items, const Uuid& requestID) {
    // An empty request ID equals no ID, so a reply is refused once the request has been settled.
    if (level_ != Level::windows || windowSearchRequestID != requestID) return false;
    // What the user typed while waiting filters the results.
    const std::string typed = query;
    // This clears the query, which is why the typed text is copied before and put back after.
    pushWindows(items);
    query = typed;
    selectedIndex = 0;
    selectionFollowsActiveLayer_ = false;
    awaitingWindowResults = false;
    return true;
}

bool CommandPaletteModel::retitleWindowResults(const std::vector<DesktopWindowSearchItem>& items) {
    if (level_ != Level::windows || awaitingWindowResults) return false;
    // The map points at the titles inside items rather than copying them. When a tracking ID
    // occurs twice, the first title wins.
    std::map<Uuid, const std::string*> titles;
    for (const auto& item : items) titles.emplace(item.window.trackingID, &item.window.title);
    bool changed = false;
    for (auto& result : windowResults) {
        const auto found = titles.find(result.window.trackingID);
        // Rows keep their order and selection; only a title that really differs counts as a
        // change.
        if (found == titles.end() || result.window.title == *found->second) continue;
        result.window.title = *found->second;
        changed = true;
    }
    return changed;
}

CommandPaletteModel::WindowSearchOutcome CommandPaletteModel::finishWindowSearch(const DesktopWindowSearchResult& result, const Uuid& requestID,
                                                                                 const std::string& nativeSpaceID) {
    // A stale reply leaves the state alone, so a newer request stays pending.
    if (level_ != Level::windows) return WindowSearchOutcome::ignored();
    if (windowSearchRequestID != requestID) return WindowSearchOutcome::ignored();
    if (snapshot_.desktop.nativeSpaceID != nativeSpaceID) return WindowSearchOutcome::ignored();
    if (!result) {
        windowSearchRequestID.reset();
        awaitingWindowResults = false;
        return WindowSearchOutcome::dismiss(!windowSearchFailureIsSilent(result.error()));
    }
    // The results were gathered for another current Desktop than the one asked about, so they are
    // dropped without a beep.
    const bool placesCurrentElsewhere = std::any_of(result->begin(), result->end(), [&](const DesktopWindowSearchItem& item) {
        return item.isCurrentDesktop && item.nativeSpaceID != nativeSpaceID;
    });
    if (placesCurrentElsewhere) {
        windowSearchRequestID.reset();
        awaitingWindowResults = false;
        return WindowSearchOutcome::dismiss(false);
    }
    return completeWindowSearch(*result, requestID) ? WindowSearchOutcome::applied() : WindowSearchOutcome::ignored();
}

}  // namespace corvane
