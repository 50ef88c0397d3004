// A closure's empty focus in the whole start-up routine: the window alone
// in its focused WorkArea closes, the system's fallback focus goes to the
// window of the other half and the closure withholds it; the closure
// coordinator the start-up built hands its empty-focus lease to the
// empty-WorkArea panel, which holds the keyboard over the emptied WorkArea
// at once, and lets go when the reservation ends.

#include "StartupHarness.hpp"

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/focus/EmptyWorkAreaFocusController.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/presentation/VisibleDesktopTargetCurrency.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/overlays/OverlayScreenReaders.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"
#include "Support/focus/SimEmptyWorkAreaPanelHost.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

namespace corvane::testing {
namespace {

// Runs one harness through steps at set times and judges the outcome after run() returns. Hot keys
// and two applications first build a layout with one window in each half; the step at 4.5 then
// stages the closure on the coordinator, as a reservation, a displacement and an empty-focus
// request, while Mail's window itself stays open in the simulated world. Steps at 5 and 7 sample
// the panel during and after the reservation. They share the locals coordinator, reservation and
// baseline by reference, so their order in time matters.
TEST(ClosureEmptyFocusStartup, aClosedWindowAloneInItsFocusedWorkAreaKeepsTheKeyboardThereUntilItsReservationEnds) {
    StartupHarness app;
    // Set before run(), with world and screens captured as values of the lambda's own. The host
    // has to work in the same world as the harness, because the check at 5 looks the panel's
    // window number up in that world's snapshot.
    app.services().makeEmptyWorkAreaPanelHost = [world = app.world(), screens = app.platform().screens](const AppLog&, ProcessID ownProcess) {
        return std::make_shared<SimEmptyWorkAreaPanelHost>(world, ownProcess, firstScreenMaxYReader(screens), 0);
    };
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000C105")});
    const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
    app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 500, 400)});
    std::filesystem::create_directories(app.settingsFolder());
    // The modifiers are the same number that press() sends below: 6144 is 0x1800, Control (0x1000)
    // plus Option (0x800). If file and press disagreed, the split would not be triggered and both
    // windows would not get a half each.
    writeFile(app.settingsFolder() / "layout-hotkeys.json",
              std::string(R"({"split-50-50": {"keyCode": 18, "modifiers": 6144, "display": "Control+Option+1"}})"));

    std::shared_ptr<WindowClosureFocusCoordinator> coordinator;
    std::optional<WindowClosurePreflightReservation> reservation;
    std::optional<WindowClosureFocusBaselineSnapshot> baseline;
    bool presented = false;
    bool panelListed = false;
    // Starts true, unlike the two flags above, so that each flag begins at the value its final
    // check rejects. A step that never ran then fails the test instead of passing unnoticed.
    bool presentedAfterReservation = true;
    const auto press = [&](std::uint32_t key, std::uint32_t modifiers) {
        EXPECT_TRUE(std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys)->press(key, modifiers));
    };
    // Control+Option+1 splits the Desktop in halves; Option+L selects the
    // empty right half, where Notes opens its window; Option+H focuses
    // Mail's window, alone in the left half, again.
    app.at(1, [&] { press(18, 0x1800); });
    app.at(2, [&] { press(37, 0x800); });
    app.at(2.5, [&] {
        const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
        app.world()->openWindow({.pid = notes, .title = "Draft", .frame = Rect(800, 100, 500, 400)});
    });
    app.at(3.5, [&] { press(4, 0x800); });
    // An ASSERT in here returns from this lambda only; the later steps and the rest of run() still
    // go on. The check of reservation after run() is what ends the test in that case.
    app.at(4.5, [&] {
        const auto& components = app.session()->components();
        coordinator = components.windowClosureFocus;
        // The accepted focus with the proof that its Desktop is the one
        // shown, as a verified focus commit records it.
        const auto& profiles = components.modelRuntime->components().profileStore->profilesBySpaceID();
        // One display with one Desktop gives one profile, and taking begin() below is only
        // meaningful with exactly that one.
        ASSERT_EQ(profiles.size(), 1u);
        const auto& profile = *profiles.begin()->second;
        std::optional<WindowClosureFocusBaselineSnapshot> accepted;
        // The snapshot and its visible target are taken in one model sync, so both describe the
        // same state of the profile. Without a snapshot, accepted stays empty and the ASSERT on
        // baseline ends the step.
        components.layoutManager->timedModelSync("test.closure-baseline", [&] {
            accepted = components.layoutManager->focusBaselines().currentFocusBaselineSnapshot(profile);
            if (accepted) accepted->visibleTarget = components.visibleDesktopTargets->capture(profile);
        });
        coordinator->state().withLock([&](WindowClosureFocusCoordinator::State& state) { state.focusBaseline = accepted; });
        // Read back from the coordinator, so the rest of the step works with the baseline the
        // coordinator really holds.
        baseline = coordinator->state().snapshot().focusBaseline;
        ASSERT_TRUE(baseline && baseline->focusedNativeIdentity && baseline->focusedTrackingID && baseline->visibleTarget);
        ASSERT_EQ(baseline->focusedWorkAreaTrackingIDs, std::unordered_set<Uuid>{*baseline->focusedTrackingID}) << "alone in its WorkArea";
        const NativeWindowIdentity closing = *baseline->focusedNativeIdentity;
        std::optional<NativeWindowIdentity> fallback;
        // Keeps the last identity that is not the closing one. With only Mail's and Notes' windows
        // open there is a single candidate, Notes' window.
        for (const auto& identity : baseline->canonicalNativeIdentities) {
            if (identity != closing) fallback = identity;
        }
        ASSERT_TRUE(fallback);
        // The system moves its focus to the other half's window.
        app.world()->focusWindow(static_cast<WindowNumber>(fallback->windowID));
        // Generation and time are read once and go into both the reservation and the displacement,
        // so the two records agree on when and under which operation the closure happened.
        const std::uint64_t generation = app.session()->components().operationCoordinator->currentGeneration();
        const double now = coordinator->clock().uptime();
        const auto claim = coordinator->reserveDestruction(closing, false, now, generation, std::nullopt, [] {}, {});
        ASSERT_TRUE(claim.isOwner);
        reservation = claim.reservation;
        // The closure withholds that fallback for the reservation.
        WindowClosureFocusCoordinator::FocusDisplacement withheld{.profileID = baseline->profileID,
                                                                  .sourceProfileRevision = baseline->profileRevision,
                                                                  .previousTrackingID = *baseline->focusedTrackingID,
                                                                  .previousNativeIdentity = closing,
                                                                  .previousWorkAreaID = baseline->workAreaID,
                                                                  .fallbackNativeIdentity = fallback,
                                                                  .observedAtUptime = now,
                                                                  .operationGeneration = generation};
        withheld.id = RandomUuidGenerator().makeUuid();
        // Ties the displacement to this reservation. The request at the end of the step names both
        // by ID, and the intent revision below is copied from the same reservation.
        withheld.owner = FocusDisplacementOwner::reservation(reservation->id);
        withheld.provenance = FocusDisplacementProvenance::withheldCallback;
        withheld.knownIntentRevision = reservation->knownIntentRevision;
        coordinator->state().withLock([&](WindowClosureFocusCoordinator::State& state) { state.displacementsByTrackingID[withheld.previousTrackingID] = withheld; });
        ASSERT_TRUE(coordinator->registerPreflightReevaluation(*reservation, *baseline->focusedTrackingID, {}, [] {}, [] {}));
        ASSERT_TRUE(coordinator->bindVisibleTarget(*baseline->visibleTarget, *baseline->focusedTrackingID, true, *reservation));
        // Comes last because it passes only two IDs: the displacement must already be in the
        // state, and the reservation registered and bound to its visible target.
        coordinator->requestReservationEmptyFocus(reservation->id, withheld.id);
    });
    app.at(5, [&] {
        auto& panel = *app.session()->components().emptyWorkAreaFocus;
        // The order of the conditions matters: presentedFocus() is tested before it is
        // dereferenced.
        presented = panel.hasProvisionalTarget() && panel.presentedFocus() && panel.presentedFocus()->workAreaID == baseline->workAreaID;
        const auto numbers = panel.panelWindowNumbers();
        const auto state = app.world()->snapshot();
        // Each condition guards the next: one number before begin() is read, contains() before
        // at(), which throws on a missing key. The panel belongs to the test's own process, hence
        // getpid().
        panelListed = numbers.size() == 1 && state.windows.contains(*numbers.begin()) && !state.windows.at(*numbers.begin()).minimized &&
                      app.world()->frontmostPID() == static_cast<ProcessID>(::getpid());
    });
    app.at(7, [&] { presentedAfterReservation = app.session()->components().emptyWorkAreaFocus->hasProvisionalTarget(); });
    app.quitAt(7.5);
    app.run();

    // The reservation is set only after baseline passed its checks, so this one ASSERT covers the
    // dereferences of both below.
    ASSERT_TRUE(reservation) << ::testing::PrintToString(app.allMessages());
    EXPECT_TRUE(presented) << ::testing::PrintToString(app.allMessages());
    EXPECT_TRUE(panelListed) << "the panel is shown and this process is frontmost";
    const auto traces = app.traces("workspace.empty-focus.provisional-presented");
    // The samples at 5 and 7 see only two moments; the trace count shows that the panel was
    // presented once in the whole run.
    ASSERT_EQ(traces.size(), 1u) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(traces[0].find("reservationID=" + reservation->id.uuidString()), std::string::npos) << traces[0];
    EXPECT_NE(traces[0].find("windowID=" + std::to_string(baseline->focusedNativeIdentity->windowID)), std::string::npos) << traces[0];
    EXPECT_FALSE(presentedAfterReservation) << "dropped once the reservation ended";
}

}  // namespace
}  // namespace corvane::testing
