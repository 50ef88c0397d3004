/*
 * Drives the overlay scene's reducer with single events and checks the state and the render it
 * returns. Focus, structural refreshes, clears, revocations and visual intents each carry a
 * profile, receipt, baseline or authority, and an event that does not match the scene must leave
 * it equal to what it was. Most tests build a focused scene first, apply one event to it and
 * compare with the start. The render is checked as a product of the state: verified focus,
 * indicator and stack bar can each be present without the others.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/overlays/OverlaySceneReducer.hpp"
#include "CorvaneCore/overlays/OverlaySceneTestSupport.hpp"

namespace corvane {
namespace {

using namespace testing;

// Takes the state by const reference and returns a new one with its render, so one start state can
// serve many cases without carrying over changes.
OverlaySceneTransition reduceScene(const OverlaySceneState& state, OverlaySceneEvent event) { return OverlaySceneReducer::reduce(state, event); }

// Window `window` of space-A presented in `workAreaID` under receipt `receiptID`.
OverlaySceneState focusedScene(int window = 1, std::int64_t workAreaID = 1, std::optional<int> override = std::nullopt, int receiptID = 1,
                               std::uint64_t epoch = 5) {
    // The scene comes from a real focus event and not from fields set by hand, so it is a state
    // the reducer itself produces. By default window 1 owns WorkArea 1 at epoch 5 with no
    // override.
    return reduceScene(OverlaySceneState::empty(),
                       {OverlaySceneEvent::ApplyFocus{sceneFocus(workAreaID, override), sceneReceipt(receiptID, epoch, kSceneProfileA, window), kSceneProfileA}})
        .state;
}

// The event names a profile next to the receipt's own, and the two must agree. The receipt must
// also carry an accepted publication; one that carries a clear cannot install an owner.
TEST(OverlaySceneReducer, FocusIsAdmittedOnlyForItsOwnProfileAndAnAcceptedReceipt) {
    const OverlaySceneState start = OverlaySceneState::empty();
    auto otherProfile = OverlaySceneEvent::ApplyFocus{sceneFocus(1), sceneReceipt(1, 5, kSceneProfileB, 1), kSceneProfileA};
    auto clearReceipt = OverlaySceneEvent::ApplyFocus{sceneFocus(1), sceneClearReceipt(kSceneProfileA, 1), kSceneProfileA};
    EXPECT_EQ(reduceScene(start, {otherProfile}).state, start);
    EXPECT_EQ(reduceScene(start, {clearReceipt}).state, start);

    const auto admitted = reduceScene(start, {OverlaySceneEvent::ApplyFocus{sceneFocus(1), sceneReceipt(1, 5, kSceneProfileA, 1), kSceneProfileA}});
    ASSERT_TRUE(admitted.state.focusOwner);
    // The owner's window comes from the receipt, since the focus content names a WorkArea and at
    // most a tracking id.
    EXPECT_EQ(admitted.state.focusOwner->identity, sceneWindow(1));
    EXPECT_EQ(admitted.state.focusOwner->currentFocusEpoch, 5u);
    EXPECT_FALSE(admitted.state.stackBarActiveTrackingIDOverride);
    // Without an override the bar shows the WorkArea's focused window.
    ASSERT_TRUE(admitted.render && admitted.render->stackBar);
    EXPECT_EQ(admitted.render->verifiedActiveWorkAreaID, 1);
    EXPECT_TRUE(admitted.render->stackBar->items.at(0).isActive);
    // The render delivered with a transition equals one computed later from the state alone, so
    // nothing shown may depend on the event that led there.
    EXPECT_EQ(admitted.render, OverlaySceneReducer::renderSnapshot(admitted.state));
}

// The override marks window 2 as active in the bar while window 1 holds the verified focus. It
// belongs to the pair of owner window and WorkArea.
TEST(OverlaySceneReducer, OverrideSurvivesOnlyTheSameOwnerPresentedAgain) {
    const OverlaySceneState withOverride = focusedScene(1, 1, /*override=*/2);
    ASSERT_EQ(withOverride.stackBarActiveTrackingIDOverride, stackTestID(2));

    // This event brings no override of its own. Window 1 in WorkArea 1 is the same owner as
    // before, so the earlier override stays, while receipt and epoch move on.
    const auto again = reduceScene(withOverride, {OverlaySceneEvent::ApplyFocus{sceneFocus(1), sceneReceipt(2, 6, kSceneProfileA, 1), kSceneProfileA}});
    EXPECT_EQ(again.state.stackBarActiveTrackingIDOverride, stackTestID(2));
    EXPECT_EQ(again.state.focusOwner->establishingFocusEpoch, 6u) << "the newest receipt owns the highlight";
    ASSERT_TRUE(again.render->stackBar);
    // Position 1 in the stack is window 2, the overridden one, and not the window that has the
    // focus.
    EXPECT_TRUE(again.render->stackBar->items.at(1).isActive);

    // The window is still 1 but the WorkArea is now 2, and that alone is enough to drop the
    // override.
    const auto elsewhere = reduceScene(withOverride, {OverlaySceneEvent::ApplyFocus{sceneFocus(2), sceneReceipt(3, 6, kSceneProfileA, 1), kSceneProfileA}});
    EXPECT_FALSE(elsewhere.state.stackBarActiveTrackingIDOverride);
}

