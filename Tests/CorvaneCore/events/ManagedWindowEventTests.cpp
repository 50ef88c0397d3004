/*
 * Pins the JSON form of a managed window event, the check for usable focus evidence, and the two
 * static translations from raw notifications to event kinds and applications. The event tests
 * build a value, encode it, compare the JSON and decode it again, so both directions have to
 * agree. The policy tests pass literal names and hand-built notifications straight in; the last
 * one starts a simulated desktop because it needs a real running application object to find.
 */
#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/events/ManagedWindowEventSourcePolicy.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Equals the process that exactHint() builds by default: same pid, same launch date.
const ProcessInstanceIdentity kEditor{700, Date{1000}};

// The pid goes into the hint, its process and its window address alike, so exactHint(701) is
// consistent in itself and disagrees only with an event of pid 700.
WindowCandidateRoutingHint exactHint(std::int32_t pid = 700) {
    return WindowCandidateRoutingHint{.pid = pid,
                                      .process = ProcessInstanceIdentity{pid, Date{1000}},
                                      .address = WindowServerAddress{pid, 42},
                                      .evidence = WindowCandidateRoutingEvidence::axWindowNumber};
}

TEST(ManagedWindowEvent, MinimalEventCodesExactlyKindPidAndObservationTime) {
    const ManagedWindowEvent event{.kind = ManagedWindowEventKind::applicationActivated, .pid = 700, .observedAtUptime = 12.5};

    const auto json = event.toJSON();

    // The whole object is compared, so an unset optional has to be left out of the JSON. A key
    // written as null would already make the two sides unequal.
    EXPECT_EQ(json, (nlohmann::json{{"kind", "applicationActivated"}, {"pid", 700}, {"observedAtUptime", 12.5}}));
    EXPECT_EQ(ManagedWindowEvent::fromJSON(JSONValueReader(json)), event);
}

TEST(ManagedWindowEvent, FullEventRoundTripsWithRawEvidenceText) {
    // The times fit together: the session runs from 1 to 4, and both the context and the event are
    // observed at 3.
    const ManagedWindowEvent event{
        .kind = ManagedWindowEventKind::windowDestroyed,
        .pid = 700,
        .observedAtUptime = 3,
        .launchContext = WorkAreaLaunchEventContext{.sessionID = *Uuid::fromString("00000000-0000-4000-8000-000000000001"),
                                                    .destinationRevision = *Uuid::fromString("00000000-0000-4000-8000-000000000002"),
                                                    .sessionStartedAtUptime = 1,
                                                    .sessionDeadlineUptime = 4,
                                                    .eventObservedAtUptime = 3},
        .routingHint = exactHint(),
        .destructionEvidence = WindowDestructionEvidence::corroboratedWindowRemoval,
        .standardWindowAtCreation = false,
    };

    const auto json = event.toJSON();

    // The JSON carries a fixed text, not the enumerator's name. Renaming the enumerator is
    // harmless, but changing the text makes stored events undecodable.
    EXPECT_EQ(json.at("destructionEvidence"), "ax-invalid-and-native-removal-corroborated");
    // False has to be written out, because this field has three states and leaving it out means
    // unset.
    EXPECT_EQ(json.at("standardWindowAtCreation"), false);
    EXPECT_EQ(ManagedWindowEvent::fromJSON(JSONValueReader(json)), event);
}

TEST(ManagedWindowEvent, UnknownEvidenceTextFailsDecoding) {
    // The other fields are valid here, so only the text "gone" can cause the failure.
    const nlohmann::json json{{"kind", "windowDestroyed"}, {"pid", 700}, {"observedAtUptime", 1}, {"destructionEvidence", "gone"}};

    EXPECT_THROW(ManagedWindowEvent::fromJSON(JSONValueReader(json)), DecodingError);
    EXPECT_EQ(windowDestructionEvidence("exact-ax-destruction"), WindowDestructionEvidence::accessibilityNotification);
    EXPECT_EQ(windowDestructionEvidence("exact-process-termination"), WindowDestructionEvidence::applicationTermination);
    EXPECT_EQ(windowDestructionEvidence("ax-invalid-and-all-spaces-absent"), WindowDestructionEvidence::corroboratedEnumerationRemoval);
    // The match is case-sensitive. The lookup itself answers an unknown text with nullopt; it is
    // the decoder that turns that text into a DecodingError.
    EXPECT_EQ(windowDestructionEvidence("Exact-ax-destruction"), std::nullopt);
}

