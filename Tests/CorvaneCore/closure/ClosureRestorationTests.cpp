/*
 * Runs closures from a claimed lease to their end on a simulated clock, against a model whose
 * answers the tests script. Unless begin waits for focus or turns the lease down, it runs the
 * first sample before it returns, so the model must be scripted before that call. Its message
 * tells how far the closure got, and an empty one that it did not go on. Running the runtime then
 * plays later samples and the drain that follows a verified focus. Results are read from the trace
 * lines, the model's counters and the coordinator's leases and reservations.
 */
#include <gtest/gtest.h>

#include "ClosureRestorationWorld.hpp"

namespace corvane::testing {
namespace {

using RestorationCode = WindowClosureFailureCode;
using RestorationResolution = WindowClosureSuccessorResolution;

// What begin returns while the closure is still sampling, with neither a verified successor nor a
// terminal yet.
constexpr const char* kRestorationSamplingMessage = "Restoring the selected WorkArea after a window closed.";

// The key must follow a space, so it is not found inside a longer key. The value is matched from
// its start, so a longer value that begins with it matches too.
bool restorationTraceHas(const std::string& line, const std::string& key, const std::string& value) {
    return line.find(" " + key + "=" + value) != std::string::npos;
}

TEST(WindowClosureRestoration, aSuccessorAlreadyFocusedAndInFrontIsVerifiedWithoutAFocusEffectAndTheTransactionEndsAfterItsDrain) {
    ClosureRestorationWorld world;
    // The successor has the keyboard before begin, so sample zero finds its goal reached and must
    // not run the focus effect.
    world.model->focused = world.model->successor;
    const auto lease = world.claim();

    EXPECT_EQ(world.begin(lease), "Focused Desktop 1, WorkArea 1.");
    EXPECT_EQ(world.model->removals, 1);
    EXPECT_EQ(world.model->focusExecutions, 0) << "nothing needed doing";
    EXPECT_EQ(world.traces("workspace.window-closure.focus-already-verified").size(), 1u);
    EXPECT_EQ(world.coordinator.transactionSuccessor(lease.transactionID),
              (WindowClosureTransactionSuccessor{tracking(kSuccessor), window(kSuccessor), 501, kReady}));
    // Read before the runtime runs on, because the transition is no longer current once the
    // closure has ended, and its ID is needed for the check of finished transitions.
    const auto transition = world.focus.currentTransitionID();
    ASSERT_TRUE(transition);

    ASSERT_TRUE(world.runtime.runUntilIdle());
    const auto ended = world.traces("workspace.window-closure.focus-verified");
    // One trace and not two: sample zero wrote focus-already-verified instead, so the only
    // focus-verified line comes from the end of the drain.
    ASSERT_EQ(ended.size(), 1u) << "the drain's end";
    EXPECT_TRUE(restorationTraceHas(ended[0], "transactionID", lease.transactionID.uuidString()));
    EXPECT_EQ(ended[0].find("failureCode"), std::string::npos);
    EXPECT_EQ(world.finishedTransitions, std::vector<FocusTransitionID>{*transition});
    EXPECT_FALSE(world.coordinator.transactionLease(lease.transactionID)) << "finished";
    EXPECT_TRUE(world.model->failedStateSuccessors.empty()) << "a verified closure leaves the model as committed";
}

// The window manager may give the successor the keyboard before the sample
// runs: the closure's transition is the successor's all the same, so that
// the activation of its process, heard later, counts as the closure's own
// and not as another program's request to be served after it.
TEST(WindowClosureRestoration, theClosuresTransitionTargetsTheSuccessorTheWindowManagerAlreadyFocused) {
    ClosureRestorationWorld world;
    // The successor moves to process 777, away from the closed window's process, so the
    // transition's target pid shows which of the two windows it was taken from. Focus and
    // frontmost process are set to match, or the sample would run the focus effect.
    world.model->successor = restorationWindow(kSuccessor, 777);
    world.model->focused = world.model->successor;
    world.model->frontmost = 777;
    const auto lease = world.claim();
    ASSERT_EQ(world.begin(lease), "Focused Desktop 1, WorkArea 1.");
    EXPECT_EQ(world.model->focusExecutions, 0);
    const auto transition = world.focus.currentSnapshot();
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->cause.kind(), FocusTransitionCause::Kind::windowClosure);
    EXPECT_EQ(transition->target.pid, 777) << "not the closed window's process";
    EXPECT_EQ(transition->target.trackingID, tracking(kSuccessor));
}

TEST(WindowClosureRestoration, aSuccessorFocusedByTheSampleIsVerifiedAtTheSampleAndAgainAtTheDrainEnd) {
    ClosureRestorationWorld world;
    const auto lease = world.claim();
    EXPECT_EQ(world.begin(lease), "Focused Desktop 1, WorkArea 1.");
    EXPECT_EQ(world.model->focusExecutions, 1);
    EXPECT_EQ(world.model->committedSuccessors, std::vector<Uuid>{tracking(kSuccessor)});
    ASSERT_TRUE(world.runtime.runUntilIdle());
    // One line from sample zero and one from the end of the drain. The lack of an expired trace
    // shows that the drain ended by verification and not by running out of time.
    EXPECT_EQ(world.traces("workspace.window-closure.focus-verified").size(), 2u);
    EXPECT_TRUE(world.traces("workspace.window-closure.expired").empty());
}

TEST(WindowClosureRestoration, howSampleZeroEndsDecidesTheBeginsMessageAndTheTerminalCode) {
    struct Case {
        const char* name;
        std::function<void(ScriptedRestorationModel&)> script;
        // Empty when sample zero ends the closure. In this table a row has either a message or a
        // terminal code, not both.
        std::optional<std::string> message;
        // Empty when the closure goes on sampling after begin.
        std::optional<RestorationCode> terminal;
    };
    // Shared by two rows: the focus effect reports the successor as unavailable, and the
    // successor's liveness then decides between waiting and failing.
    const auto unavailable = [](ScriptedRestorationModel& model) {
        model.focus = [](const std::shared_ptr<ManagedWindow>&) { return std::optional(RestorationCode::successorUnavailable); };
    };
    const std::vector<Case> cases{
        {"readiness not yet: waiting", [](ScriptedRestorationModel& m) { m.readiness = [](ManagedWindow&) { return RestorationCode::successorUnavailable; }; },
         kRestorationSamplingMessage, std::nullopt},
        {"the successor closes too while it is focused: waiting",
         [&](ScriptedRestorationModel& m) {
             // Same failed focus as in the next row, but here the successor itself turns out to be
             // gone, so the closure waits for another one instead of failing.
             unavailable(m);
             m.successorLiveness = WindowLiveness::invalid;
         },
         kRestorationSamplingMessage, std::nullopt},
        {"the successor stays but cannot be focused", unavailable, std::nullopt, RestorationCode::successorUnavailable},
        {"another application stays frontmost",
         [](ScriptedRestorationModel& m) {
             // The effect reports success and the successor does get the focus, yet process 777 is
             // in front. The effect's own answer is therefore not enough for verification.
             m.focus = [&m](const std::shared_ptr<ManagedWindow>& window) {
                 m.focused = window;
                 m.frontmost = 777;
                 return std::optional<RestorationCode>();
             };
         },
         std::nullopt, RestorationCode::focusNotVerified},
        {"the focus effect throws", [](ScriptedRestorationModel& m) { m.focus = [](const std::shared_ptr<ManagedWindow>&) -> std::optional<RestorationCode> {
                                         // The return type is spelled out because a lambda that
                                         // only throws would be deduced as returning void. The
                                         // exception must not leave begin; it becomes
                                         // focusNotVerified.
                                         throw std::runtime_error("no");
                                     }; },
         std::nullopt, RestorationCode::focusNotVerified},
        {"management paused", [](ScriptedRestorationModel& m) { m.management = false; }, std::nullopt, RestorationCode::managementUnavailable},
        {"the Desktop is no longer the target", [](ScriptedRestorationModel& m) { m.desktop.reset(); }, std::nullopt, RestorationCode::superseded},
        {"the collateral effect is refused", [](ScriptedRestorationModel& m) { m.collateralAuthorized = false; }, std::nullopt, RestorationCode::superseded},
        {"the verified commit is refused", [](ScriptedRestorationModel& m) { m.verifiedCommit = RestorationCode::canonicalOwnershipChanged; }, std::nullopt,
         RestorationCode::canonicalOwnershipChanged},
        {"the resolution fails with a code", [](ScriptedRestorationModel& m) { m.resolve = [](const WindowClosureLease&) { return RestorationCode::processEpochChanged; }; },
         std::nullopt, RestorationCode::processEpochChanged},
        {"the resolution throws", [](ScriptedRestorationModel& m) { m.resolve = [](const WindowClosureLease&) -> WindowClosureRestorationModel::SuccessorResolution {
                                      // An exception in the resolution ends as
                                      // canonicalOwnershipChanged, unlike a returned code, which
                                      // the row above shows passed on unchanged.
                                      throw std::runtime_error("no");
                                  }; },
         std::nullopt, RestorationCode::canonicalOwnershipChanged},
        {"the removal is refused", [](ScriptedRestorationModel& m) {
             // A refused removal ends the closure with the code the model returned.
             m.removal = [](const WindowClosureLease&, const std::optional<WindowClosurePreflightReservation>&) { return std::optional(RestorationCode::superseded); };
         }, std::nullopt,
         RestorationCode::superseded},
        {"the state store throws on the removal", [](ScriptedRestorationModel& m) {
             m.removal = [](const WindowClosureLease&, const std::optional<WindowClosurePreflightReservation>&) -> std::optional<RestorationCode> {
                 // The removal throws here instead of returning a code, and the closure ends as it
                 // does when the resolution throws.
                 throw std::runtime_error("store");
             };
         },
         std::nullopt, RestorationCode::canonicalOwnershipChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each row, since the script and the ended transaction would otherwise
        // carry over into the next one.
        ClosureRestorationWorld world;
        c.script(*world.model);
        const auto lease = world.claim();
        EXPECT_EQ(world.begin(lease), c.message);
        // With a limit of 0 only the work already due runs, so a waiting closure stays at sample
        // zero: its next sample is due 0.03 after the start.
        world.runtime.runUntilIdle(0);
        // Superseded closures have a trace name of their own. A row without a terminal code falls
        // to the failed name, and the check below then expects no such line.
        const auto failed = world.traces(c.terminal == RestorationCode::superseded ? "workspace.window-closure.superseded" : "workspace.window-closure.failed");
        if (c.terminal) {
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_TRUE(restorationTraceHas(failed[0], "failureCode", std::string(caseName(*c.terminal))));
            // A terminal has to give up both the lease and the focus transition; a leftover of
            // either could hold up the next closure.
            EXPECT_FALSE(world.coordinator.transactionLease(lease.transactionID));
            EXPECT_FALSE(world.focus.currentTransitionID()) << "the closure's transition ended with it";
        } else {
            EXPECT_TRUE(failed.empty());
            EXPECT_TRUE(world.coordinator.transactionLease(lease.transactionID)) << "still sampling";
        }
    }
}

// A window mapped after the close (a program the user started) that has
// the keyboard, before the sample focuses the successor or while that focus
// is still on its way, keeps it: the closure ends superseded, commits no
// failed focus and never asks for the successor again. The window manager's
// fallback to a window tracked at the close is still taken back, and a
// closure with no record of the windows at its close focuses as before.
TEST(WindowClosureRestoration, aWindowMappedSinceTheCloseKeepsTheKeyboardWhereTheWindowManagersFallbackIsTakenBack) {
    struct Case {
        const char* name;
        // Whether the closure has a reservation. Without one it has no record of the windows at
        // its close and cannot tell a new window from an old one.
        bool reserved;
        // Whether the other window takes the keyboard during the focus effect (true) or has it
        // before begin (false).
        bool takenWhileOnItsWay;
        // The window that has or takes the keyboard in place of the successor.
        std::shared_ptr<ManagedWindow> focused;
        int focusExecutions;
        std::optional<std::string> message;
        // The trace name of the end expected, or null for a closure that is verified.
        const char* terminal;
    };
    // Window 31 in process 888 is not among the windows the closure knew when it was reserved,
    // whereas the fallback, window 10, is.
    const auto mappedSince = restorationWindow(31, 888);
    const auto fallback = restorationWindow(kFallback);
    // The first two rows differ only in which window has the keyboard: the known one is displaced
    // by one focus effect, the new one is left alone with none. The next two repeat the pair
    // during the effect, where the new window supersedes the closure and the known one makes it
    // fail.
    const Case cases[] = {
        {"the window manager's fallback, tracked at the close", true, false, fallback, 1, "Focused Desktop 1, WorkArea 1.", nullptr},
        {"a window mapped since has the keyboard at the sample", true, false, mappedSince, 0, std::nullopt, "workspace.window-closure.superseded"},
        {"a window mapped since takes it while the successor's focus is on its way", true, true, mappedSince, 1, std::nullopt,
         "workspace.window-closure.superseded"},
        {"the fallback takes it back while the successor's focus is on its way", true, true, fallback, 1, std::nullopt, "workspace.window-closure.failed"},
        {"no record of the windows at the close", false, false, mappedSince, 1, "Focused Desktop 1, WorkArea 1.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureRestorationWorld world;
        auto& model = *world.model;
        std::optional<WindowClosurePreflightReservation> reservation;
        if (c.reserved) reservation = world.reserveWindow();
        if (c.takenWhileOnItsWay) {
            // The effect reports success but gives focus and front to the taker, as if it had been
            // overtaken. The capture copies the shared pointer, so the script does not depend on
            // the table row.
            model.focus = [&model, taker = c.focused](const std::shared_ptr<ManagedWindow>&) {
                model.focused = taker;
                model.frontmost = taker->pid();
                return std::optional<RestorationCode>();
            };
        } else {
            model.focused = c.focused;
            model.frontmost = c.focused->pid();
        }
        const auto lease = world.claim(reservation);
        EXPECT_EQ(world.begin(lease, reservation), c.message);
        ASSERT_TRUE(world.runtime.runUntilIdle());
        // Checked after the runtime has gone idle, so a repeated request from a later sample would
        // be counted too.
        EXPECT_EQ(model.focusExecutions, c.focusExecutions) << "the successor is asked for no more than that";
        EXPECT_FALSE(world.coordinator.transactionLease(lease.transactionID)) << "ended";
        if (c.terminal) {
            EXPECT_EQ(world.traces(c.terminal).size(), 1u);
        } else {
            EXPECT_EQ(world.traces("workspace.window-closure.focus-verified").size(), 2u);
        }
        // Null is tested first because a string_view must not be built from a null pointer. The
        // view is there to compare the text; comparing two char pointers would compare addresses.
        const bool keptForTheNewWindow = c.terminal && std::string_view(c.terminal) == "workspace.window-closure.superseded";
        // The other rows must not leave this trace, including the one that fails because the known
        // fallback took the keyboard.
        EXPECT_EQ(world.traces("workspace.window-closure.window-mapped-since-close-kept").size(), keptForTheNewWindow ? 1u : 0u);
        if (keptForTheNewWindow) EXPECT_TRUE(model.failedStateSuccessors.empty()) << "the model is not put on the successor";
    }
}

TEST(WindowClosureRestoration, samplesRunAtTheirOffsetsFromTheLeasesStartAndOnlyTheLastMayUseTheLocalFallback) {
    struct Case {
        const char* name;
        double startedBefore;  // seconds the lease started before the begin
        std::vector<double> expected;  // sample times after the begin
    };
    // The offsets 0, 0.03, 0.08, 0.16 and 0.25 count from the lease's start. If that lies 0.1
    // back, the first three are already due and run at once, and the rest come 0.16 - 0.1 = 0.06
    // and 0.25 - 0.1 = 0.15 after begin.
    const Case cases[] = {
        {"on time", 0, {0, 0.03, 0.08, 0.16, 0.25}},
        {"a late queue runs what is due at once, then keeps to the offsets", 0.1, {0, 0, 0, 0.06, 0.15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureRestorationWorld world;
        // Never ready and naming no candidate, so nothing ends the sampling early and all five
        // samples are played.
        world.model->resolve = [](const WindowClosureLease&) { return RestorationResolution{RestorationResolution::Unready{nullptr}}; };
        // The reservation carries the early destruction time into the lease; begin itself is still
        // called at the present time.
        const auto reservation = world.reserveWindow(kClosed, world.now() - c.startedBefore);
        const auto lease = world.claim(reservation);
        const double begun = world.now();
        EXPECT_EQ(world.begin(lease, reservation), kRestorationSamplingMessage);
        ASSERT_TRUE(world.runtime.runUntilIdle());

        ASSERT_EQ(world.model->resolutionTimes.size(), c.expected.size());
        // Compared with a small tolerance, since the times are sums and differences of doubles.
        for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(world.model->resolutionTimes[i] - begun, c.expected[i], 1e-9) << "sample " << i;
        // The last sample alone may use the fallback, also when earlier ones ran late and in one
        // go.
        EXPECT_EQ(world.model->fallbackAllowed, (std::vector<bool>{false, false, false, false, true}));
        const auto failed = world.traces("workspace.window-closure.failed");
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_TRUE(restorationTraceHas(failed[0], "failureCode", "successorUnavailable"));
        // One waiting trace for each of the five samples, the last one included, before the single
        // failure.
        EXPECT_EQ(world.traces("workspace.window-closure.awaiting-readiness").size(), 5u);
    }
}

TEST(WindowClosureRestoration, aSuccessorOnAnotherSpaceIsSkippedAtOnceAndNeverChosenAgain) {
    ClosureRestorationWorld world;
    const auto other = restorationWindow(11);
    // Counts resolutions, not timed samples; a sample that skips a successor resolves a second
    // time.
    int samples = 0;
    world.model->resolve = [&](const WindowClosureLease& lease) -> WindowClosureRestorationModel::SuccessorResolution {
        ++samples;
        if (samples <= 2) return RestorationResolution{RestorationResolution::Unready{nullptr}};
        // The coordinator keeps the skipped successors for the transaction. Offering 11 only once
        // the first choice is in that set shows that the skip was recorded before the sample
        // resolved again.
        const auto skipped = world.coordinator.skippedSuccessorTrackingIDs(lease.transactionID);
        return RestorationResolution{RestorationResolution::Ready{skipped.contains(tracking(kSuccessor)) ? other : world.model->successor}};
    };
    std::vector<std::int64_t> tested;
    world.model->readiness = [&](ManagedWindow& window) -> WindowClosureRestorationModel::Readiness {
        // Records the window numbers in the order they are tested, so a second try of the skipped
        // successor would show up in the list.
        tested.push_back(*window.nativeWindowIdentity().transform([](const NativeWindowIdentity& id) { return id.windowID; }));
        if (window.trackingID() == tracking(kSuccessor)) return RestorationCode::successorForeignSpace;
        return kReady;
    };
    const auto lease = world.claim();
    EXPECT_EQ(world.begin(lease), kRestorationSamplingMessage);
    // Stops just short of 0.08, when the samples at 0 and 0.03 have run and the third has not. The
    // next 0.0002 carries the clock past it.
    world.runtime.runUntilIdle(0.08 - 0.0001);
    EXPECT_EQ(samples, 2) << "sample 2 has not run yet";
    world.runtime.runUntilIdle(0.0002);
    // The third resolution offers window 9, which is on another Space, and the fourth offers 11 in
    // the same sample. Waiting for the next offset would have meant 0.16.
    EXPECT_EQ(samples, 4) << "sample 2 ran again at once";
    EXPECT_EQ(tested, (std::vector<std::int64_t>{kSuccessor, 11}));
    EXPECT_EQ(world.model->committedSuccessors, std::vector<Uuid>{tracking(11)});
    // Resolutions three and four have the same time, which rules out that the second came from a
    // later sample.
    EXPECT_NEAR(world.model->resolutionTimes[3] - world.model->resolutionTimes[2], 0, 1e-9);
}

// Two windows of a WorkArea closed in a row: the first one's retirement is
// still to come when the second closes, so the resolution may offer it.
TEST(WindowClosureRestoration, aCandidateThatClosedAlreadyIsWalkedPastInTheSameSampleAndAWindowStillLiveIsAwaited) {
    struct Case {
        const char* name;
        // What the model answers for the window offered first; other windows count as valid.
        WindowLiveness candidateLiveness;
        std::vector<Uuid> committed;
        std::optional<std::string> message;
    };
    // Only a definite invalid lets the closure walk past a candidate. Unknown may still turn out
    // to be a live window, so the closure stays with it and commits nothing yet.
    const Case cases[] = {
        {"gone: the next window of the WorkArea takes focus at once", WindowLiveness::invalid, {tracking(11)}, "Focused Desktop 1, WorkArea 1."},
        {"not known yet: the window is awaited", WindowLiveness::unknown, {}, kRestorationSamplingMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureRestorationWorld world;
        const auto closedBefore = world.model->successor;
        const auto next = restorationWindow(11);
        // Goes on offering the first candidate as unready until the coordinator lists it as
        // skipped, so the script alone never moves the closure to window 11.
        world.model->resolve = [&](const WindowClosureLease& lease) -> WindowClosureRestorationModel::SuccessorResolution {
            if (world.coordinator.skippedSuccessorTrackingIDs(lease.transactionID).contains(closedBefore->trackingID())) {
                return RestorationResolution{RestorationResolution::Ready{next}};
            }
            return RestorationResolution{RestorationResolution::Unready{closedBefore}};
        };
        world.model->livenessOf = [&](ManagedWindow& window) {
            return window.trackingID() == closedBefore->trackingID() ? c.candidateLiveness : WindowLiveness::valid;
        };
        const auto lease = world.claim();
        EXPECT_EQ(world.begin(lease), c.message);
        EXPECT_EQ(world.model->committedSuccessors, c.committed);
        // begin is the only thing that has run so far, so two resolutions must both belong to
        // sample zero.
        EXPECT_EQ(world.model->resolutionTimes.size(), c.committed.empty() ? 1u : 2u) << "resolved again within sample 0";
        EXPECT_TRUE(world.traces("workspace.window-closure.failed").empty());
    }
}

TEST(WindowClosureRestoration, anEmptiedWorkAreaSettlesItsLogicalFocusOnlyOnceItsClearIsAcknowledged) {
    ClosureRestorationWorld world;
    // Empty tells the closure that the WorkArea has no successor at all, unlike Unready, which
    // makes it wait for one.
    world.model->resolve = [](const WindowClosureLease&) { return RestorationResolution{RestorationResolution::Empty{}}; };
    const auto lease = world.claim();
    EXPECT_EQ(world.begin(lease), "Selecting Desktop 1, empty WorkArea 1.");
    EXPECT_EQ(world.model->selectedEmptyRecords, 1);
    // The selection is recorded within begin, but the logical focus must not be settled yet: the
    // clear could still be abandoned.
    EXPECT_EQ(world.model->emptyFocusSettlements, 0) << "nothing is stored before the clear is acknowledged";
    EXPECT_TRUE(world.traces("workspace.window-closure.selected-empty").empty());
    const auto transition = world.focus.currentTransitionID();

    // The acknowledgement comes first, then the outcome. Only after both is the focus settled and
    // the selected-empty trace written.
    world.model->acknowledgeClear();
    world.model->completeClear(FocusPresentationOutcome::applied, true);
    EXPECT_EQ(world.model->emptyFocusSettlements, 1);
    EXPECT_EQ(world.traces("workspace.window-closure.selected-empty").size(), 1u);
    // The structural request runs under the transition read before the clear was completed, so the
    // closure did not start a new one for it.
    EXPECT_EQ(world.model->structuralRequests, std::vector<FocusTransitionID>{*transition});
    ASSERT_TRUE(world.runtime.runUntilIdle());
    EXPECT_EQ(world.traces("workspace.window-closure.focus-verified").size(), 1u) << "selected empty counts as verified and drains";
    EXPECT_EQ(world.model->clearPublications, 1);
}

TEST(WindowClosureRestoration, aClearAbandonedBecauseTheOverlaysHidTriesTheNextSampleUntilTheLast) {
    ClosureRestorationWorld world;
    world.model->resolve = [](const WindowClosureLease&) { return RestorationResolution{RestorationResolution::Empty{}}; };
    const auto lease = world.claim();
    ASSERT_TRUE(world.begin(lease));
    // begin publishes the first clear, and an abandoned one leads to the next sample's. After
    // attempts 1 to 4 the count is 2 to 5; attempt 5 finds no sample left, so it stays at 5 and
    // the closure fails.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        world.model->completeClear(FocusPresentationOutcome::abandonedByPresentationHide, true);
        // 0.3 is longer than the last offset of 0.25, so whichever sample comes next falls due
        // within this run.
        world.runtime.runUntilIdle(0.3);
        EXPECT_EQ(world.model->clearPublications, std::min(attempt + 1, 5));
    }
    const auto failed = world.traces("workspace.window-closure.failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(restorationTraceHas(failed[0], "failureCode", "successorUnavailable"));
    EXPECT_EQ(world.model->emptyFocusSettlements, 0);

    // A second world for the same outcome without acknowledgement, since the first closure has
    // already ended.
    ClosureRestorationWorld unacknowledged;
    // The script captures nothing, so it can be copied into another world.
    unacknowledged.model->resolve = world.model->resolve;
    ASSERT_TRUE(unacknowledged.begin(unacknowledged.claim()));
    unacknowledged.model->completeClear(FocusPresentationOutcome::abandonedByPresentationHide, false);
    // The offsets 0.03, 0.08 and 0.16 pass in this time, so a sample started by the outcome would
    // have published a second clear.
    unacknowledged.runtime.runUntilIdle(0.2);
    EXPECT_EQ(unacknowledged.model->clearPublications, 1) << "an unacknowledged outcome starts nothing";
}

TEST(WindowClosureRestoration, aBeginWhileAnotherTransitionRunsWaitsOnceAndBeginsAgainWhenFocusIsIdle) {
    ClosureRestorationWorld world;
    const auto other = world.otherTransition();
    ASSERT_TRUE(other);
    const auto reservation = world.reserveWindow();
    const auto lease = world.claim(reservation);
    EXPECT_EQ(world.begin(lease, reservation), "Waiting for focus to settle before restoring the closing WorkArea.");
    EXPECT_EQ(world.traces("workspace.window-closure.awaiting-focus-idle").size(), 1u);
    // Nothing is removed from the model before the closure has a transition of its own.
    EXPECT_EQ(world.model->removals, 0);
    world.runtime.runUntilIdle(0.1);
    EXPECT_EQ(world.model->removals, 0) << "still waiting";

    // Ending the other transition makes focus idle, and that starts the begin again without a
    // second call from the test.
    world.focus.complete(other->id, true);
    ASSERT_TRUE(world.runtime.runUntilIdle());
    EXPECT_EQ(world.model->removals, 1);
    // Still one: the second begin found focus idle and did not wait again.
    EXPECT_EQ(world.traces("workspace.window-closure.awaiting-focus-idle").size(), 1u);
    EXPECT_EQ(world.traces("workspace.window-closure.focus-verified").size(), 2u);
    // A release here would mean that the reservation had been given back although the closure used
    // it.
    EXPECT_TRUE(world.released.empty()) << "the removal consumed the reservation";
}

TEST(WindowClosureRestoration, aWaitingBeginWhoseDeadlinePassesReleasesItsLeaseAndExpiresTheReservation) {
    ClosureRestorationWorld world;
    const auto other = world.otherTransition();
    const auto reservation = world.reserveWindow();
    const auto lease = world.claim(reservation);
    ASSERT_TRUE(world.begin(lease, reservation));
    // Moves just 0.001 past the lease's deadline while the other transition is still running, so
    // the wait ends by time and not by idle focus.
    world.runtime.advance(lease.deadlineUptime - world.now() + 0.001);
    EXPECT_TRUE(world.snapshot().leasesByScope.empty()) << "the lease was released";
    EXPECT_FALSE(world.coordinator.hasReservation(reservation));
    EXPECT_EQ(world.released, std::vector<std::int64_t>{kClosed}) << "the held-back work of the closed window goes ahead";

    // Focus becomes idle only after the lease is gone. The waiting begin must then do nothing: no
    // removal and no second release.
    world.focus.complete(other->id, true);
    ASSERT_TRUE(world.runtime.runUntilIdle());
    EXPECT_EQ(world.model->removals, 0) << "the idle begin found the lease gone";
    EXPECT_EQ(world.released.size(), 1u);
}

TEST(WindowClosureRestoration, aRefusedRegistrationEndsTheTransitionItBeganAndReleasesTheLease) {
    ClosureRestorationWorld world;
    const auto lease = world.claim();
    // A user intent lands while the transition begins.
    world.onTransitionBegin = [&] { world.coordinator.invalidateForKnownIntent(std::nullopt); };
    EXPECT_EQ(world.begin(lease), std::nullopt);
    // The transition had already begun when the registration was refused, so it has to be finished
    // here; nothing else would end it.
    ASSERT_EQ(world.finishedTransitions.size(), 1u);
    EXPECT_FALSE(world.focus.currentTransitionID());
    EXPECT_TRUE(world.snapshot().leasesByScope.empty());
    EXPECT_EQ(world.model->removals, 0);
}

TEST(WindowClosureRestoration, aLeaseOfAnOlderGenerationIsReleasedWithoutATransition) {
    ClosureRestorationWorld world;
    const auto lease = world.claim();
    // One explicit operation begun and ended after the claim leaves the lease with an older
    // generation. The order matters: a lease claimed afterwards would be current.
    world.operations.endExplicitOperation(*world.operations.beginExplicitOperation());
    EXPECT_EQ(world.begin(lease), std::nullopt);
    // No transition was ever issued, so the generation is checked before one is begun.
    EXPECT_FALSE(world.focus.lastIssuedTransitionID());
    EXPECT_TRUE(world.snapshot().leasesByScope.empty());
}

TEST(WindowClosureRestoration, anAdoptedFocusIsTakenOverOnlyForAReturnCandidateUnderItsOwnTransition) {
    struct Case {
        const char* name;
        std::int64_t successor;
        // False ends the plan's transition and starts another before begin, so the adopted state
        // names a transition that is no longer current.
        bool sameTransition;
        bool adopted;
    };
    const Case cases[] = {
        {"a return candidate under the plan's transition", kSuccessor, true, true},
        {"a successor that is no return candidate", 12, true, false},
        {"another transition is current", kSuccessor, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureRestorationWorld world;
        world.model->focused = world.model->successor;
        const auto planTransition = world.otherTransition();
        const auto lease = world.claim();
        // The transaction is registered under the plan's transition before begin, as it is when a
        // plan's focus is handed over to the closure.
        ASSERT_TRUE(world.coordinator.registerTransaction(lease, planTransition->id, [](WindowClosureTerminalReason) {}));
        if (!c.sameTransition) {
            world.focus.complete(planTransition->id, false);
            world.otherTransition();
        }
        // Window 12 is not among the lease's return candidates, so it is turned down although its
        // transition is the right one.
        const WindowClosurePromotedFocusState adopted{.transitionID = planTransition->id,
                                                      .successorTrackingID = tracking(c.successor),
                                                      .successorNativeIdentity = window(c.successor),
                                                      .successorPID = 501};
        const auto message = world.begin(lease, std::nullopt, adopted);
        world.runtime.runUntilIdle(0);
        EXPECT_EQ(message.has_value(), c.adopted);
        // The window is removed from the model only when the focus is adopted; a refused one ends
        // as superseded with the model untouched.
        EXPECT_EQ(world.model->removals, c.adopted ? 1 : 0);
        EXPECT_EQ(world.traces("workspace.window-closure.superseded").size(), c.adopted ? 0u : 1u);
        // Transition numbers rise by one. In the last row the plan's number plus one belongs to
        // the transition the test itself started, so a higher number would mean that begin had
        // issued one.
        EXPECT_EQ(world.focus.lastIssuedTransitionID(), c.sameTransition ? planTransition->id : FocusTransitionID{planTransition->id.rawValue + 1})
            << "nothing was begun";
    }
}

}  // namespace
}  // namespace corvane::testing
