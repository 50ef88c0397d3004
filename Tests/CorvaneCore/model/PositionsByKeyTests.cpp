#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "CorvaneCore/model/PositionsByKey.hpp"

namespace corvane::testing {
namespace {

// Few buckets, so that keys of one hash are told apart by their value.
struct ParityHash {
    std::size_t operator()(std::int64_t key) const noexcept { return static_cast<std::size_t>(key & 1); }
};

// What the index finds for every key, asked and in which order, is what a
// hash map of position lists holds: with keys repeated, keys sharing a hash,
// and keys never added.
TEST(PositionsByKey, FindsEachKeysPositionsInTheOrderAddedAsAMapOfListsDoes) {
    const std::vector<std::vector<std::int64_t>> lists{
        {}, {7}, {4, 6, 4, 2, 4}, {1, 3, 1, 5, 3, 1}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 0}, {-3, 3, -3, 0, 0}};
    for (const auto& keys : lists) {
        PositionsByKey<std::int64_t, ParityHash> index;
        std::unordered_map<std::int64_t, std::vector<std::size_t>> expected;
        for (std::size_t position = 0; position < keys.size(); ++position) {
            index.add(keys[position], position);
            expected[keys[position]].push_back(position);
        }
        index.seal();
        for (std::int64_t key = -4; key <= 10; ++key) {
            std::vector<std::size_t> found;
            index.forEach(key, [&](std::size_t position) { found.push_back(position); });
            const auto listed = expected.find(key);
            EXPECT_EQ(found, listed == expected.end() ? std::vector<std::size_t>{} : listed->second) << ::testing::PrintToString(keys) << " key " << key;
            for (const std::size_t wanted : found) {
                EXPECT_TRUE(index.any(key, [&](std::size_t position) { return position == wanted; }));
            }
            EXPECT_EQ(index.any(key, [](std::size_t) { return true; }), !found.empty());
        }
    }
}

}  // namespace
}  // namespace corvane::testing
