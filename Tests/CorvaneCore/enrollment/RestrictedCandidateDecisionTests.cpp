/*
 * Feeds decide() a capture that has been altered in one respect and checks which single reason it
 * gives, or which candidate it picks. The eligibility table takes the steps that can turn one
 * window down and the kinds of commit a suitable window can lead to. The second table takes the
 * choice among several windows and the ranking of reasons. Captures are edited after they are
 * taken, so Accessibility records and window server rows can be made to disagree, and many cases
 * rest on just that.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "RestrictedCandidateWorld.hpp"

namespace corvane::testing {
namespace {

using Rejection = RestrictedCandidateRejection;
using Classification = RestrictedCandidateCommitClassification;
using Decision = RestrictedWindowCandidateResult;

const Rect kInboxFrame(100, 100, 400, 300);

// Broad captures, so a routing hint does not narrow what is seen.
AppConfiguration broadCaptures() {
    AppConfiguration configuration;
    configuration.candidateScopedCaptureEnabled = false;
    return configuration;
}

// The capture's record of the window, replaced by `replacement` (which gets
// the same facts) when one is given.
std::shared_ptr<ManagedWindow> capturedRecord(AutomaticWorkspaceCapture& capture, const std::string& title,
                                              const std::shared_ptr<ManagedWindow>& replacement = nullptr) {
    // The frame and manageability are keyed by tracking ID, so they are copied to the
    // replacement's ID before it takes the old record's slot; without them it would be judged as a
    // window lacking those facts. Liveness is not carried over. The loop variable is a reference
    // because the slot in the capture itself is replaced.
    for (auto& window : capture.visibleWindows) {
        if (window->title() != title) continue;
        if (!replacement) return window;
        capture.axFramesByTrackingID[replacement->trackingID()] = capture.axFramesByTrackingID.at(window->trackingID());
        capture.manageabilityByTrackingID[replacement->trackingID()] = capture.manageabilityByTrackingID.at(window->trackingID());
        window = replacement;
        return replacement;
    }
    ADD_FAILURE() << "no captured record of " << title;
    return nullptr;
}

void forget(AutomaticWorkspaceCapture& capture, const std::string& title) {
    // Removes just the Accessibility record. The window's row stays in the capture's snapshots,
    // which several cases rely on.
    std::erase_if(capture.visibleWindows, [&](const auto& window) { return window->title() == title; });
}

// The number is given separately so that a hint can carry this window's process but another
// window's address. A shift of 1 moves the launch date by one second, enough to name another
// launch of the same process. The window must have a process identity, since it is dereferenced.
WindowCandidateRoutingHint routingTo(const ManagedWindow& window, WindowNumber number, double launchDateShift = 0) {
    auto process = *window.processInstanceIdentity();
    process.launchDate.secondsSinceReferenceDate += launchDateShift;
    return {.pid = window.pid(), .process = process, .address = WindowServerAddress{window.pid(), static_cast<std::int64_t>(number)},
            .evidence = WindowCandidateRoutingEvidence::axWindowNumber};
}

// A rejection of nullopt means that a candidate is expected, and the classification is compared
// just in that case.
struct EligibilityCase {
    const char* name;
    std::function<Decision(RestrictedCandidateWorld&)> decide;
    std::optional<Rejection> rejection;
    Classification classification = Classification::newOwnership;
};

TEST(RestrictedCandidateEligibility, OneReasonPerStepTable) {
    const std::vector<EligibilityCase> cases{
        {"a captured window of an invalid element is no candidate",
         [](auto& w) {
             auto capture = w.capture();
             // The record stays in the capture with its frame and its row; being marked invalid
             // alone takes it out of the running.
             capture.livenessByTrackingID[capturedRecord(capture, "Inbox")->trackingID()] = WindowLiveness::invalid;
             return w.decide(w.windowEvent(), capture);
         },
         Rejection::noCandidate},
        {"an unbound window with two rows within 18 points",
         [](auto& w) {
             // This row lies 10 points to the right of Inbox's. With Draft's record forgotten and
             // Inbox's replaced by one without a number, both rows are within reach of the same
             // record, at 0 and 10 points, and neither may be picked.
             w.openOnDesktop("Draft", Rect(110, 100, 400, 300));
             auto capture = w.capture();
             forget(capture, "Draft");
             capturedRecord(capture, "Inbox", recordOf(*capturedRecord(capture, "Inbox"), 50));
             return w.decide(w.windowEvent(), capture);
         },
         Rejection::windowServerAmbiguous},
        {"a window bound to a number the window server does not show",
         [](auto& w) {
             auto capture = w.capture();
             // No row has number 42. The frame still matches Inbox's row exactly, so the case
             // shows that a window that is already bound is not matched to another row by its
             // frame.
             capturedRecord(capture, "Inbox", recordOf(*capturedRecord(capture, "Inbox"), 51, 42));
             return w.decide(w.windowEvent(), capture);
         },
         Rejection::windowServerMissing},
        {"an unbound window 18 points off its row matches",
         [](auto& w) {
             auto capture = w.capture();
             const auto unbound = capturedRecord(capture, "Inbox", recordOf(*capturedRecord(capture, "Inbox"), 52));
             // 18 points to the right of its row. Together with the next case, 18.5 points down,
             // this fixes the limit at 18 with the limit itself included.
             capture.axFramesByTrackingID[unbound->trackingID()] = Rect(118, 100, 400, 300);
             return w.decide(w.windowEvent(), capture);
         },
         std::nullopt},
        {"an unbound window 18.5 points off its row does not",
         [](auto& w) {
             auto capture = w.capture();
             const auto unbound = capturedRecord(capture, "Inbox", recordOf(*capturedRecord(capture, "Inbox"), 53));
             capture.axFramesByTrackingID[unbound->trackingID()] = Rect(100, 118.5, 400, 300);
             return w.decide(w.windowEvent(), capture);
         },
         Rejection::windowServerMissing},
        {"a routing hint naming another window of the process",
         [](auto& w) {
             const auto draft = w.openOnDesktop("Draft", Rect(600, 400, 300, 200));
             w.stack(1, {draft});  // tracked, so it is no unclaimed evidence either
             auto capture = w.capture();
             forget(capture, "Draft");
             auto event = w.windowEvent();
             // The record is Inbox's while the address names Draft, a window that does exist, so
             // the hint is contradicted rather than missing.
             event.routingHint = routingTo(*capturedRecord(capture, "Inbox"), w.windowNumbers.at("Draft"));
             return w.decide(event, capture, w.hintFor(event));
         },
         Rejection::routingHintContradicted},
        {"a routing hint of another launch of the process",
         [](auto& w) {
             auto capture = w.capture();
             auto event = w.windowEvent();
             event.routingHint = routingTo(*capturedRecord(capture, "Inbox"), w.windowNumbers.at("Inbox"), 1);
             return w.decide(event, capture, w.hintFor(event));
         },
         Rejection::routingProcessRelaunched},
        {"a private direct binding needs no frame agreement",
         [](auto& w) {
             auto capture = w.capture();
             const auto record = capturedRecord(capture, "Inbox");
             const auto direct = capturedRecord(capture, "Inbox", recordOf(*record, 54, w.windowNumbers.at("Inbox"), CGWindowBindingEvidence::axPrivateDirect));
             // 50 points off its row, far beyond the 18 an unbound window is allowed, and still a
             // candidate because of how it was bound.
             capture.axFramesByTrackingID[direct->trackingID()] = Rect(150, 100, 400, 300);
             return w.decide(w.windowEvent(), capture);
         },
         std::nullopt},
        {"a unique-frame binding does",
         [](auto& w) {
             auto capture = w.capture();
             const auto record = capturedRecord(capture, "Inbox");
             // The same number and the same 50 points as in the case before, with the evidence as
             // the one difference. A binding that was itself derived from the frame needs the
             // frame to go on agreeing.
             const auto unique = capturedRecord(capture, "Inbox", recordOf(*record, 55, w.windowNumbers.at("Inbox"), CGWindowBindingEvidence::uniqueFrame));
             capture.axFramesByTrackingID[unique->trackingID()] = Rect(150, 100, 400, 300);
             return w.decide(w.windowEvent(), capture);
         },
         Rejection::geometryMismatch},
        {"a window on two Spaces",
         [](auto& w) {
             // The Spaces are known here but there are two of them, which is told apart from
             // having no answer.
             w.membership->spacesByWindow[w.windowNumbers.at("Inbox")] = {1, 2};
             return w.decide();
         },
         Rejection::membershipAmbiguous},
        {"a window of which 15 percent is on the display",
         [](auto& w) {
             // The display is 1440 points wide, so 60 of the window's 400 points are on it, which
             // is 15 percent. Inbox's record is forgotten so that Sidebar is the one left to be
             // judged.
             w.openOnDesktop("Sidebar", Rect(1380, 100, 400, 300));
             auto capture = w.capture();
             forget(capture, "Inbox");
             return w.decide(w.windowEvent(), capture);
         },
         Rejection::membershipMismatch},
        {"rule metadata still pending wins over manageability",
         [](auto& w) {
             auto capture = w.capture();
             // The entry says unmanageable and gives the pending metadata as its cause; the cause
             // has to come out as the rejection, since it may pass while a plain refusal would
             // not.
             capture.manageabilityByTrackingID[capturedRecord(capture, "Inbox")->trackingID()] =
                 WindowManageability{false, "window rule metadata pending"};
             return w.decide(w.windowEvent(), capture);
         },
         Rejection::ruleMetadataPending},
        {"a placed window reported moved is already tracked",
         [](auto& w) {
             w.stack(1, {w.record(w.windowNumbers.at("Inbox"))});
             return w.decide(ManagedWindowEventKind::windowMoved);
         },
         Rejection::alreadyTracked},
        {"a placed window whose manual move settled needs its frame back",
         [](auto& w) {
             // The same placement as in the case before, but under an event that says a manual
             // move has ended. The event alone turns the rejection into a repair.
             w.stack(1, {w.record(w.windowNumbers.at("Inbox"))});
             return w.decide(ManagedWindowEventKind::manualFrameSettled);
         },
         std::nullopt, Classification::frameRepair},
        {"another wrapper of the window replaces the records of the Desktop under the first tracking id by text",
         [](auto& w) {
             const auto window = w.record(w.windowNumbers.at("Inbox"));
             // The record that sorts later is listed first, so the result cannot come from the
             // order in which they are held.
             w.stack(1, {otherWrapperOf(*window, 0xF1), otherWrapperOf(*window, 0x1F)});
             return w.decide();
         },
         std::nullopt, Classification::wrapperReplacement},
    };
    for (const auto& c : cases) {
        // Cases change the world, so each starts from a new one that holds just Inbox.
        RestrictedCandidateWorld world(broadCaptures());
        world.openOnDesktop("Inbox", kInboxFrame);
        const auto decision = c.decide(world);
        if (c.rejection) {
            EXPECT_EQ(decision.rejection(), c.rejection) << c.name;
            continue;
        }
        ASSERT_TRUE(decision.candidate()) << c.name << ": " << caseName(*decision.rejection());
        EXPECT_EQ(decision.candidate()->commitClassification, c.classification) << c.name;
        if (c.classification == Classification::wrapperReplacement) {
            // The candidate takes over the ID that sorts first, 1F before F1, and the other is
            // left as the conflict.
            EXPECT_EQ(decision.candidate()->trackingID, trackingIDNumber(0x1F)) << c.name;
            EXPECT_EQ(decision.candidate()->activeConflictTrackingIDs, std::set<Uuid>{trackingIDNumber(0xF1)}) << c.name;
        }
    }
}

TEST(RestrictedCandidateEligibility, ARowWithExactlyAFifthOnTheDisplayIsUnclaimedEvidence) {
    // Visible are 80 of 400 points, exactly a fifth, or 76, which is 19 percent. The first row
    // counts as a window whose record is still to come, so the reason is observerNotReady; the
    // second is ignored and leaves no candidate.
    for (const double visibleWidth : {80.0, 76.0}) {
        RestrictedCandidateWorld world(broadCaptures());
        world.openOnDesktop("Sidebar", Rect(1440 - visibleWidth, 100, 400, 300));
        auto capture = world.capture();
        capture.visibleWindows.clear();  // the Accessibility observer has not delivered it yet

        EXPECT_EQ(world.decide(world.windowEvent(), capture).rejection(), visibleWidth == 80.0 ? Rejection::observerNotReady : Rejection::noCandidate)
            << visibleWidth;
    }
}

TEST(RestrictedCandidateDecision, ChoosesOneWindowOrTheBestReason) {
    struct Case {
        const char* name;
        std::function<Decision(RestrictedCandidateWorld&)> decide;
        std::optional<Rejection> rejection;
    };
    const std::vector<Case> cases{
        {"no current Space comes first",
         [](auto& w) {
             // The event also carries a hint for process -1, so two things are wrong at once and
             // the missing Space must be the one reported.
             w.spaces->setSnapshot({});
             auto event = w.windowEvent();
             event.routingHint = WindowCandidateRoutingHint{.pid = -1};
             return w.decide(event, w.capture());
         },
         Rejection::activeSpaceUnavailable},
        {"a hinted window the window server does not show",
         [](auto& w) {
             WindowCandidateHint hint = w.hintFor(w.windowEvent());
             // No row has number 999, so the hint points at nothing, although Inbox would qualify
             // on its own.
             hint.key = AutomaticWindowKey{w.mail(), 999};
             return w.decide(w.windowEvent(), w.capture(), hint);
         },
         Rejection::routingHintMissing},
        {"two new windows are ambiguous",
         [](auto& w) {
             // Draft is as new as Inbox and does not overlap it, so both qualify and nothing ranks
             // one above the other.
             w.openOnDesktop("Draft", Rect(700, 100, 400, 300));
             return w.decide();
         },
         Rejection::identityAmbiguous},
        {"two records of one window are ambiguous",
         [](auto& w) {
             auto capture = w.capture();
             const auto record = capturedRecord(capture, "Inbox");
             const auto second = otherWrapperOf(*record, 60);
             capture.visibleWindows.push_back(second);
             // The second record gets the same frame and manageability, so it would pass on its
             // own; being one of two is what makes the result ambiguous.
             capture.axFramesByTrackingID[second->trackingID()] = kInboxFrame;
             capture.manageabilityByTrackingID[second->trackingID()] = WindowManageability::manageable();
             return w.decide(w.windowEvent(), capture);
         },
         Rejection::identityAmbiguous},
        {"a new window wins over a repair",
         [](auto& w) {
             // Once placed, this window would be a frame repair under the settled event, while
             // Inbox is untracked. The checks at the end make sure that the choice is Inbox, as
             // new ownership.
             const auto placed = w.openOnDesktop("Placed", Rect(700, 100, 400, 300));
             w.stack(2, {w.record(w.windowNumbers.at("Placed"))});
             return w.decide(ManagedWindowEventKind::manualFrameSettled);
         },
         std::nullopt},
        {"the first transient reason wins over an earlier settled one",
         [](auto& w) {
             w.openOnDesktop("Placed", Rect(700, 100, 400, 300));
             w.stack(2, {w.record(w.windowNumbers.at("Placed"))});
             // Placed is already tracked, a settled reason. Inbox now has no membership answer,
             // which may still arrive, so that reason is the one reported although it does not
             // come first.
             w.membership->spacesByWindow.erase(w.windowNumbers.at("Inbox"));
             return w.decide(ManagedWindowEventKind::windowMoved);
         },
         Rejection::membershipUnavailable},
    };
    for (const auto& c : cases) {
        RestrictedCandidateWorld world(broadCaptures());
        world.openOnDesktop("Inbox", kInboxFrame);
        const auto decision = c.decide(world);
        EXPECT_EQ(decision.rejection(), c.rejection) << c.name;
        // With no rejection expected, the winner must also be Inbox as new ownership; another
        // window getting through would not be enough. The guard avoids dereferencing a missing
        // candidate after the expectation above has failed.
        if (!c.rejection && decision.candidate()) {
            EXPECT_EQ(decision.candidate()->key.windowID, world.windowNumbers.at("Inbox")) << c.name;
            EXPECT_EQ(decision.candidate()->commitClassification, Classification::newOwnership) << c.name;
        }
    }
}

}  // namespace
}  // namespace corvane::testing
