#pragma once

// The one trace of a fast enrollment the transaction held back: which
// activation, which process, from which Space, and why.

#include <cstdint>
#include <string>

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"

namespace corvane {

inline void traceFastTransactionWithheld(const AppLog& log, const AutomaticActivationToken& activation, std::int32_t targetPID,
                                         const std::string& reason) {
    log.trace("autotile.fast.transaction-withheld", {},
              {{"activationID", activation.id.uuidString()},
               {"pid", std::to_string(targetPID)},
               {"spaceID", std::to_string(activation.sourceSpaceID)},
               {"reason", reason}},
              log.autoTile());
}

}  // namespace corvane
