#include "CorvaneCore/autotile/AutomaticWorkRefusal.hpp"

#include "CorvaneCore/model/ManagementPausedError.hpp"
#include "CorvaneCore/model/SupersededOperation.hpp"
#include "CorvaneCore/workspace/AutomaticEffectExecutor.hpp"

namespace corvane {

bool isAutomaticWorkRefusal(const std::exception& error) {
    return dynamic_cast<const AutomaticEffectExecutor::Failure*>(&error) != nullptr || dynamic_cast<const ManagementPausedError*>(&error) != nullptr ||
           isSupersededOperation(error);
}

}  // namespace corvane
