/*
 * Numbers WorkAreas from 1, top to bottom and then left to right, and keeps those numbers stable
 * as areas come and go. The spatial overloads number from scratch, while an update leaves
 * surviving areas alone and draws new numbers from a running counter.
 */
#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"

#include <set>
#include <tuple>

namespace corvane {
namespace {

// Item is also deduced from idOf, so callers put + before their lambda to pass a function pointer;
// a bare closure would fail deduction.
template <class Item, class Less>
WorkAreaNumbers numberInOrder(std::vector<Item> items, Less less, std::int64_t (*idOf)(const Item&)) {
    std::sort(items.begin(), items.end(), less);
    WorkAreaNumbers numbers;
    int number = 1;
    for (const auto& item : items) numbers[idOf(item)] = number++;
    return numbers;
}

}  // namespace

WorkAreaDisplayNumbering WorkAreaDisplayNumbering::starting(const DesktopWorkAreaConfiguration& configuration) {
    return {spatialNumbers(configuration.workAreas), static_cast<int>(configuration.workAreas.size()) + 1};
}

WorkAreaNumbers WorkAreaDisplayNumbering::spatialNumbers(std::span<const WorkAreaDefinition> workAreas) {
    return numberInOrder(
        std::vector<WorkAreaDefinition>(workAreas.begin(), workAreas.end()),
        [](const WorkAreaDefinition& a, const WorkAreaDefinition& b) {
            // The id breaks ties, since std::sort keeps no order among equal positions.
            return std::tie(a.yRatio, a.xRatio, a.id) < std::tie(b.yRatio, b.xRatio, b.id);
        },
        +[](const WorkAreaDefinition& area) { return area.id; });
}

WorkAreaNumbers WorkAreaDisplayNumbering::spatialNumbers(std::span<const std::pair<std::int64_t, Rect>> appKitFrames) {
    using Item = std::pair<std::int64_t, Rect>;
    return numberInOrder(
        std::vector<Item>(appKitFrames.begin(), appKitFrames.end()),
        [](const Item& a, const Item& b) {
            // The top edge is compared descending: the highest comes first.
            return std::make_tuple(-a.second.maxY(), a.second.minX(), a.first) < std::make_tuple(-b.second.maxY(), b.second.minX(), b.first);
        },
        +[](const Item& item) { return item.first; });
}

void WorkAreaDisplayNumbering::update(const DesktopWorkAreaConfiguration& configuration) {
    std::set<std::int64_t> ids;
    for (const auto& area : configuration.workAreas) ids.insert(area.id);
    // An id dropped here that later returns counts as new.
    std::erase_if(numbers, [&](const auto& entry) { return !ids.contains(entry.first); });
    // New areas are numbered by ascending id, not position: after 1, 2, 3, replacing the second
    // area gives 1, 3, 4.
    for (const std::int64_t id : ids) {
        if (!numbers.contains(id)) numbers[id] = nextNumber++;
    }
}

}  // namespace corvane
