/*
 * Exercises a store that remembers a mouse press together with the window it landed on, so that
 * later events can be tied back to that click. One press is noted at a fixed uptime, and each test
 * then queries, consumes or overwrites it. The store holds two records of the press, a pending one
 * and a latest visible-window one. Consuming ends the first and leaves the second, while a press
 * that yields no evidence clears both.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/focus/MouseFocusIntentEvidenceStore.hpp"

namespace corvane {
namespace {

constexpr double kClickAt = 10.0;
// Process identity pairs the number 42 with a date, so kRelaunched, with the same 42 but another
// date, must count as a different process. kSameProcessOtherWindow differs from this one only in
// the window part.
const NativeWindowIdentity kClicked{ProcessInstanceIdentity{42, Date{500}}, 7};
const NativeWindowIdentity kSameProcessOtherWindow{ProcessInstanceIdentity{42, Date{500}}, 8};
const ProcessInstanceIdentity kRelaunched{42, Date{900}};

// Both timestamps get the same uptime, so these tests do not show which of the two a query reads.
ActiveDesktopPointingInput pointingInput(std::uint32_t type, std::int64_t button, double uptime, std::optional<Point> location = Point{300, 200}) {
    return {.eventType = type, .buttonNumber = button, .location = location, .eventTimestampUptime = uptime, .callbackReceivedAtUptime = uptime};
}

// Each call builds a new store, so consuming or clearing in one case cannot leak into the next.
std::unique_ptr<MouseFocusIntentEvidenceStore> pressedStore() {
    auto store = std::make_unique<MouseFocusIntentEvidenceStore>();
    store->note(pointingInput(1, 0, kClickAt), kClicked);
    return store;
}

TEST(MouseFocusIntentEvidenceStore, QueriesMatchInsideTheirInclusiveWindowsOfTime) {
    const double lead = MouseFocusIntentEvidenceStore::kCallbackLead;
    const double window = MouseFocusIntentEvidenceStore::kFollowUpWindow;
    // Small against the windows being tested, yet far above double rounding near 10, so adding it
    // really lands outside an inclusive bound.
    const double nudge = 1e-6;
    // With the press at 10, a callback matches from 10 - lead to 10 + window, both ends included.
    // A release has no lead: it matches from the press on, so even 10 - 1e-6 is refused.
    const struct {
        const char* name;
        std::function<bool(const MouseFocusIntentEvidenceStore&)> query;
        bool matches;
    } cases[] = {
        {"the same press", [](const auto& s) { return s.pending(pointingInput(1, 0, kClickAt)).has_value(); }, true},
        {"a press at another time", [](const auto& s) { return s.pending(pointingInput(1, 0, kClickAt + 0.01)).has_value(); }, false},
        {"a press at another place", [](const auto& s) { return s.pending(pointingInput(1, 0, kClickAt, Point{301, 200})).has_value(); }, false},
        {"a press without a location", [](const auto& s) { return s.pending(pointingInput(1, 0, kClickAt, std::nullopt)).has_value(); }, false},
        {"a release of the same button at the bound", [&](const auto& s) { return s.pendingForRelease(pointingInput(2, 0, kClickAt + window)).has_value(); }, true},
        {"a release just after the bound", [&](const auto& s) { return s.pendingForRelease(pointingInput(2, 0, kClickAt + window + nudge)).has_value(); }, false},
        {"a release of another button", [&](const auto& s) { return s.pendingForRelease(pointingInput(4, 1, kClickAt + 0.1)).has_value(); }, false},
        {"a release stamped before the press", [&](const auto& s) { return s.pendingForRelease(pointingInput(2, 0, kClickAt - nudge)).has_value(); }, false},
        {"a callback at the early bound", [&](const auto& s) { return s.matching(kClickAt - lead, kClicked).has_value(); }, true},
        {"a callback just before the early bound", [&](const auto& s) { return s.matching(kClickAt - lead - nudge, kClicked).has_value(); }, false},
        {"a callback at the late bound", [&](const auto& s) { return s.matching(kClickAt + window, kClicked).has_value(); }, true},
        {"a callback just after the late bound", [&](const auto& s) { return s.matching(kClickAt + window + nudge, kClicked).has_value(); }, false},
        {"a callback of another window", [&](const auto& s) { return s.matching(kClickAt, kSameProcessOtherWindow).has_value(); }, false},
        {"a recent click of the process", [&](const auto& s) { return s.recentVisibleWindowClick(kClickAt + window, kClicked.process).has_value(); }, true},
        {"a recent click of a relaunched process", [&](const auto& s) { return s.recentVisibleWindowClick(kClickAt, kRelaunched).has_value(); }, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.query(*pressedStore()), testCase.matches);
    }
}

TEST(MouseFocusIntentEvidenceStore, ConsumingClearsOnlyThePendingClick) {
    const auto pressed = pressedStore();
    auto& store = *pressed;
    const auto evidence = *store.pending(pointingInput(1, 0, kClickAt));
    // Only the time differs, 11 instead of 10. The refusal must also leave the pending click in
    // place, or the consume that follows would fail.
    EXPECT_FALSE(store.consume(MouseFocusIntentEvidence{kClickAt + 1, 0, evidence.location, kClicked})) << "another click";
    EXPECT_TRUE(store.consume(evidence));
    EXPECT_FALSE(store.pending(pointingInput(1, 0, kClickAt)));
    EXPECT_FALSE(store.matching(kClickAt, kClicked));
    // The later record survives consumption with the whole evidence intact, so recent-click
    // queries still answer after the pending click is used up.
    EXPECT_EQ(store.recentVisibleWindowClick(kClickAt + 0.5, kClicked.process), evidence);
    EXPECT_FALSE(store.consume(evidence)) << "once only";
}

TEST(MouseFocusIntentEvidenceStore, APressOnNothingClearsBothRecords) {
    for (const bool withLocation : {true, false}) {
        SCOPED_TRACE(withLocation);
        const auto pressed = pressedStore();
        auto& store = *pressed;
        // Each pass leaves out one half of the evidence: first a location without a window, then a
        // window without a location. Either gap makes note return nothing, and the older click
        // must not survive it.
        const auto noted = store.note(pointingInput(3, 1, kClickAt + 0.2, withLocation ? std::optional(Point{5, 5}) : std::nullopt),
                                      withLocation ? std::nullopt : std::optional(kClicked));
        EXPECT_FALSE(noted);
        EXPECT_FALSE(store.snapshot().pending);
        EXPECT_FALSE(store.snapshot().latestVisibleWindowClick);
    }
}

}  // namespace
}  // namespace corvane
