#pragma once

// The rows of the last window-server list decoded. A list answer is shared
// and never changes once made, and both window servers hand out the list
// they made last while nothing it shows has changed, so the several readers
// of one focus step (the wrapper refresh, the visual intent, the overlays)
// decode one list once. The list is recognised by its identity, never by its
// contents; the memo keeps it alive, so no later list can take its address.
// A new list takes the decoded rows of the rows it shares with the last one.

#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/PropertyList.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class WindowListDecodeMemo {
public:
    using SharedRows = std::shared_ptr<const std::vector<DebugWindowSnapshot>>;

    // decodeSnapshots(answer), from the memo when it is the list decoded last.
    std::vector<DebugWindowSnapshot> snapshots(const std::optional<PlistValue>& answer);
    // The same rows without a copy: the very rows handed out before while
    // the answer is the list decoded last, so a reader that keeps them can
    // tell by their identity that the list has not changed. Never null.
    SharedRows sharedSnapshots(const std::optional<PlistValue>& answer);

private:
    struct Decoded {
        PlistValue::SharedList list;
        std::shared_ptr<const std::vector<DebugWindowSnapshot>> rows;
    };

    StateLocked<Decoded> last_{{}, "window-list-decode-memo"};
};

}  // namespace corvane
