#include "CorvaneCore/system/WindowListDecodeMemo.hpp"

#include "CorvaneCore/system/DebugWindows.hpp"

namespace corvane {

std::vector<DebugWindowSnapshot> WindowListDecodeMemo::snapshots(const std::optional<PlistValue>& answer) {
    PlistValue::SharedList list = answer ? answer->sharedList() : nullptr;
    if (list == nullptr) return DebugWindows::decodeSnapshots(answer);
    auto remembered = last_.withLock([&](const Decoded& last) -> std::optional<std::vector<DebugWindowSnapshot>> {
        if (last.list != list) return std::nullopt;
        return last.rows;
    });
    if (remembered) return std::move(*remembered);
    // Decoded outside the lock: another reader may decode the same list
    // meanwhile, and either's rows are the same.
    auto rows = DebugWindows::decodeSnapshots(answer);
    last_.withLock([&](Decoded& last) { last = Decoded{std::move(list), rows}; });
    return rows;
}

}  // namespace corvane