// A structural refresh replaces the workspace and then decides whether the existing owner may
// stay. It stays if the profile incarnation is the same and the baseline still names its window,
// in a WorkArea the new content has.
TEST(OverlaySceneReducer, StructuralRefreshKeepsTheOwnerOnlyWhileTheBaselineNamesItsWindow) {
    // `ownerWorkArea` is read only when an owner is left, so the rows that lose it leave the value
    // out.
    struct Case {
        const char* name;
        FocusStructuralPresentationBaseline baseline;
        bool ownerSurvives;
        std::optional<std::int64_t> ownerWorkArea;
        bool overrideSurvives;
    };
    // Going from sequence 1 to 9 inside incarnation 1 keeps the owner, while incarnation 2 drops
    // it even at sequence 1. When the baseline puts window 1 in WorkArea 2, the owner follows it
    // there but the override is lost, as it belonged to the stack of WorkArea 1. WorkArea 9 does
    // not exist in the fixture, so an owner there could not be shown.
    const std::vector<Case> cases = {
        {"same incarnation, newer sequence", sceneBaseline(kSceneProfileA, {{1, 1}}, {sceneIncarnation(1), 9}), true, 1, true},
        {"another incarnation", sceneBaseline(kSceneProfileA, {{1, 1}}, {sceneIncarnation(2), 1}), false, std::nullopt, false},
        {"clear", sceneBaseline(kSceneProfileA, std::nullopt), false, std::nullopt, false},
        {"another window", sceneBaseline(kSceneProfileA, {{3, 2}}), false, std::nullopt, false},
        {"the window moved to WorkArea 2", sceneBaseline(kSceneProfileA, {{1, 2}}), true, 2, false},
        {"a WorkArea the content lacks", sceneBaseline(kSceneProfileA, {{1, 9}}), false, std::nullopt, false},
    };
    // Starts with an override so that its loss can be seen separately from the owner's.
    const OverlaySceneState start = focusedScene(1, 1, /*override=*/2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The new workspace selects WorkArea 2 where the start selected 1, so the comparison below
        // proves that the structure was really replaced, also in the rows that drop the owner.
        const auto next = reduceScene(start, {OverlaySceneEvent::ApplyStructural{sceneWorkspace(2), c.baseline, kSceneProfileA}});
        EXPECT_EQ(next.state.workspace, sceneWorkspace(2)) << "the structure is shown in every case";
        EXPECT_EQ(next.state.focusOwner.has_value(), c.ownerSurvives);
        if (next.state.focusOwner) {
            EXPECT_EQ(next.state.focusOwner->workAreaID, *c.ownerWorkArea);
            EXPECT_EQ(next.state.focusOwner->profileRevision, c.baseline.profileRevision);
            EXPECT_EQ(next.state.focusOwner->currentFocusEpoch, c.baseline.focusEpoch);
            // The current epoch moves to the baseline's 7 while the establishing one stays at 5: a
            // refresh confirms an owner but does not establish it anew.
            EXPECT_EQ(next.state.focusOwner->establishingFocusEpoch, 5u);
        }
        EXPECT_EQ(next.state.stackBarActiveTrackingIDOverride.has_value(), c.overrideSurvives);
    }
    // A baseline of another profile changes nothing at all.
    EXPECT_EQ(reduceScene(start, {OverlaySceneEvent::ApplyStructural{sceneWorkspace(2), sceneBaseline(kSceneProfileB, {{1, 1}}), kSceneProfileA}}).state,
              start);
}

