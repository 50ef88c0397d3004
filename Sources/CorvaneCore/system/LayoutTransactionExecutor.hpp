#pragma once

// Captures the frames of a set of windows before a transaction and writes
// them back on rollback, through the frame-effect boundary. The executor
// holds no lock of its own: each write takes the boundary's lock separately,
// so other writes may interleave between the windows of one restore.

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/WindowFrameAccessing.hpp"
#include "CorvaneCore/system/WindowFrameEffectContext.hpp"
#include "CorvanePlatform/Geometry.hpp"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

class WindowFrameEffectBoundary;

// A window and the Accessibility frame read before the change.
struct CapturedWindowFrame {
    std::shared_ptr<ManagedWindow> window;
    Rect frame;
};

// Captured frames by tracking id, one per window, in the order they were
// captured; restoring walks them in that order.
class CapturedWindowFrames {
public:
    const CapturedWindowFrame* find(const Uuid& trackingID) const;
    bool contains(const Uuid& trackingID) const { return find(trackingID) != nullptr; }
    // Keeps the first entry of a tracking id; a later one is ignored.
    void insert(CapturedWindowFrame captured);

    const std::vector<CapturedWindowFrame>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<CapturedWindowFrame> entries_;
};

// The description of a thrown error: what() of a standard exception.
std::string describeError(const std::exception_ptr& error);

// A window whose frame could not be written back, with the error of the write.
struct FrameRestoreFailure {
    std::shared_ptr<ManagedWindow> window;
    std::exception_ptr error;

    // The error's description, for the rollback log line.
    std::string errorDescription() const;
};

class LayoutTransactionExecutor {
public:
    using FrameProvider = std::function<std::optional<Rect>(const ManagedWindow& window)>;
    using Mover = std::function<void(const std::shared_ptr<ManagedWindow>& window, const Rect& frame, const WindowFrameEffectContext& context)>;

    LayoutTransactionExecutor(FrameProvider frameProvider, Mover mover);
    // Reads frames through the accessor and writes through the boundary.
    LayoutTransactionExecutor(WindowFrameAccessing& accessor, WindowFrameEffectBoundary& frameEffects);

    // The frames of the windows that can be read, the first occurrence of a
    // window winning; a window whose frame cannot be read is left out and is
    // therefore never restored.
    CapturedWindowFrames captureFrames(const std::vector<std::shared_ptr<ManagedWindow>>& windows) const;
    // Writes every captured frame back except those of `excluding`, going on
    // past failures. Never throws; each failed window is reported once.
    std::vector<FrameRestoreFailure> restoreFrames(const CapturedWindowFrames& captured, const WindowFrameEffectContext& context,
                                                   const std::set<Uuid>& excluding) const;

private:
    FrameProvider frameProvider_;
    Mover mover_;
};

}  // namespace corvane
