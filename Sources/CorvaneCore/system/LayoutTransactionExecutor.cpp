/*
 * Keeps window frames in a small ordered list and replays them through a mover callback. Capturing
 * fills the list from the frame provider, and restoring walks it and turns write errors into
 * failure records. Both callbacks are injected, and the second constructor binds them to the real
 * accessor and effect boundary.
 */
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"

#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

#include <utility>

namespace corvane {

// A linear scan. The pointer refers into the vector, so a later insert may invalidate it.
const CapturedWindowFrame* CapturedWindowFrames::find(const Uuid& trackingID) const {
    for (const CapturedWindowFrame& entry : entries_) {
        if (entry.window->trackingID() == trackingID) return &entry;
    }
    return nullptr;
}

void CapturedWindowFrames::insert(CapturedWindowFrame captured) {
    if (contains(captured.window->trackingID())) return;
    entries_.push_back(std::move(captured));
}

std::string FrameRestoreFailure::errorDescription() const { return describeError(error); }

// Rethrowing is the only standard way to look inside an exception_ptr; a null one gives an empty
// text.
std::string describeError(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "unknown error";
    }
}

LayoutTransactionExecutor::LayoutTransactionExecutor(FrameProvider frameProvider, Mover mover)
    : frameProvider_(std::move(frameProvider)), mover_(std::move(mover)) {}

// Both lambdas capture by reference, so the accessor and the boundary must outlive the executor.
LayoutTransactionExecutor::LayoutTransactionExecutor(WindowFrameAccessing& accessor, WindowFrameEffectBoundary& frameEffects)
    : LayoutTransactionExecutor([&accessor](const ManagedWindow& window) { return accessor.frame(window.element()); },
                                [&frameEffects](const std::shared_ptr<ManagedWindow>& window, const Rect& frame,
                                                const WindowFrameEffectContext& context) { frameEffects.execute(window, frame, context); }) {}

CapturedWindowFrames LayoutTransactionExecutor::captureFrames(const std::vector<std::shared_ptr<ManagedWindow>>& windows) const {
    CapturedWindowFrames captured;
    for (const auto& window : windows) {
        // Checked before the read, so a repeated window is not read again once captured; if its
        // first read gave no frame, the repeat gets another try.
        if (!window || captured.contains(window->trackingID())) continue;
        if (const auto frame = frameProvider_(*window)) captured.insert({window, *frame});
    }
    return captured;
}

std::vector<FrameRestoreFailure> LayoutTransactionExecutor::restoreFrames(const CapturedWindowFrames& captured,
                                                                           const WindowFrameEffectContext& context,
                                                                           const std::set<Uuid>& excluding) const {
    std::vector<FrameRestoreFailure> failures;
    for (const CapturedWindowFrame& entry : captured.entries()) {
        if (excluding.contains(entry.window->trackingID())) continue;
        try {
            mover_(entry.window, entry.frame, context);
        } catch (...) {
            failures.push_back({entry.window, std::current_exception()});
            // An ordinary error stays in the list and the next window is still tried; a runtime
            // interruption leaves the loop here.
            rethrowIfRuntimeInterruption(std::current_exception());
        }
    }
    return failures;
}

}  // namespace corvane