// A clear takes effect only if the receipt's profile, the profile inside its action and the
// window, when one is given, all fit the shown owner. Without a window it fits whichever window is
// shown.
TEST(OverlaySceneReducer, ClearRemovesOnlyTheNamedOwner) {
    struct Case {
        const char* name;
        FocusPresentationReceipt receipt;
        bool clears;
    };
    // The fifth row has the right profile on the receipt but another in its action, so checking
    // just one of them would let it through. The last row shows that an accepted publication
    // cannot be used as a clear.
    const std::vector<Case> cases = {
        {"any window of the profile", sceneClearReceipt(kSceneProfileA, std::nullopt), true},
        {"the shown window", sceneClearReceipt(kSceneProfileA, 1), true},
        {"another window", sceneClearReceipt(kSceneProfileA, 2), false},
        {"another profile", sceneClearReceipt(kSceneProfileB, std::nullopt), false},
        {"receipt and action disagree", sceneClearReceipt(kSceneProfileA, std::nullopt, kSceneProfileB), false},
        {"an accepted receipt", sceneReceipt(1, 5, kSceneProfileA, 1), false},
    };
    const OverlaySceneState start = focusedScene(1, 1, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto next = reduceScene(start, {OverlaySceneEvent::ClearFocus{c.receipt}});
        EXPECT_EQ(!next.state.focusOwner, c.clears);
        // The override goes exactly when the owner goes; left behind, it would mark a chip for a
        // focus that no longer exists.
        EXPECT_EQ(!next.state.stackBarActiveTrackingIDOverride, c.clears);
        EXPECT_EQ(next.state.workspace, start.workspace);
    }
    // Clearing an empty scene changes nothing, so a clear may arrive twice or late.
    EXPECT_EQ(reduceScene(OverlaySceneState::empty(), {OverlaySceneEvent::ClearFocus{sceneClearReceipt(kSceneProfileA, std::nullopt)}}).state,
              OverlaySceneState::empty());
}

// The same revocation is applied before and after a refresh. Before it, the owner still rests on
// receipt 1 and is removed; after it, the owner is confirmed by the baseline and must stay.
TEST(OverlaySceneReducer, ProvisionalRevocationLosesToAStructuralRefresh) {
    const OverlaySceneState start = focusedScene(1, 1, std::nullopt, /*receiptID=*/1, /*epoch=*/5);
    const auto revocation = OverlaySceneEvent::RevokeProvisional{sceneReceipt(1, 5, kSceneProfileA, 1)};

    const auto before = reduceScene(start, {revocation});
    EXPECT_FALSE(before.state.focusOwner);
    ASSERT_TRUE(before.render) << "the WorkAreas stay on screen";
    // Losing the owner takes away the verified WorkArea but not the render, because the workspace
    // is still in the state.
    EXPECT_FALSE(before.render->verifiedActiveWorkAreaID);
    EXPECT_EQ(reduceScene(start, {OverlaySceneEvent::RevokeProvisional{sceneReceipt(2, 5, kSceneProfileA, 1)}}).state, start)
        << "another receipt";

    // The baseline names window 1 in WorkArea 1, the very owner shown, so the refresh keeps it.
    // Only then does the late revocation have something it could wrongly remove.
    const auto refreshed = reduceScene(start, {OverlaySceneEvent::ApplyStructural{sceneWorkspace(), sceneBaseline(kSceneProfileA, {{1, 1}}), kSceneProfileA}});
    ASSERT_TRUE(refreshed.state.focusOwner);
    EXPECT_EQ(reduceScene(refreshed.state, {revocation}).state, refreshed.state);
}

