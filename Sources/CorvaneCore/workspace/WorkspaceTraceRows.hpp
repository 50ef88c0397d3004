#pragma once

// The rows of one trace entry's per-window lists (its windows, or the
// entries of one per-window map of its planner inputs), each held on its own
// and shared with an equal row of the newest entry's list. While windows are
// tiled one pass at a time each pass changes a few rows of lists as long as
// the desktop: an entry then holds those rows anew and points at the others.
// A list equal row for row to the newest entry's is that list itself.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane {

template <typename Row>
using WorkspaceTraceRows = std::vector<std::shared_ptr<const Row>>;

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
    WorkspaceTraceRows<Row> held;
    held.reserve(rows.size());
    bool isNewestRowForRow = newest && rows.size() == before.size();
    for (auto&& row : rows) {
        const std::size_t position = held.size();
        auto shared = workspace_trace_rows::equalRow(before, position, static_cast<const Row&>(row), hash, index);
        if (!shared) {
            // Rows handed over are moved into their own, never copied.
            if constexpr (std::is_lvalue_reference_v<Rows>) {
                shared = std::make_shared<const Row>(row);
            } else {
                shared = std::make_shared<const Row>(std::move(row));
            }
        }
        isNewestRowForRow = isNewestRowForRow && shared == before[position];
        held.push_back(std::move(shared));
    }
    if (isNewestRowForRow) return newest;
    return std::make_shared<const WorkspaceTraceRows<Row>>(std::move(held));
}

// The list the rows were taken from.
template <typename Row>
std::vector<Row> workspaceTraceList(const WorkspaceTraceRows<Row>& rows) {
    std::vector<Row> list;
    list.reserve(rows.size());
    for (const auto& row : rows) list.push_back(*row);
    return list;
}

// The map whose entries the rows were, in key order.
template <typename Map>
Map workspaceTraceMap(const WorkspaceTraceRows<typename Map::value_type>& rows) {
    Map map;
    for (const auto& row : rows) map.emplace_hint(map.end(), *row);
    return map;
}

}  // namespace corvane
