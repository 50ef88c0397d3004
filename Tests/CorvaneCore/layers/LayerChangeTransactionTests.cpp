/*
 * Checks that a layer change applied through commitLayerChange is all or nothing, and that
 * rollbackLayerChange brings the earlier layers back as a further change. The world records the
 * layers, the mutation fingerprint and the revision before a test acts, and the assertions compare
 * the profile with that record. Changes run inside an explicit operation and on the model queue,
 * with the capability which that operation hands out. Whether the capability is still current
 * decides between a commit or rollback and a refusal.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "CorvaneCore/layers/LayerChangeMemento.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "LayersTestWorld.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"

namespace corvane {
namespace {

using testing::LayersWorld;

// A Desktop whose Main layer holds "Left"; the change activates "Back".
struct TransactionWorld : LayersWorld {
    TransactionWorld() {
        left = open("Notes", "Left", Rect(100, 100, 300, 200));
        stack(1, {left});
        manager->setAutomaticUpdateRequestHandler([this](WorkspaceEventKind kind) { updateRequests.push_back(kind); });
        before = profile->captureLayersState();
        beforeFingerprint = WorkspaceStateStore::mutationFingerprint(*profile);
        beforeRevision = profile->revision();
        // Drops the log lines of the setup, so that the trace and error checks see the test's own
        // lines.
        systemLog.clear();
    }

    void activateBack() {
        // Reinstalls the same layers and moves the active ID alone, so the list of layers is equal
        // before and after.
        const auto layers = profile->layers();
        profile->installLayers(layers, back->id());
    }
    // Runs the commit inside one explicit operation; `insideOperation` runs first.
    LayerChangeMemento commit(const std::function<void()>& mutation, const std::function<void()>& insideOperation = {}) {
        std::optional<LayerChangeMemento> memento;
        explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            // Kept past the end of the operation, which gives a test a stale capability to present
            // later.
            lastCapability = capability;
            // Runs after the capability is issued and before it is used, the gap in which a newer
            // operation can supersede it.
            if (insideOperation) insideOperation();
            modelRuntime->queue()->sync([&] { memento = manager->layers().commitLayerChange(profile, capability, mutation); });
        });
        // A throw from the commit has to pass through perform, so this dereference is reached only
        // with a memento set.
        return *memento;
    }
    std::string errorText(const std::function<void()>& body) {
        try {
            body();
        } catch (const std::exception& error) {
            return error.what();
        }
        // A missing throw yields a text that no test expects, so the comparison fails.
        return "<nothing thrown>";
    }
    void expectUnchanged() {
        EXPECT_EQ(profile->captureLayersState(), before);
        EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*profile), beforeFingerprint);
        // Equal content is not enough: a change followed by its reversal could match the content
        // and still leave a new revision.
        EXPECT_EQ(profile->revision(), beforeRevision);
    }

    std::shared_ptr<ManagedWindow> left;
    DesktopProfile::LayersState before;
    WorkspaceStateStore::ProfileMutationFingerprint beforeFingerprint;
    WorkspaceProfileRevision beforeRevision;
    std::optional<ExplicitWorkspaceOperationCapability> lastCapability;
    std::vector<WorkspaceEventKind> updateRequests;
};

TEST(LayerChangeTransaction, ACommittedChangeShowsAndItsMementoHoldsTheStateBefore) {
    TransactionWorld world;
    const auto memento = world.commit([&] { world.activateBack(); });

    EXPECT_EQ(world.profile->activeLayerID(), world.back->id());
    EXPECT_NE(world.profile->revision(), world.beforeRevision);
    EXPECT_EQ(memento.layers, world.before);
    EXPECT_EQ(memento.layers.activeLayerID, world.profile->layers().front()->id());
}

TEST(LayerChangeTransaction, AFailedOrSupersededChangeLeavesTheDesktopAsItWas) {
    {
        TransactionWorld world;
        EXPECT_EQ(world.errorText([&] {
            world.commit([&] {
                world.activateBack();
                // Touches the focus as well before the throw, so putting back the active layer
                // alone would not be a full restore.
                world.profile->setFocusedWindowTrackingID(std::nullopt);
                throw std::runtime_error("mutation failed");
            });
        }),
                  "mutation failed");
        world.expectUnchanged();
    }
    {
        TransactionWorld world;
        std::optional<WorkspaceOperationCoordinator::ExplicitOperationToken> newer;
        EXPECT_EQ(world.errorText([&] {
            // The mutation here does not throw; the commit is refused because a newer operation
            // began after this capability was issued.
            world.commit([&] { world.activateBack(); }, [&] { newer = world.operations.beginExplicitOperation(); });
        }),
                  "A newer focus transition superseded this operation.");
        if (newer) world.operations.endExplicitOperation(*newer);
        world.expectUnchanged();
    }
}

TEST(LayerChangeTransaction, ARollbackCommitsTheStateBeforeAsANewChange) {
    TransactionWorld world;
    std::optional<WorkspaceProfileRevision> committed;
    world.explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
        world.modelRuntime->queue()->sync([&] {
            const auto memento = world.manager->layers().commitLayerChange(world.profile, capability, [&] { world.activateBack(); });
            // Read between commit and rollback, so the rollback's revision can be told from the
            // commit's.
            committed = world.profile->revision();
            world.manager->layers().rollbackLayerChange(world.profile, capability, memento);
        });
    });

    EXPECT_EQ(world.profile->captureLayersState(), world.before);
    EXPECT_NE(world.profile->revision(), world.beforeRevision);
    // The rollback takes a revision of its own instead of returning to the old number.
    EXPECT_NE(world.profile->revision(), *committed);
    EXPECT_EQ(world.traces("layer.change.rolled-back"),
              std::vector<std::string>{"event=layer.change.rolled-back profileID=\"" + world.profile->nativeSpaceID() + "\""});
}

TEST(LayerChangeTransaction, ARefusedRollbackIsLoggedAndAsksForAnAutomaticUpdate) {
    TransactionWorld world;
    const auto memento = world.commit([&] { world.activateBack(); });
    // The operation ended when commit returned, so the rollback must refuse this capability.
    const auto stale = *world.lastCapability;
    // No catch is needed here: the refusal has to end in a log line and an update request, not in
    // an exception.
    world.modelRuntime->queue()->sync([&] { world.manager->layers().rollbackLayerChange(world.profile, stale, memento); });

    EXPECT_EQ(world.profile->activeLayerID(), world.back->id()) << "the new layer set stays";
    EXPECT_EQ(world.layoutErrors(), std::vector<std::string>{"[layers] Could not roll back a layer change on " + world.profile->nativeSpaceID() +
                                                             ": A newer focus transition superseded this operation."});
    EXPECT_EQ(world.updateRequests, std::vector<WorkspaceEventKind>{WorkspaceEventKind::windowServer});
    EXPECT_TRUE(world.traces("layer.change.rolled-back").empty());
}

}  // namespace
}  // namespace corvane
