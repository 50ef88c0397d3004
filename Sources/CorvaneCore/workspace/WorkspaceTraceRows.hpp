#pragma once

// The rows of one trace entry's per-window lists (its windows, or the
// entries of one per-window map of its planner inputs), each held on its own
// and shared with an equal row of the newest entry's list. While windows are
// tiled one pass at a time each pass changes a few rows of lists as long as
// the desktop: an entry then holds those rows anew and points at the others.
// The pointers are held in runs of a fixed length, and a run pointing at the
// same rows as the newest list's run in its place is that run itself, so an
// entry that changes one row of a list of hundreds holds one run anew and
// the short list of runs, not a pointer for every row of the desktop.
// A list equal row for row to the newest entry's is that list itself.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <ranges>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane {

template <typename Row>
class WorkspaceTraceRows {
public:
    using RowPointer = std::shared_ptr<const Row>;

    WorkspaceTraceRows() = default;
    // `rows` in runs, each of them `newest`'s run in its place where that
    // points at the same rows.
    WorkspaceTraceRows(const std::vector<RowPointer>& rows, const WorkspaceTraceRows& newest);

    std::size_t size() const { return size_; }
    const RowPointer& operator[](std::size_t position) const { return (*runs_[position / kRowsPerRun])[position % kRowsPerRun]; }
    // Row for row the same rows as `other`, without comparing every row.
    bool sharesEveryRunWith(const WorkspaceTraceRows& other) const { return size_ == other.size_ && runs_ == other.runs_; }

    // Calls `visit` with each row, in order.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (const auto& run : runs_) {
            for (const auto& row : *run) visit(*row);
        }
    }

private:
    // Long enough that a list of hundreds of rows needs a short list of
    // runs, short enough that a run held anew for one changed row is small.
    static constexpr std::size_t kRowsPerRun = 32;
    using Run = std::vector<RowPointer>;

    std::vector<std::shared_ptr<const Run>> runs_;
    std::size_t size_ = 0;
};

template <typename Row>
WorkspaceTraceRows<Row>::WorkspaceTraceRows(const std::vector<RowPointer>& rows, const WorkspaceTraceRows& newest) : size_(rows.size()) {
    runs_.reserve((rows.size() + kRowsPerRun - 1) / kRowsPerRun);
    for (std::size_t first = 0; first < rows.size(); first += kRowsPerRun) {
        const auto run = std::ranges::subrange(rows.begin() + static_cast<std::ptrdiff_t>(first),
                                               rows.begin() + static_cast<std::ptrdiff_t>(std::min(first + kRowsPerRun, rows.size())));
        const std::size_t index = runs_.size();
        if (index < newest.runs_.size() && std::ranges::equal(*newest.runs_[index], run)) {
            runs_.push_back(newest.runs_[index]);
        } else {
            runs_.push_back(std::make_shared<const Run>(run.begin(), run.end()));
        }
    }
}

template <typename Row>
using SharedWorkspaceTraceRows = std::shared_ptr<const WorkspaceTraceRows<Row>>;

namespace workspace_trace_rows {

// The row of `newest` equal to `row`: the one at the same position, else one
// found through `index` (positions by hash, built on its first use).
template <typename Row, typename Hash>
std::shared_ptr<const Row> equalRow(const WorkspaceTraceRows<Row>& newest, std::size_t position, const Row& row, const Hash& hash,
                                    std::unordered_multimap<std::size_t, std::size_t>& index) {
    if (position < newest.size() && *newest[position] == row) return newest[position];
    if (index.empty()) {
        index.reserve(newest.size());
        for (std::size_t other = 0; other < newest.size(); ++other) index.emplace(hash(*newest[other]), other);
    }
    const auto [first, last] = index.equal_range(hash(row));
    for (auto candidate = first; candidate != last; ++candidate) {
        if (*newest[candidate->second] == row) return newest[candidate->second];
    }
    return nullptr;
}

}  // namespace workspace_trace_rows

// `rows` (a list, or a map's entries in key order) held row by row. `hash`
// must give equal rows equal values; it only narrows the search.
template <typename Row, typename Rows, typename Hash>
SharedWorkspaceTraceRows<Row> sharedWorkspaceTraceRows(const SharedWorkspaceTraceRows<Row>& newest, Rows&& rows, const Hash& hash) {
    static const WorkspaceTraceRows<Row> none;
    const WorkspaceTraceRows<Row>& before = newest ? *newest : none;
    std::unordered_multimap<std::size_t, std::size_t> index;
    std::vector<std::shared_ptr<const Row>> held;
    held.reserve(rows.size());
    for (auto&& row : rows) {
        auto shared = workspace_trace_rows::equalRow(before, held.size(), static_cast<const Row&>(row), hash, index);
        if (!shared) {
            // Rows handed over are moved into their own, never copied.
            if constexpr (std::is_lvalue_reference_v<Rows>) {
                shared = std::make_shared<const Row>(row);
            } else {
                shared = std::make_shared<const Row>(std::move(row));
            }
        }
        held.push_back(std::move(shared));
    }
    WorkspaceTraceRows<Row> list(held, before);
    if (newest && list.sharesEveryRunWith(before)) return newest;
    return std::make_shared<const WorkspaceTraceRows<Row>>(std::move(list));
}

// The list the rows were taken from.
template <typename Row>
std::vector<Row> workspaceTraceList(const WorkspaceTraceRows<Row>& rows) {
    std::vector<Row> list;
    list.reserve(rows.size());
    rows.forEach([&](const Row& row) { list.push_back(row); });
    return list;
}

// The map whose entries the rows were, in key order.
template <typename Map>
Map workspaceTraceMap(const WorkspaceTraceRows<typename Map::value_type>& rows) {
    Map map;
    rows.forEach([&](const typename Map::value_type& row) { map.emplace_hint(map.end(), row); });
    return map;
}

}  // namespace corvane
