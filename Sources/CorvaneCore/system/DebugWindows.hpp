#pragma once

// The window server's on-screen window list and the tests built on it.
// Accessibility reports an application's windows on every Desktop; the
// window server lists only what the shown Spaces hold, in front-to-back
// order. The tests take a list the caller already read, so one observation
// answers many questions against one consistent list.
//
// Nothing here fails loudly, and the only state kept is the rows of the
// on-screen list decoded last (WindowListDecodeMemo): a missing or malformed
// list reads as empty, malformed rows are dropped and malformed bounds read
// as 0.

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/WindowServer.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

class ManagedWindow;

// A tracked window being decided about, with its Accessibility frame
// (absent when it could not be read).
struct WindowVisibilityCandidate {
    std::shared_ptr<ManagedWindow> window;
    std::optional<Rect> frame;
};

namespace DebugWindows {

// How far an Accessibility frame and a window-server row may differ, edge
// by edge, and still show the same window.
inline constexpr double kCurrentDesktopFrameTolerance = 18;

// The window server's answer for the on-screen windows of the shown Spaces,
// desktop elements left out, front to back.
std::optional<PlistValue> onScreenList(WindowServer& windowServer);
// The same list as far as it describes one window: it holds that window's
// row wherever the whole list does.
std::optional<PlistValue> onScreenListIncluding(WindowServer& windowServer, WindowNumber window);
// That list's rows (decoded once for as long as the server answers the
// same list).
std::vector<DebugWindowSnapshot> snapshots(WindowServer& windowServer);
// The same rows shared, not copied: the same rows as the last call's while
// the server answers the same list (WindowListDecodeMemo::sharedSnapshots).
std::shared_ptr<const std::vector<DebugWindowSnapshot>> sharedSnapshots(WindowServer& windowServer);
// The rows of a window-server list answer; empty unless it is a list.
std::vector<DebugWindowSnapshot> decodeSnapshots(const std::optional<PlistValue>& answer);
// The same rows, each row that is the very map of a row of `earlier` taken
// from `earlierSnapshots` (decodeSnapshots of `earlier`) instead of being
// decoded again: a row never changes once made, and a server that lists a
// window as it was hands out the row it made before. (A row written anew
// in the place of its window's earlier row is decoded without a look for
// its map among the others.)
std::vector<DebugWindowSnapshot> decodeSnapshots(const std::optional<PlistValue>& answer, const PlistList& earlier,
                                                 const std::vector<DebugWindowSnapshot>& earlierSnapshots);
// The bounds of the first row decodeSnapshots would keep with this process,
// layer 0 and this window number, or none. A frame check asks this of a
// whole list several times per write: it reads no row's texts.
std::optional<DebugWindowBounds> listedBounds(const std::optional<PlistValue>& answer, std::int64_t ownerPID, std::int64_t windowID);

// Whether the tracked window is among the windows the shown Spaces hold:
// its bound window number first, then its frame, then its title, and as a
// last resort a process with exactly one listed window and one candidate.
// A window whose window-number witnesses disagree never is.
bool isOnCurrentDesktop(const ManagedWindow& window, const std::vector<WindowVisibilityCandidate>& candidates,
                        const std::vector<DebugWindowSnapshot>& snapshots);

// The (process, window number) pairs of a list's layer-0 rows, looked up in
// logarithmic time: the bound-row test of isOnCurrentDesktop for many windows
// against one list, without a scan of the list per window.
class ListedWindowRows {
public:
    explicit ListedWindowRows(const std::vector<DebugWindowSnapshot>& snapshots);
    // True when isOnCurrentDesktop would accept the window by its bound row
    // alone; false says nothing either way.
    bool listsBoundRowOf(const ManagedWindow& window) const;

private:
    std::vector<std::pair<std::int64_t, std::int64_t>> rows_;
};

// Whether at least `minimumVisibleRatio` of the rectangle's area lies within
// the bounds.
bool isMeaningfullyVisible(const Rect& rect, const Rect& bounds, double minimumVisibleRatio);

// Whether a listed window of the same process, in layer 0, sits at the
// Accessibility frame (within the tolerance) and is meaningfully visible on
// the display.
bool hasVisibleFrameMatch(const ManagedWindow& window, const Rect& axFrame, const std::vector<DebugWindowSnapshot>& snapshots,
                          const Rect& displayBounds, double tolerance, double minimumVisibleRatio);

bool containsOnScreenWindow(const NativeWindowIdentity& nativeIdentity, const std::vector<DebugWindowSnapshot>& snapshots);

// Whether the row is one of the window's process in layer 0.
bool isVisibleRowOf(const ManagedWindow& window, const DebugWindowSnapshot& row);
// The rows of the window's process in layer 0, in list order.
std::vector<DebugWindowSnapshot> visibleWindows(const ManagedWindow& window, const std::vector<DebugWindowSnapshot>& snapshots);

// Whether two frames agree edge by edge: minimum x, minimum y, width and
// height each within the tolerance.
bool framesAgree(const Rect& first, const Rect& second, double tolerance);

}  // namespace DebugWindows
}  // namespace corvane
