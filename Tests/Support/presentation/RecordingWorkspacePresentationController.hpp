#pragma once

// A presentation controller that records the provisional highlights it was
// asked to revoke (by count: the authorization's type is presentation's own).

#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"

namespace corvane::testing {

class RecordingWorkspacePresentationController final : public WorkspacePresentationController {
public:
    void revokeProvisionalFocusPresentation(const FocusProvisionalPresentationRevocationAuthorization&) override { ++revocations; }

    int revocations = 0;
};

}  // namespace corvane::testing
