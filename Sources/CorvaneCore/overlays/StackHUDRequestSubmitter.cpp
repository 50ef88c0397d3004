#include "CorvaneCore/overlays/StackHUDRequestSubmitter.hpp"

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

StackHUDRequestSubmitter::StackHUDRequestSubmitter(Runtime& runtime, const AppLog& log, Operations operations)
    : queue_(runtime.makeSerialQueue(kQueueLabel, QualityOfService::userInitiated)), log_(log), operations_(std::move(operations)) {}

void StackHUDRequestSubmitter::select(std::int64_t workAreaID, const StackHUDItem& item) {
    queue_->async([log = &log_, select = operations_.select, workAreaID, item] {
        try {
            select(workAreaID, item);
        } catch (const std::exception& error) {
            log->menu().error(std::string("HUD selection failed: ") + error.what());
        }
    });
}

void StackHUDRequestSubmitter::reorder(const StackHUDReorderRequest& request) {
    queue_->async([log = &log_, reorder = operations_.reorder, request] {
        try {
            reorder(request);
        } catch (const std::exception& error) {
            log->menu().error(std::string("[stack-hud] Reorder failed: ") + error.what());
        }
    });
}

void StackHUDRequestSubmitter::move(const StackHUDMoveRequest& request) {
    queue_->async([log = &log_, move = operations_.move, beep = operations_.beep, request] {
        try {
            move(request);
        } catch (const std::exception& error) {
            log->menu().error(std::string("HUD move failed: ") + error.what());
            if (beep) beep();
        }
    });
}

}  // namespace corvane
