#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "CorvaneCore/closure/LayoutManagerTerminalReconciliationModel.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane::testing {
namespace {

struct ReconciliationModelWorld : LayoutWorld {
    ReconciliationModelWorld() {
        layout(halves());
        model = std::make_shared<LayoutManagerTerminalReconciliationModel>(LayoutManagerTerminalReconciliationModel::Collaborators{
            .layoutManager = manager,
            .runtime = modelRuntime,
            .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<WindowClosureFocusCoordinator>{}, &closure),
            .presentationSnapshots = nullptr,
            .visibleAuthorizations = nullptr,
            .accessibility = windows,
            .closureTargetIsCurrent = [](const DesktopProfile&, const std::optional<VisibleDesktopTargetEvidence>&) { return true; },
            .requestAutomaticUpdate = {}});
    }
    // The reconciliation's answer for a token whose Desktop was at `source`.
    std::optional<std::string> retryReason(const WorkspaceProfileRevision& source) {
        const WindowClosureTerminalReconciliationToken token{.profileID = profile->nativeSpaceID(), .sourceProfileRevision = source, .workAreaID = 1};
        const auto answer = modelRuntime->queue()->syncResult([&] { return model->reconcileTerminalFocus(token); });
        if (const auto* reason = std::get_if<std::string>(&answer)) return *reason;
        return std::nullopt;
    }
    std::shared_ptr<LayoutManagerTerminalReconciliationModel> model;
};

TEST(TerminalReconciliationModel, theDesktopMayHaveMovedOneStepPastTheTokensRevisionAndNoFurther) {
    ReconciliationModelWorld world;
    world.profile->setRevision({world.profile->revision().incarnation, 7});
    const auto now = world.profile->revision();
    const WorkspaceProfileRevision oneBehind{now.incarnation, now.sequence - 1};
    const WorkspaceProfileRevision twoBehind{now.incarnation, now.sequence - 2};
    const WorkspaceProfileRevision otherIncarnation{Uuid::fromString("22222222-2222-4222-8222-222222222222").value(), now.sequence};
    EXPECT_NE(world.retryReason(now), "profile-or-space-mismatch");
    EXPECT_NE(world.retryReason(oneBehind), "profile-or-space-mismatch") << "the reconciliation's own step";
    EXPECT_EQ(world.retryReason(twoBehind), "profile-or-space-mismatch");
    EXPECT_EQ(world.retryReason(otherIncarnation), "profile-or-space-mismatch");
}

}  // namespace
}  // namespace corvane::testing
