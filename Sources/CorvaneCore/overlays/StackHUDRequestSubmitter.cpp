/*
 * Turns each gesture into a block on one serial queue and returns at once. The block owns copies
 * of the request and of the operation it calls, so the caller's references need not outlive the
 * call. An exception ends in the log, not in the queue.
 */
#include "CorvaneCore/overlays/StackHUDRequestSubmitter.hpp"

#include "CorvaneCore/model/CommandFailureLog.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

StackHUDRequestSubmitter::StackHUDRequestSubmitter(Runtime& runtime, const AppLog& log, Operations operations, DesktopProfileErrorWords desktopWords)
    : queue_(runtime.makeSerialQueue(kQueueLabel, QualityOfService::userInitiated)),
      log_(log),
      operations_(std::move(operations)),
      desktopWords_(std::move(desktopWords)) {}

void StackHUDRequestSubmitter::select(std::int64_t workAreaID, const StackHUDItem& item) {
    // Captures copies instead of this, so a waiting block never reads the submitter; the log is
    // held by address and must outlive the queue's blocks. An empty operation throws
    // bad_function_call inside the try and is logged like other failures.
    queue_->async([log = &log_, words = desktopWords_, select = operations_.select, workAreaID, item] {
        try {
            select(workAreaID, item);
        } catch (const std::exception& error) {
            logCommandFailure(log->menu(), "HUD selection failed: ", error, words);
        }
    });
}

void StackHUDRequestSubmitter::reorder(const StackHUDReorderRequest& request) {
    queue_->async([log = &log_, words = desktopWords_, reorder = operations_.reorder, request] {
        try {
            reorder(request);
        } catch (const std::exception& error) {
            logCommandFailure(log->menu(), "[stack-hud] Reorder failed: ", error, words);
        }
    });
}

void StackHUDRequestSubmitter::move(const StackHUDMoveRequest& request) {
    queue_->async([log = &log_, words = desktopWords_, move = operations_.move, beep = operations_.beep, request] {
        try {
            move(request);
        } catch (const std::exception& error) {
            logCommandFailure(log->menu(), "HUD move failed: ", error, words);
            if (beep) beep();
        }
    });
}

}  // namespace corvane
