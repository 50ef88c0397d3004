/*
 * Runs normalize over a table of small Desktops and checks what it repairs and what it must leave
 * alone. A case arranges stacks, focus and restoration states, some of them contradictory, then
 * one pass runs and the case checks its own result. After that the loop asks the invariant
 * validator for violations and runs a second pass, which must change neither the fingerprint nor
 * the windows. The cases cover the front window of a stack, the pair of focused window and focused
 * WorkArea, and the restoration states, in the active layer and in a hidden one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/workspace/StateStoreTestSupport.hpp"
#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;
using State = WorkAreaRestorationState;

const std::string kNormalizationKey = "display:any|space-uuid:TEST";

// One profile with the WorkAreas 1 and 2 and a second, hidden layer. Its helpers speak in plain
// window numbers, so that the cases need not handle tracking IDs.
struct Desktop {
    WindowPool pool;
    std::shared_ptr<DesktopProfile> profile = makeProfile(kNormalizationKey);
    std::shared_ptr<DesktopLayer> hidden;

    Desktop() {
        shape(*profile, halves());
        hidden = addLayer(*profile, "Hidden");
    }
    DesktopLayer& active() const { return *profile->activeLayer(); }
    // Asks the layer's registry for the front entry itself and not for the first window of the
    // stack. An entry that is left over in an emptied WorkArea therefore still shows up here.
    std::optional<std::uint32_t> front(const DesktopLayer& layer, std::int64_t workAreaID) const {
        const auto front = layer.runtimeWindowRegistry()->focusedTrackingID(workAreaID);
        return front ? std::optional(numberOf(*front)) : std::nullopt;
    }
    // Sets the two halves of the focus independently, and an empty optional clears its half. That
    // lets a case build a pair that is incomplete or does not fit together.
    void focus(std::optional<std::uint32_t> window, std::optional<std::int64_t> workArea) const {
        profile->setFocusedWorkAreaID(workArea);
        profile->setFocusedWindowTrackingID(window ? std::optional(trackingIDNumber(*window)) : std::nullopt);
    }
    std::optional<std::uint32_t> focusedWindow() const {
        const auto& focused = profile->focusedWindowTrackingID();
        return focused ? std::optional(numberOf(*focused)) : std::nullopt;
    }
};

TEST(StateStoreNormalization, RepairsFrontWindowsFocusAndRestorationStates) {
    struct Case {
        std::string name;
        std::function<void(Desktop&)> arrange;
        std::function<void(const Desktop&)> check;
    };
    const std::vector<Case> cases{
        {"a detached front window gives way to the first remaining window",
         [](Desktop& d) {
             // The last argument is the index of the front window: 1 in {1, 2, 3} picks window 2.
             // Once that is detached, {1, 3} remains and window 1 has to take over.
             stack(d.active(), d.pool, 1, {1, 2, 3}, 1);
             d.profile->detachFromOwningLayer(d.pool(2));
         },
         [](const Desktop& d) { EXPECT_EQ(d.front(d.active(), 1), 1u); }},
        {"a stack without a front window gets its first window",
         [](Desktop& d) { write(d.active(), d.pool, {{{4, WindowPlacement::assigned(kNormalizationKey, 2)}, {5, WindowPlacement::assigned(kNormalizationKey, 2)}}, {{2, {4, 5}}}, {}, {}, {}}); },
         [](const Desktop& d) { EXPECT_EQ(d.front(d.active(), 2), 4u); }},
        {"a valid front window stays",
         [](Desktop& d) { stack(d.active(), d.pool, 1, {1, 2, 3}, 2); },
         [](const Desktop& d) { EXPECT_EQ(d.front(d.active(), 1), 3u); }},
        {"an emptied WorkArea loses its front entry, in a hidden layer too",
         [](Desktop& d) {
             // Writes front entries without any stack: window 9 for WorkArea 2 in the active layer
             // and window 8 for WorkArea 1 in the hidden one.
             write(d.active(), d.pool, {{}, {}, {}, {{2, 9}}, {}});
             write(*d.hidden, d.pool, {{}, {}, {}, {{1, 8}}, {}});
         },
         [](const Desktop& d) {
             EXPECT_EQ(d.front(d.active(), 2), std::nullopt);
             EXPECT_EQ(d.front(*d.hidden, 1), std::nullopt);
         }},
        {"a focused window moved into another WorkArea clears the focus pair",
         [](Desktop& d) {
             // The window moves to WorkArea 2 while the focus still names WorkArea 1. Normalising
             // does not let the focused WorkArea follow the window; it clears both halves.
             stack(d.active(), d.pool, 1, {1});
             d.focus(1, 1);
             d.profile->setPlacement(WindowPlacement::assigned(kNormalizationKey, 2), d.pool(1));
         },
         [](const Desktop& d) {
             EXPECT_EQ(d.focusedWindow(), std::nullopt);
             EXPECT_EQ(d.profile->focusedWorkAreaID(), std::nullopt);
         }},
        {"a focused WorkArea without a focused window is cleared",
         [](Desktop& d) {
             // Half a pair cannot be completed by guessing, so it is dropped even though window 1
             // is there to be focused. The next case is the mirror image.
             stack(d.active(), d.pool, 1, {1});
             d.focus(std::nullopt, 1);
         },
         [](const Desktop& d) { EXPECT_EQ(d.profile->focusedWorkAreaID(), std::nullopt); }},
        {"a focused window without a focused WorkArea is cleared",
         [](Desktop& d) {
             stack(d.active(), d.pool, 1, {1});
             d.focus(1, std::nullopt);
         },
         [](const Desktop& d) { EXPECT_EQ(d.focusedWindow(), std::nullopt); }},
        {"a focused WorkArea the layer lacks is cleared",
         [](Desktop& d) {
             // The halves have only the WorkAreas 1 and 2, so the focused WorkArea 5 refers to
             // nothing and takes the window focus down with it.
             stack(d.active(), d.pool, 1, {1});
             d.focus(1, 5);
         },
         [](const Desktop& d) { EXPECT_FALSE(d.focusedWindow() || d.profile->focusedWorkAreaID()); }},
        {"a consistent focus pair and its verified state stay",
         [](Desktop& d) {
             // The counterpart to the cases above: window 2 really is in WorkArea 1, so the pair
             // and the verified state that rests on it must survive.
             stack(d.active(), d.pool, 1, {1, 2});
             d.focus(2, 1);
             d.profile->setRestorationState(State::verifiedFocused, 1);
         },
         [](const Desktop& d) {
             EXPECT_EQ(d.focusedWindow(), 2u);
             EXPECT_EQ(d.profile->focusedWorkAreaID(), 1);
             EXPECT_EQ(d.profile->restorationState(1), State::verifiedFocused);
         }},
        {"verified focus on a WorkArea that is not the focused one is reset",
         [](Desktop& d) {
             // WorkArea 2 has a window of its own, so the state is not reset for want of one. What
             // rules it out is that the focus lies on WorkArea 1.
             stack(d.active(), d.pool, 1, {1});
             stack(d.active(), d.pool, 2, {2});
             d.focus(1, 1);
             d.profile->setRestorationState(State::verifiedFocused, 2);
         },
         [](const Desktop& d) { EXPECT_EQ(d.profile->restorationState(2), State::none); }},
        {"empty on a WorkArea that received a window is reset",
         [](Desktop& d) {
             // The mark is set while the WorkArea is still empty and goes stale when window 1
             // arrives.
             d.profile->setRestorationState(State::empty, 1);
             stack(d.active(), d.pool, 1, {1});
         },
         [](const Desktop& d) { EXPECT_EQ(d.profile->restorationState(1), State::none); }},
        {"states that need windows are reset on an emptied WorkArea and kept on a filled one",
         [](Desktop& d) {
             // Only WorkArea 2 receives a window. The state on WorkArea 1 therefore has nothing to
             // refer to, while the one on WorkArea 2 still has.
             stack(d.active(), d.pool, 2, {2});
             d.profile->setRestorationState(State::selectedUnfocused, 1);
             d.profile->setRestorationState(State::canonicalSuccessorPending, 2);
         },
         [](const Desktop& d) {
             EXPECT_EQ(d.profile->restorationState(1), State::none);
             EXPECT_EQ(d.profile->restorationState(2), State::canonicalSuccessorPending);
         }},
        {"an empty mark on an empty WorkArea stays",
         [](Desktop& d) { d.profile->setRestorationState(State::empty, 2); },
         [](const Desktop& d) { EXPECT_EQ(d.profile->restorationState(2), State::empty); }},
        {"a hidden layer drops states of emptied WorkAreas but keeps empty marks",
         [](Desktop& d) {
             // Only WorkArea 1 holds a window, so the states of 2 and 3 go, while the empty mark
             // on 4 stays. The verified state on 1 is kept without any focus being set, which the
             // active layer would not allow.
             stack(*d.hidden, d.pool, 1, {7});
             d.hidden->setRestorationStateByWorkAreaID(
                 {{1, State::verifiedFocused}, {2, State::verifiedFocused}, {3, State::selectedUnfocused}, {4, State::empty}});
         },
         [](const Desktop& d) {
             EXPECT_EQ(d.hidden->restorationStateByWorkAreaID(),
                       (std::map<std::int64_t, State>{{1, State::verifiedFocused}, {4, State::empty}}));
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Desktop desktop;
        testCase.arrange(desktop);
        WorkspaceStateStore::normalize(*desktop.profile);
        testCase.check(desktop);
        const auto windows = desktop.profile->allRuntimeWindows();
        // Asked in every case, so a repair that meets its own check but breaks another rule of the
        // profile still fails.
        EXPECT_EQ(WorkspaceInvariantValidator::violations(*desktop.profile), std::vector<std::string>{});
        // Normalisation never adds, removes or moves a window, and a second
        // pass finds nothing left to repair.
        const auto once = WorkspaceStateStore::mutationFingerprint(*desktop.profile);
        WorkspaceStateStore::normalize(*desktop.profile);
        EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*desktop.profile), once);
        EXPECT_EQ(desktop.profile->allRuntimeWindows(), windows);
    }
}

}  // namespace
}  // namespace corvane
