#pragma once

// Runs what the stack bar's gestures ask for: a chip clicked selects its
// window, a chip dragged within the bar reorders the stack, a chip dropped
// on another WorkArea moves the window there. Each request becomes one
// explicit operation, submitted in order on the serial queue
// "corvane.stack-hud-selection" so that the main thread never waits for
// the model. The messages are dropped; failures are logged (and a failed
// move beeps), as nothing else reports them: a refusal the state explains,
// such as a newer focus change taking over, as information.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "CorvaneCore/commands/StackHUDMoveRequest.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/overlays/StackHUDReorderRequest.hpp"

namespace corvane {

class AppLog;
class DispatchQueue;
class Runtime;

class StackHUDRequestSubmitter {
public:
    static constexpr const char* kQueueLabel = "corvane.stack-hud-selection";

    struct Operations {
        // Each runs one explicit operation and answers its message or throws.
        std::function<std::string(std::int64_t workAreaID, const StackHUDItem& item)> select;
        std::function<std::string(const StackHUDReorderRequest& request)> reorder;
        std::function<std::string(const StackHUDMoveRequest& request)> move;
        std::function<void()> beep;
    };

    StackHUDRequestSubmitter(Runtime& runtime, const AppLog& log, Operations operations, DesktopProfileErrorWords desktopWords = {});

    void select(std::int64_t workAreaID, const StackHUDItem& item);
    void reorder(const StackHUDReorderRequest& request);
    void move(const StackHUDMoveRequest& request);

private:
    std::shared_ptr<DispatchQueue> queue_;
    const AppLog& log_;
    Operations operations_;
    DesktopProfileErrorWords desktopWords_;
};

}  // namespace corvane
