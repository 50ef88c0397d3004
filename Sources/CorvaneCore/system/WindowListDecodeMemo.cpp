/*
 * Decodes a window-server list once and hands the same rows to later readers of that list. The
 * lock covers only copying the remembered pair out and storing a new one, never the decoding.
 */
#include "CorvaneCore/system/WindowListDecodeMemo.hpp"

#include "CorvaneCore/system/DebugWindows.hpp"

namespace corvane {

std::vector<DebugWindowSnapshot> WindowListDecodeMemo::snapshots(const std::optional<PlistValue>& answer) { return *sharedSnapshots(answer); }

WindowListDecodeMemo::SharedRows WindowListDecodeMemo::sharedSnapshots(const std::optional<PlistValue>& answer) {
    PlistValue::SharedList list = answer ? answer->sharedList() : nullptr;
    if (list == nullptr) return std::make_shared<const std::vector<DebugWindowSnapshot>>(DebugWindows::decodeSnapshots(answer));
    // This copy shares ownership of the old list and rows, so both stay valid below even if
    // another reader replaces them meanwhile.
    const Decoded last = last_.withLock([](const Decoded& decoded) { return decoded; });
    if (last.list == list) return last.rows;
    // Decoded outside the lock: another reader may decode the same list
    // meanwhile, and either's rows are the same.
    auto decoded = last.list != nullptr ? DebugWindows::decodeSnapshots(answer, *last.list, *last.rows) : DebugWindows::decodeSnapshots(answer);
    auto rows = std::make_shared<const std::vector<DebugWindowSnapshot>>(std::move(decoded));
    last_.withLock([&](Decoded& remembered) { remembered = Decoded{std::move(list), rows}; });
    return rows;
}

}  // namespace corvane