// An intent is a hint shown before focus is verified, so it is checked against its own workspace
// and never changes the owner. The newest intent replaces the one before it, and only its own
// authority can take it back.
TEST(OverlaySceneReducer, VisualIntentsAreCheckedAndRevokedOnlyByTheirOwnAuthority) {
    const OverlaySceneState start = focusedScene();
    auto noProfile = sceneLightBarIntent(1, "", 2);
    // The fixture has WorkAreas 1 to 3, so an indicator on 9 would have no frame.
    auto missingWorkArea = sceneLightBarIntent(1, kSceneProfileA, 9);
    // WorkArea 2 exists but holds only window 3, so a chip for window 1 would mark nothing in that
    // stack.
    auto chipNotInStack = sceneChipIntent(1, kSceneProfileA, 2, 1);
    for (const auto& intent : {noProfile, missingWorkArea, chipNotInStack}) {
        EXPECT_EQ(reduceScene(start, {OverlaySceneEvent::ApplyFocusVisualIntent{intent}}).state, start);
    }

    // Authority 1 sets the first intent and authority 2 replaces it. A late revocation by
    // authority 1 must then leave the second intent alone.
    const auto first = reduceScene(start, {OverlaySceneEvent::ApplyFocusVisualIntent{sceneLightBarIntent(1, kSceneProfileA, 2)}}).state;
    const auto second = reduceScene(first, {OverlaySceneEvent::ApplyFocusVisualIntent{sceneChipIntent(2, kSceneProfileA, 1, 2)}}).state;
    EXPECT_EQ(second.focusOwner, start.focusOwner) << "an intent never touches the owner";
    EXPECT_EQ(reduceScene(second, {OverlaySceneEvent::RevokeFocusVisualIntent{sceneAuthority(1)}}).state, second) << "stale revocation";
    EXPECT_FALSE(reduceScene(second, {OverlaySceneEvent::RevokeFocusVisualIntent{sceneAuthority(2)}}).state.focusVisualIntent);
}

// The intent's workspace starts at x = 5 and the focused scene's at x = 0, so the first frame
// tells which of the two was rendered.
TEST(OverlaySceneReducer, RenderShowsTheIntentOverTheVerifiedFocus) {
    const OverlaySceneState focused = focusedScene();

    // The shown profile: its workspace and the owner's bar stay, the indicator moves.
    const auto sameProfile = reduceScene(focused, {OverlaySceneEvent::ApplyFocusVisualIntent{sceneLightBarIntent(1, kSceneProfileA, 2, sceneWorkspace(1, 5))}});
    ASSERT_TRUE(sameProfile.render);
    EXPECT_EQ(sameProfile.render->indicatorWorkAreaID, 2);
    // Indicator and verified WorkArea part here: the indicator is already on 2 while focus is
    // confirmed only for 1.
    EXPECT_EQ(sameProfile.render->verifiedActiveWorkAreaID, 1);
    EXPECT_EQ(sameProfile.render->workAreas.at(0).frame.minX(), 0) << "the shown workspace, not the intent's";
    EXPECT_TRUE(sameProfile.render->stackBar);

    // Another profile: the intent's workspace, nothing verified, no bar of its own.
    const auto otherProfile = reduceScene(focused, {OverlaySceneEvent::ApplyFocusVisualIntent{sceneLightBarIntent(1, kSceneProfileB, 2, sceneWorkspace(1, 5))}});
    // The scene still holds profile A's owner, but it says nothing about profile B, so neither its
    // verified WorkArea nor its bar may appear over B's workspace.
    EXPECT_EQ(otherProfile.render->workAreas.at(0).frame.minX(), 5);
    EXPECT_FALSE(otherProfile.render->verifiedActiveWorkAreaID);
    EXPECT_FALSE(otherProfile.render->stackBar);

    // A chip intent shows its own bar from an empty scene.
    const auto chip = reduceScene(OverlaySceneState::empty(), {OverlaySceneEvent::ApplyFocusVisualIntent{sceneChipIntent(1, kSceneProfileA, 1, 2)}});
    // No focus was ever verified in this scene; the chip's WorkArea and window are enough to build
    // a bar.
    ASSERT_TRUE(chip.render && chip.render->stackBar);
    // The chip names window 2, at position 1, although the fixture's focused window in that stack
    // is window 1.
    EXPECT_TRUE(chip.render->stackBar->items.at(1).isActive);
}

