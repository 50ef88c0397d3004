/*
 * Reduces a window list to text that can be compared between captures: it filters the rows, sorts
 * them by window number and writes out their numbers. Equal text means that no window counted here
 * came, went, moved or changed size.
 */
#include "CorvaneCore/automatic/AutomaticUpdateStabilityGate.hpp"

#include <algorithm>
#include <charconv>
#include <initializer_list>

namespace corvane {

namespace {

// Written in place: the signature spells every window of the Desktop, and a
// string made for each number was most of its cost.
void appendNumber(std::string& text, std::int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits.
    // It writes no terminator, hence the append by end pointer.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, written.ptr);
}

}  // namespace

std::string AutomaticUpdateStabilityGate::signature(const std::optional<std::string>& spaceDescriptor,
                                                    const std::vector<DebugWindowSnapshot>& snapshots, std::int32_t currentPID) {
    std::vector<const DebugWindowSnapshot*> rows;
    for (const auto& snapshot : snapshots) {
        if (snapshot.layer != 0 || snapshot.ownerPID == currentPID) continue;
        if (snapshot.bounds.width <= 1 || snapshot.bounds.height <= 1) continue;
        rows.push_back(&snapshot);
    }
    // Sorting makes the text independent of the order in which the snapshots arrive, so restacking
    // windows alone does not change it.
    std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->windowID < b->windowID; });
    std::string text = spaceDescriptor.value_or("unknown") + "#";
    text.reserve(text.size() + rows.size() * 40);
    bool first = true;
    for (const auto* row : rows) {
        if (!first) text += '|';
        first = false;
        appendNumber(text, row->windowID);
        for (const std::int64_t part : {row->ownerPID, row->bounds.x, row->bounds.y, row->bounds.width, row->bounds.height}) {
            text += ':';
            appendNumber(text, part);
        }
    }
    return text;
}

}  // namespace corvane
