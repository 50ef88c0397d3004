/*
 * Runs the frame-writing half of a layer switch against simulated windows and checks what was
 * moved, minimised, restored and traced. SwitchWorld prepares one window for each situation a
 * switch meets, and its write() passes a target list to writeLayerFrames inside an explicit
 * operation on the model queue. The effects that come back are what compensateLayerFrames needs to
 * undo the switch. Writing depends on the operation's capability, so the order of write, undo and
 * the operation's end matters.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/system/WindowRule.hpp"
#include "LayersTestWorld.hpp"
#include "Support/enrollment/RecordingWindowRulePolicy.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"

namespace corvane {
namespace {

using testing::LayersWorld;

// Shifts a frame by half a point on both axes, which stays inside the 1 pt tolerance below which a
// frame is not rewritten.
Rect nudged(const Rect& frame) { return Rect(frame.minX() + 0.5, frame.minY() + 0.5, frame.width(), frame.height()); }

// Main shows "Left" in WorkArea 1 (already at its frame) and "Wide" in
// WorkArea 2 (off its frame); the back layer holds "Draft" in front of
// "Parked" in WorkArea 2, both minimised by an earlier switch.
struct SwitchWorld : LayersWorld {
    // The store goes in before anything is hidden, and the windows are stacked before Draft and
    // Parked are hidden. The log is cleared last, so that trace counts in the tests cover only the
    // switch itself.
    SwitchWorld() {
        installStore();
        left = open("Notes", "Left");
        wide = open("Mail", "Wide", Rect(10, 10, 200, 100));
        draft = open("Editor", "Draft", Rect(10, 10, 200, 100));
        parked = open("Calendar", "Parked", Rect(10, 10, 200, 100));
        stack(1, {left});
        stack(2, {wide});
        stackIn(*back, 2, {draft, parked});
        // Left is placed exactly on its target so that a switch has nothing to write for it; Wide
        // keeps its 200 by 100 frame and needs a write.
        const Rect leftFrame = areaFrame(1);
        world().configureWindow(windowNumbers.at("Left"), [&](SimWindow& window) { window.frame = leftFrame; });
        setHidden(true, {draft, parked});
        systemLog.clear();
    }
    // Gives the frame in accessibility coordinates, the ones the simulated windows are compared
    // in.
    Rect areaFrame(std::int64_t id) const { return manager->layoutApplier().accessibilityFrameForWorkArea(*workArea(id), profile->displayIdentifier()); }
    // The entering layer comes first and the leaving one second; swapping them would describe the
    // switch back to Main.
    LayoutManagerLayers::LayerSwitchTargets toBack() const { return LayoutManagerLayers::layerSwitchTargets(back.get(), profile->activeLayer().get()); }

    // Inside one explicit operation on the model queue.
    LayoutManagerLayers::LayerFrameEffects write(const LayoutManagerLayers::LayerSwitchTargets& targets) {
        // The result is dereferenced after perform returns, so this relies on perform running the
        // closure before returning. The capability is also copied out, which lets a test use it
        // once its operation is over.
        std::optional<LayoutManagerLayers::LayerFrameEffects> effects;
        explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            lastCapability = capability;
            modelRuntime->queue()->sync([&] { effects = manager->layers().writeLayerFrames(targets, *profile, false, capability); });
        });
        return *effects;
    }
    // Takes the text between "cause=" and the next space from each trace line, so
    // "cause=layer-switch id=1" gives "layer-switch". Lines of the event must contain "cause="; a
    // cause at the very end of a line is read to the end.
    std::vector<std::string> causes(const std::string& event) const {
        std::vector<std::string> found;
        for (const auto& line : traces(event)) found.push_back(line.substr(line.find("cause=") + 6, line.find(' ', line.find("cause=")) - line.find("cause=") - 6));
        return found;
    }

    std::shared_ptr<ManagedWindow> left, wide, draft, parked;
    std::optional<ExplicitWorkspaceOperationCapability> lastCapability;
};

TEST(LayerSwitchFrames, TargetsListTheEnteringLayerThenTheLeavingOneByWorkAreaAndStack) {
    SwitchWorld world;
    // Back has windows only in WorkArea 2, in stack order Draft, Parked. Main follows with Left
    // from WorkArea 1 and Wide from WorkArea 2.
    const auto targets = world.toBack();
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(targets[0].window, world.draft);
    EXPECT_EQ(targets[1].window, world.parked);
    EXPECT_EQ(targets[2].window, world.left);
    EXPECT_EQ(targets[3].window, world.wide);
    EXPECT_EQ(targets[0].target.kind, LayoutManagerLayers::LayerFrameTarget::Kind::workArea);
    EXPECT_EQ(targets[3].target.kind, LayoutManagerLayers::LayerFrameTarget::Kind::hidden);
    // Two missing layers are accepted and simply give no targets.
    EXPECT_TRUE(LayoutManagerLayers::layerSwitchTargets(nullptr, nullptr).empty());
}

TEST(LayerSwitchFrames, AShowingSwitchRestoresEachFrontParksTheRestAndMinimisesTheLeavingLayer) {
    SwitchWorld world;
    const auto effects = world.write(world.toBack());

    EXPECT_FALSE(world.isMinimized("Draft"));
    EXPECT_TRUE(world.isMinimized("Parked")) << "not a front: stays parked";
    EXPECT_TRUE(world.isMinimized("Left"));
    EXPECT_TRUE(world.isMinimized("Wide"));
    EXPECT_EQ(world.frameOf("Draft"), world.areaFrame(2));
    EXPECT_EQ(world.frameOf("Wide"), world.areaFrame(2)) << "written before it was minimised";
    // Parked was hidden before and stays so, Left and Wide join it, and Draft drops out because it
    // was restored.
    EXPECT_EQ(world.hiddenSet(), (std::set<Uuid>{world.parked->trackingID(), world.left->trackingID(), world.wide->trackingID()}));
    // The window already at its frame goes at once; the one needing a frame only after its write.
    EXPECT_EQ(world.causes("layer.minimize"), (std::vector<std::string>{"layer-switch", "layer-switch-after-frame"}));
    ASSERT_EQ(world.traces("layer.hiding.requested").size(), 1u);
    // The one restored window is Draft. The one minimised straight away is Left; Wide is not
    // counted here since it waits for its frame.
    EXPECT_NE(world.traces("layer.hiding.requested")[0].find("restoring=1"), std::string::npos);
    EXPECT_NE(world.traces("layer.hiding.requested")[0].find("minimizing=1"), std::string::npos);
    EXPECT_TRUE(effects.compensation.has_value());
    // An original is kept for all four targets, including Left, whose frame did not need writing.
    EXPECT_EQ(effects.original.size(), 4u);
}

TEST(LayerSwitchFrames, AnUnshownDesktopOnlyGetsFramesOverOnePointAndNothingIsMinimisedOrRestored) {
    SwitchWorld world;
    // The safety pause is what makes the Desktop count as unshown. Frames may then still be
    // corrected, but the minimised state of the windows must stay as it was.
    world.managementState->setSafetyPause("test", "paused for the test");
    const Rect nudgedFrame = nudged(world.areaFrame(1));
    world.world().configureWindow(world.windowNumbers.at("Left"), [&](SimWindow& window) { window.frame = nudgedFrame; });
    world.world().clearEffects();

    world.write(world.toBack());

    EXPECT_TRUE(world.isMinimized("Draft"));
    EXPECT_TRUE(world.isMinimized("Parked"));
    EXPECT_FALSE(world.isMinimized("Left"));
    EXPECT_FALSE(world.isMinimized("Wide"));
    EXPECT_EQ(world.frameOf("Wide"), world.areaFrame(2));
    EXPECT_EQ(world.frameOf("Left"), nudged(world.areaFrame(1))) << "within 1 pt: not written";
    // The request is traced once even though neither a minimise nor a restore follows from it.
    EXPECT_TRUE(world.traces("layer.hiding.requested").size() == 1u);
    EXPECT_TRUE(world.traces("layer.minimize").empty());
    EXPECT_TRUE(world.traces("layer.restore").empty());
}

TEST(LayerSwitchFrames, NothingToWriteOnAnUnshownDesktopTakesNoLeaseAndItsUndoDoesNothing) {
    SwitchWorld world;
    world.managementState->setSafetyPause("test", "paused for the test");
    std::vector<WorkspaceEventKind> updates;
    world.manager->setAutomaticUpdateRequestHandler([&](WorkspaceEventKind kind) { updates.push_back(kind); });
    // Left already sits at the frame of WorkArea 1, so this target list gives the switch nothing
    // to do.
    const LayoutManagerLayers::LayerSwitchTargets onlyLeft{{world.left, {LayoutManagerLayers::LayerFrameTarget::Kind::workArea, world.workArea(1)}}};

    const auto effects = world.write(onlyLeft);
    // Without a compensation the undo must return quietly and must not request an update either.
    world.modelRuntime->queue()->sync([&] { world.manager->layers().compensateLayerFrames(effects); });

    EXPECT_FALSE(effects.compensation.has_value());
    EXPECT_TRUE(world.traces("layer.hiding.requested").empty());
    EXPECT_TRUE(updates.empty());
}

TEST(LayerSwitchFrames, AWindowTheRulesNowExcludeIsNotMovedAndTheSwitchGoesOn) {
    SwitchWorld world;
    WindowRule rule;
    rule.name = "keep out";
    rule.bundleIdentifier = world.draft->bundleIdentifier();
    world.rules->setRules({rule});
    // The rule matches Draft by bundle identifier and the policy is scripted to answer exclude, so
    // only Draft's frame write is refused.
    world.policy->answer(WindowRulePolicy::Decision::exclude);

    world.write(world.toBack());

    EXPECT_EQ(world.traces("layer.frame.rejected").size(), 1u);
    EXPECT_NE(world.traces("layer.frame.rejected")[0].find(world.draft->trackingID().uuidString()), std::string::npos);
    EXPECT_FALSE(world.isMinimized("Draft")) << "restoring is not a rule's business";
    // Still the frame the window was opened with, so the refused write left no trace on it.
    EXPECT_EQ(world.frameOf("Draft"), Rect(10, 10, 200, 100));
}

TEST(LayerSwitchFrames, ALostAuthorityIsTracedAndHandedToAReconciliationPass) {
    SwitchWorld world;
    // An empty target list moves nothing; the call is made only to obtain a capability whose
    // operation has already ended.
    world.write({});
    const auto stale = *world.lastCapability;

    world.modelRuntime->queue()->sync([&] { world.manager->layers().bestEffortLayerSwitchFrames(world.toBack(), *world.profile, stale); });
    // An empty block synced onto the queue waits for work queued before it, so the checks below
    // see the final state.
    world.modelRuntime->queue()->sync([] {});

    ASSERT_EQ(world.traces("layer.frames.unapplied").size(), 1u);
    EXPECT_NE(world.traces("layer.frames.unapplied")[0].find("A newer focus transition superseded this operation."), std::string::npos);
    // Draft still minimised and Left still showing mean that the stale capability stopped the
    // switch before it touched a window.
    EXPECT_TRUE(world.isMinimized("Draft"));
    EXPECT_FALSE(world.isMinimized("Left"));
}

TEST(LayerSwitchFrames, UndoInTheSameOperationPutsTheCapturedFramesBack) {
    SwitchWorld world;
    std::vector<WorkspaceEventKind> updates;
    world.manager->setAutomaticUpdateRequestHandler([&](WorkspaceEventKind kind) { updates.push_back(kind); });
    Rect written;
    // The test does not use write() here, because that helper ends the operation before it returns
    // and the undo has to run under the same one.
    world.explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
        world.modelRuntime->queue()->sync([&] {
            const auto effects = world.manager->layers().writeLayerFrames(world.toBack(), *world.profile, false, capability);
            // Read between the write and the undo; afterwards only the restored frame is visible,
            // and a write that never happened would look the same.
            written = world.frameOf("Draft");
            world.manager->layers().compensateLayerFrames(effects);
        });
    });

    EXPECT_EQ(written, world.areaFrame(2));
    EXPECT_EQ(world.frameOf("Draft"), Rect(10, 10, 200, 100));
    // The handler may have collected other kinds as well, so the check looks for windowServer
    // among them and not for an exact list.
    EXPECT_NE(std::ranges::find(updates, WorkspaceEventKind::windowServer), updates.end());
}

}  // namespace
}  // namespace corvane
