#pragma once

// Which windows one Desktop layer tracks and where each stands: in the stack
// of one of the layer's WorkAreas, in the layer's unassigned list, or
// pending. Every change of stack membership, stack order, per-WorkArea focus
// and activation history goes through this class; rollback takes a Snapshot
// and restores it, and change detection compares MutationFingerprints.
//
// Used on the model queue only; it has no lock.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class ProfileWindowRegistry {
public:
    using WindowMap = std::map<Uuid, std::shared_ptr<ManagedWindow>>;
    using PlacementMap = std::map<Uuid, WindowPlacement>;
    using StackOrder = std::map<std::int64_t, std::vector<Uuid>>;
    using FocusMap = std::map<std::int64_t, Uuid>;
    using HistoryMap = std::map<std::int64_t, std::vector<Uuid>>;
    using WorkAreaWindowMap = std::map<std::int64_t, std::vector<std::shared_ptr<ManagedWindow>>>;

    // A value copy of the registry; the window records are the same shared
    // objects.
    struct Snapshot {
        WindowMap windowsByID;
        PlacementMap placements;
        StackOrder stackOrder;
        std::vector<Uuid> unassignedOrder{};
        FocusMap focusedWindowByArea;
        HistoryMap activationHistoryByArea;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    // A rollback point of the registry. Taking one copies nothing: until
    // the registry next changes, it stands for the registry's contents as
    // they are; the registry's next change (or its end) first copies its
    // contents into every capture still held. A commit takes several
    // rollback points and fingerprints of every layer but changes few
    // layers, and those once.
    class Capture {
    public:
        // The registry's contents when the capture was taken.
        const Snapshot& contents() const;
        // True when both stand for the same, unchanged contents; false says
        // nothing, compare the contents then.
        bool sharesContentsWith(const Capture& other) const { return cell_ == other.cell_; }

    private:
        friend class ProfileWindowRegistry;
        struct Cell {
            const ProfileWindowRegistry* registry = nullptr;
            // Filled by the registry's first change after the capture.
            std::optional<Snapshot> contents{};
        };
        explicit Capture(std::shared_ptr<Cell> cell) : cell_(std::move(cell)) {}
        std::shared_ptr<Cell> cell_;
    };

    // Differs whenever an order, a placement, a native identity or the object
    // held for a tracking id changed. The capture keeps the wrapper objects
    // alive, so that a replaced object's address cannot be reused by its
    // replacement while the fingerprint is held.
    struct MutationFingerprint {
        Capture registry;
        // In tracking-id order, one entry per identified window: a list, not
        // a map, since every commit builds it for every window held.
        std::vector<std::pair<Uuid, NativeWindowIdentity>> nativeIdentityByTrackingID{};

        friend bool operator==(const MutationFingerprint& a, const MutationFingerprint& b) {
            if (a.nativeIdentityByTrackingID != b.nativeIdentityByTrackingID) return false;
            return a.registry.sharesContentsWith(b.registry) || a.registry.contents() == b.registry.contents();
        }
    };

    ProfileWindowRegistry() = default;
    ~ProfileWindowRegistry();
    ProfileWindowRegistry(const ProfileWindowRegistry&) = delete;
    ProfileWindowRegistry& operator=(const ProfileWindowRegistry&) = delete;

    // Reading
    std::shared_ptr<ManagedWindow> runtimeWindow(const Uuid& trackingID) const;
    std::vector<std::shared_ptr<ManagedWindow>> windows(std::int64_t workAreaID) const;
    std::vector<std::shared_ptr<ManagedWindow>> unassignedWindows() const;
    // The tracking ids of those windows, in the same order, for readers
    // that need no window: no share of each window is taken.
    std::vector<Uuid> windowTrackingIDs(std::int64_t workAreaID) const;
    std::vector<Uuid> unassignedTrackingIDs() const;
    std::optional<Uuid> focusedTrackingID(std::int64_t workAreaID) const;
    // 0 when the WorkArea has no focused window in its stack.
    int focusedIndex(std::int64_t workAreaID) const;
    std::vector<Uuid> activationHistory(std::int64_t workAreaID) const;
    // The windows activated before the leaving one, most recent first.
    std::vector<Uuid> returnCandidates(const Uuid& leavingTrackingID, std::int64_t workAreaID) const;
    const PlacementMap& placementsByID() const { return contents_.placements; }
    // Every window held, pending ones included.
    const WindowMap& windowsByID() const { return contents_.windowsByID; }
    Snapshot snapshot() const { return contents_; }
    Capture capture() const;
    MutationFingerprint mutationFingerprint() const;
    // Moves on every change, so that a reader can tell that nothing changed
    // since it last looked without comparing the contents.
    std::uint64_t changeCount() const { return changeCount_; }
    // Whether replacing the projection with these would leave the contents
    // exactly as they are.
    bool holdsProjection(const WorkAreaWindowMap& workAreaWindows, const std::map<std::int64_t, std::optional<Uuid>>& focusedTrackingIDs,
                         const std::vector<std::shared_ptr<ManagedWindow>>& unassigned, const std::string& profileID) const;

    // Changing
    void setFocusedTrackingID(const std::optional<Uuid>& trackingID, std::int64_t workAreaID);
    void setFocusedIndex(int index, std::int64_t workAreaID);
    void recordActivatedTrackingID(const Uuid& trackingID, std::int64_t workAreaID);
    void setPlacement(const WindowPlacement& placement, const std::shared_ptr<ManagedWindow>& window);
    // Passing no history keeps the WorkArea's previous activation order for
    // the windows that remain; an empty list clears it.
    void replaceStack(const std::vector<std::shared_ptr<ManagedWindow>>& windows, int focusedIndex,
                      const std::optional<std::vector<Uuid>>& activationHistory, std::int64_t workAreaID, const std::string& profileID);
    void replaceUnassigned(const std::vector<std::shared_ptr<ManagedWindow>>& windows);
    void replaceProjection(const WorkAreaWindowMap& workAreaWindows, const std::map<std::int64_t, std::optional<Uuid>>& focusedTrackingIDs,
                           const std::vector<std::shared_ptr<ManagedWindow>>& unassigned, const std::string& profileID);
    // Swaps the object held for a tracking id (re-issued under that id when
    // it carries another); returns the previous object, or none when the id
    // is not held.
    std::shared_ptr<ManagedWindow> replaceRuntimeWindow(const std::shared_ptr<ManagedWindow>& window, const Uuid& trackingID);
    void removeWindow(const Uuid& trackingID);
    void clearRuntimeMembership();
    void restore(const Snapshot& snapshot);
    void restore(const Capture& capture);

private:
    // Every change starts here: captures still held get their copy first.
    void willChange();
    void rebuildWindowIndex();
    const std::vector<Uuid>* stack(std::int64_t workAreaID) const;
    // Sets or clears the WorkArea's front window; no change when it is so.
    void storeFront(const std::optional<Uuid>& trackingID, std::int64_t workAreaID);
    void removeFromOrders(const Uuid& trackingID);
    void pruneOrphans();
    void storeNormalizedHistory(std::int64_t workAreaID, const std::vector<Uuid>& history, const std::vector<Uuid>& members);
    std::vector<std::shared_ptr<ManagedWindow>> resolve(const std::vector<Uuid>& trackingIDs) const;
    // The ids `resolve` would find a window for.
    std::vector<Uuid> heldTrackingIDs(const std::vector<Uuid>& trackingIDs) const;
    void holdWindow(const std::shared_ptr<ManagedWindow>& window, const Uuid& trackingID);

    Snapshot contents_;
    // The same windows hashed by tracking id: every read of a stack resolves
    // each member, and ordered lookups made that grow faster than the
    // number of windows. Kept equal to contents_.windowsByID by every change.
    std::unordered_map<Uuid, std::shared_ptr<ManagedWindow>> windowIndex_;
    // The cell every capture taken since the last change shares.
    mutable std::shared_ptr<Capture::Cell> openCapture_;
    // The stacks and the unassigned list as windows, resolved on their first
    // read since the last change: a pass reads every stack several times,
    // and each read looked up every member anew. Every change drops them.
    mutable std::map<std::int64_t, std::vector<std::shared_ptr<ManagedWindow>>> resolvedStacks_;
    mutable std::optional<std::vector<std::shared_ptr<ManagedWindow>>> resolvedUnassigned_;
    std::uint64_t changeCount_ = 0;
};

}  // namespace corvane
