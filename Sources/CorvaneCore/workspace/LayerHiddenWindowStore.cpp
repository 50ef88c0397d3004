/*
 * Converts window entries to and from text and binds the store's load and save to one key of the
 * user defaults. Loading filters the saved strings: each one that is not an owed entry is parsed
 * by the address method and its process probed. Saving writes the set it is given without checking
 * it.
 */
#include "CorvaneCore/workspace/LayerHiddenWindowStore.hpp"

#include <charconv>
#include <vector>

#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/Storage.hpp"

namespace corvane {

namespace {

// A whole piece as a base-10 integer with an optional leading sign.
template <class Integer>
std::optional<Integer> hiddenStoreParseInteger(std::string_view piece) {
    // std::from_chars takes a minus but no plus, so one plus is removed by hand. "+5" reads as 5,
    // while "++5" and "+-5" are refused.
    const bool explicitPlus = !piece.empty() && piece.front() == '+';
    if (explicitPlus) piece.remove_prefix(1);
    if (piece.empty() || piece.front() == '+' || (explicitPlus && piece.front() == '-')) return std::nullopt;
    Integer value{};
    const auto* end = piece.data() + piece.size();
    const auto [stop, error] = std::from_chars(piece.data(), end, value, 10);
    // Trailing text leaves stop short of the end, as in "12a", and a number too large for the type
    // sets the error.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::vector<std::string_view> hiddenStoreNonEmptyPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Start may equal the size after a closing colon; that last empty piece is skipped like the
    // others. ":12::34:" gives "12" and "34".
    while (start <= text.size()) {
        const std::size_t colon = text.find(':', start);
        const std::size_t stop = colon == std::string_view::npos ? text.size() : colon;
        if (stop > start) pieces.push_back(text.substr(start, stop - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    return pieces;
}

bool hiddenStoreIsOwedEntry(std::string_view entry) { return entry.starts_with(LayerHiddenWindowStore::kOwedBackLayerAdoptionPrefix); }

}  // namespace

std::optional<std::pair<std::int32_t, std::int64_t>> LayerHiddenWindowStore::address(std::string_view entry) {
    const auto pieces = hiddenStoreNonEmptyPieces(entry);
    if (pieces.size() != 2) return std::nullopt;
    const auto pid = hiddenStoreParseInteger<std::int32_t>(pieces[0]);
    const auto windowID = hiddenStoreParseInteger<std::int64_t>(pieces[1]);
    if (!pid || !windowID || *pid < 1) return std::nullopt;
    return std::pair{*pid, *windowID};
}

std::string LayerHiddenWindowStore::entry(std::int32_t pid, std::int64_t windowID) { return std::to_string(pid) + ":" + std::to_string(windowID); }

LayerHiddenWindowStore LayerHiddenWindowStore::userDefaults(std::shared_ptr<UserDefaults> defaults, std::string key,
                                                            std::shared_ptr<ProcessServices> processes) {
    LayerHiddenWindowStore store;
    // The callbacks hold their own shared pointers and key, so they stay usable after this
    // function returns.
    store.load = [defaults, key, processes]() -> std::optional<std::set<std::string>> {
        const auto saved = defaults->stringArrayValue(key);
        // Nothing saved stays distinct from a saved list whose entries were all dropped, which
        // loads as an empty set.
        if (!saved) return std::nullopt;
        std::set<std::string> kept;
        for (const auto& entry : *saved) {
            // Tested before parsing, because "owes-back-layer-adoption|5" has no colon and would
            // be dropped as a malformed window entry.
            if (hiddenStoreIsOwedEntry(entry)) {
                kept.insert(entry);
                continue;
            }
            const auto parsed = address(entry);
            if (!parsed) continue;
            // The saved text itself is kept, not rebuilt from the parsed numbers. Dropped entries
            // stay in the defaults until the next save.
            if (processes->sendSignalZero(parsed->first) != SignalProbeResult::noSuchProcess) kept.insert(entry);
        }
        return kept;
    };
    store.save = [defaults, key](const std::set<std::string>& entries) {
        // A std::set iterates in ascending byte order: the saved order.
        DefaultsArray array;
        array.reserve(entries.size());
        for (const auto& entry : entries) array.emplace_back(entry);
        defaults->setValue(key, DefaultsValue(std::move(array)));
    };
    return store;
}

}  // namespace corvane