// Covers scenes whose parts disagree or are incomplete: the verified WorkArea must survive, while
// a bar that cannot name one active window is left out.
TEST(OverlaySceneReducer, RenderEdgeCases) {
    // An empty selected WorkArea carries the indicator while another's focus is verified.
    auto emptySelected = reduceScene(OverlaySceneState::empty(),
                                     {OverlaySceneEvent::ApplyFocus{sceneFocus(1, std::nullopt, sceneWorkspace(3)), sceneReceipt(1, 5, kSceneProfileA, 1),
                                                                    kSceneProfileA}});
    // WorkArea 3 is selected and has no windows, so the indicator goes there instead of following
    // the verified focus in WorkArea 1.
    EXPECT_EQ(emptySelected.render->indicatorWorkAreaID, 3);
    EXPECT_EQ(emptySelected.render->verifiedActiveWorkAreaID, 1);

    // A stack listing the focused window twice gets no bar; no focused window, no bar.
    auto twice = sceneWorkspace();
    // Window 1 is now both first and last in the stack, so its tracking id no longer points to a
    // single chip.
    twice.workAreas[0].stackItems.push_back(sceneItem(1));
    auto noFocus = sceneWorkspace();
    noFocus.workAreas[0].focusedTrackingID.reset();
    for (const auto& workspace : {twice, noFocus}) {
        const auto next = reduceScene(OverlaySceneState::empty(),
                                      {OverlaySceneEvent::ApplyFocus{sceneFocus(1, std::nullopt, workspace), sceneReceipt(1, 5, kSceneProfileA, 1), kSceneProfileA}});
        // The missing bar must not cost the WorkArea its verified mark, which comes from the
        // receipt and not from the stack.
        EXPECT_EQ(next.render->verifiedActiveWorkAreaID, 1);
        EXPECT_FALSE(next.render->stackBar);
    }

    auto noLayers = sceneWorkspace();
    // A count of zero is rendered as 1. The scene has no focus either, which shows that a
    // workspace alone is enough for a render.
    noLayers.layerCount = 0;
    EXPECT_EQ(reduceScene(OverlaySceneState::empty(), {OverlaySceneEvent::ApplyStructural{noLayers, sceneBaseline(kSceneProfileA, std::nullopt), kSceneProfileA}})
                  .render->layerCount,
              1);

    // Hiding drops owner and workspace together and leaves a state equal to the empty one, which
    // has no render.
    const auto hidden = reduceScene(focusedScene(), {OverlaySceneEvent::HideAll{}});
    EXPECT_EQ(hidden.state, OverlaySceneState::empty());
    EXPECT_FALSE(hidden.render);
    EXPECT_FALSE(OverlaySceneReducer::renderSnapshot(OverlaySceneState::empty()));
}

}  // namespace
}  // namespace corvane
