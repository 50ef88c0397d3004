#pragma once

// A stack-reorder commit that records each request and commits only while
// the WorkArea's stack equals the expected order (else staleStack), as the
// stack bar's commit does.

#include <algorithm>
#include <string>
#include <vector>

#include "CorvaneCore/commands/StackReorderLayoutOperations.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/overlays/StackReorderError.hpp"

namespace corvane::testing {

class RecordingStackReorder final : public StackReorderLayoutOperations {
public:
    void commitStackReorder(const std::vector<Uuid>& order, const std::vector<Uuid>& expectedOrder, std::int64_t workAreaID,
                            const std::shared_ptr<DesktopProfile>& profile, const ExplicitWorkspaceOperationCapability&) override {
        requests.push_back(order);
        std::vector<Uuid> current;
        for (const auto& window : profile->runtimeWindowRegistry()->windows(workAreaID)) current.push_back(window->trackingID());
        if (current != expectedOrder) throw StackReorderError::staleStack();
        committed.push_back(order);
    }

    std::vector<std::vector<Uuid>> requests;
    std::vector<std::vector<Uuid>> committed;
};

}  // namespace corvane::testing