TEST(ManagedWindowEvent, ProcessBoundFocusEvidenceNeedsAFocusEventWithAValidProcessHintOfItsPid) {
    struct Case {
        const char* name;
        ManagedWindowEventKind kind;
        std::optional<WindowCandidateRoutingHint> hint;
        bool expected;
    };
    const WindowCandidateRoutingHint pidOnly{.pid = 700};
    const WindowCandidateRoutingHint processOnly{.pid = 700, .process = kEditor};
    // The second row shows that a window address is not needed, only a process. The refused rows
    // each break one condition: the process, the hint, the pid or the kind.
    const Case cases[] = {
        {"exact hint", ManagedWindowEventKind::focusedWindowChanged, exactHint(), true},
        {"process without window", ManagedWindowEventKind::focusedWindowChanged, processOnly, true},
        {"pid only", ManagedWindowEventKind::focusedWindowChanged, pidOnly, false},
        {"no hint", ManagedWindowEventKind::focusedWindowChanged, std::nullopt, false},
        {"hint of another pid", ManagedWindowEventKind::focusedWindowChanged, exactHint(701), false},
        {"another kind", ManagedWindowEventKind::windowCreated, exactHint(), false},
    };
    for (const auto& entry : cases) {
        // The event keeps pid 700 throughout, so exactHint(701) is the row where hint and event
        // disagree.
        const ManagedWindowEvent event{.kind = entry.kind, .pid = 700, .routingHint = entry.hint};
        EXPECT_EQ(event.hasProcessBoundFocusedWindowEvidence(), entry.expected) << entry.name;
    }
}

TEST(ManagedWindowEventSourcePolicy, MapsNotificationNamesExactly) {
    using Kind = ManagedWindowEventKind;
    // Three names share windowVisibilityChanged, so a kind cannot be turned back into its
    // notification name. The last four rows get no kind: an empty name, two in the wrong case and
    // one that is not mapped.
    const std::pair<const char*, std::optional<Kind>> cases[] = {
        {"AXWindowCreated", Kind::windowCreated},
        {"AXFocusedWindowChanged", Kind::focusedWindowChanged},
        {"AXMoved", Kind::windowMoved},
        {"AXResized", Kind::windowResized},
        {"AXUIElementDestroyed", Kind::windowDestroyed},
        {"AXTitleChanged", Kind::windowVisibilityChanged},
        {"AXWindowMiniaturized", Kind::windowVisibilityChanged},
        {"AXWindowDeminiaturized", Kind::windowVisibilityChanged},
        {"", std::nullopt},
        {"axwindowcreated", std::nullopt},
        {"AXMOVED", std::nullopt},
        {"AXFocusedUIElementChanged", std::nullopt},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(ManagedWindowEventSourcePolicy::eventKind(name), expected) << name;
}

TEST(ManagedWindowEventSourcePolicy, TakesTheApplicationOnlyFromItsUserInfoKey) {
    DeterministicRuntime runtime(deterministicTestOptions());
    auto world = SimDesktop::make(runtime);
    const ProcessID pid = world->launchApplication({.name = "Editor"});
    const auto application = world->runningApplication(pid);
    const std::string key(workspace_notification::kApplicationKey);

    EXPECT_EQ(ManagedWindowEventSourcePolicy::application(Notification{"launch", nullptr, {{key, application}}}), application);
    EXPECT_EQ(ManagedWindowEventSourcePolicy::application(Notification{"launch", nullptr, {}}), nullptr);
    // A value of the wrong type under the right key gives null, just like a missing key, and does
    // not throw.
    EXPECT_EQ(ManagedWindowEventSourcePolicy::application(Notification{"launch", nullptr, {{key, std::string("Editor")}}}), nullptr);
    // The right object under another key is not found: the lookup goes by key and does not search
    // the values.
    EXPECT_EQ(ManagedWindowEventSourcePolicy::application(Notification{"launch", nullptr, {{"other", application}}}), nullptr);
}

}  // namespace
}  // namespace corvane
