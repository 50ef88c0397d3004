#pragma once

// A list held by every copy of the record it belongs to, instead of copied
// into each: immutable once made, read like a vector, compared by value.
// For per-window lists of records that are copied whole from one holder to
// the next (each a list as long as a stack).

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace corvane {

template <typename Row>
class SharedImmutableList {
public:
    SharedImmutableList() = default;
    SharedImmutableList(std::vector<Row> rows) {
        if (!rows.empty()) rows_ = std::make_shared<const std::vector<Row>>(std::move(rows));
    }
    SharedImmutableList(std::initializer_list<Row> rows) : SharedImmutableList(std::vector<Row>(rows)) {}

    const std::vector<Row>& rows() const { return rows_ ? *rows_ : none(); }
    operator const std::vector<Row>&() const { return rows(); }

    auto begin() const { return rows().begin(); }
    auto end() const { return rows().end(); }
    std::size_t size() const { return rows().size(); }
    bool empty() const { return rows().empty(); }
    const Row& operator[](std::size_t position) const { return rows()[position]; }
    const Row& at(std::size_t position) const { return rows().at(position); }

    friend bool operator==(const SharedImmutableList& a, const SharedImmutableList& b) { return a.rows_ == b.rows_ || a.rows() == b.rows(); }

private:
    static const std::vector<Row>& none() {
        static const std::vector<Row> empty;
        return empty;
    }

    std::shared_ptr<const std::vector<Row>> rows_;
};

}  // namespace corvane
