#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/workspace/AutomaticDecisionJournal.hpp"
#include "CorvaneCore/workspace/AutomationTestSupport.hpp"
#include "CorvaneCore/workspace/WorkspaceTraceStore.hpp"

namespace corvane {
namespace {

using testing::kProfile;

AutomaticDecision decision(std::uint64_t eventID) {
    AutomaticDecision decision;
    decision.date = Date{700'000'000.0 + static_cast<double>(eventID)};
    decision.eventID = eventID;
    decision.geometryAuthority = "authoritative";
    decision.outcome = "committed";
    return decision;
}

nlohmann::json parsed(const Bytes& bytes) { return nlohmann::json::parse(textOf(bytes)); }

TEST(AutomaticDecisionJournal, KeepsTheNewest512InRecordingOrder) {
    AutomaticDecisionJournal journal;
    EXPECT_EQ(journal.capacity(), 512u);
    for (std::uint64_t eventID = 1; eventID <= 513; ++eventID) journal.record(decision(eventID));
    const auto entries = journal.entries();
    ASSERT_EQ(entries.size(), 512u);
    for (std::size_t index = 0; index < entries.size(); ++index) EXPECT_EQ(entries[index].eventID, index + 2);

    const auto document = parsed(journal.data());
    ASSERT_TRUE(document.is_array());
    ASSERT_EQ(document.size(), 512u);
    EXPECT_EQ(document.front().at("eventID"), 2);
    EXPECT_EQ(document.back().at("eventID"), 513);
    EXPECT_EQ(document.back().at("date"), 700000513.0);
}

TEST(AutomaticDecisionJournal, ExportsPrettyPrintedWithSortedKeys) {
    AutomaticDecisionJournal empty;
    EXPECT_EQ(parsed(empty.data()), nlohmann::json::array());

    AutomaticDecisionJournal journal;
    journal.record(decision(1));
    const std::string text = textOf(journal.data());
    EXPECT_NE(text.find('\n'), std::string::npos);
    EXPECT_LT(text.find("\"activationGeneration\""), text.find("\"committedMutations\""));
    EXPECT_LT(text.find("\"outcome\""), text.find("\"spaceGeneration\""));
}

TEST(AutomaticDecisionJournal, AnUnwritableDecisionFailsTheExportAndStays) {
    AutomaticDecisionJournal journal;
    auto bad = decision(1);
    bad.proposal = AutomaticUpdateProposal{1, kProfile, {AutomaticMutation::writeFrame(1, 2, Rect(std::nan(""), 0, 1, 1))}, std::nullopt};
    journal.record(bad);
    EXPECT_THROW(journal.data(), EncodingError);
    EXPECT_EQ(journal.entries().size(), 1u);
}

// Candidate signatures equal to the decision before's, and model signatures
// repeated within a decision or from the decision before, are held once, the
// model signatures' "|"-separated parts shared one by one: each decision must
// still come back with exactly its own, when parts are added, dropped, moved
// or repeated, a candidate comes, stays, changes or goes, and for empty parts
// and signatures.
TEST(AutomaticDecisionJournal, RepeatedCandidateAndModelSignaturesComeBackAsEachDecisionRecordedThem) {
    const std::vector<std::vector<std::string>> recorded{
        {"a", "b"}, {"b", "b"}, {"b", "c"}, {}, {"c", "a"}, {"a", "a"}, {"a", "b"},
        {"w1|w2|w3", "w1|w2|w3|w4"}, {"w1|w2|w3|w4", "w0|w1|w2|w4"}, {"w1|w1|w2", "w2|w1"}, {"", "|"}, {"||w1|", "w1||"}, {"w2", ""}};
    const std::vector<std::optional<std::string>> candidates{
        "pid:1/window:1", "pid:1/window:1", "pid:1/window:1,pid:2/window:2", std::nullopt, "pid:1/window:1", "", "",
        std::nullopt, std::nullopt, "pid:2/window:2", "pid:1/window:1", "pid:1/window:1", std::nullopt};
    ASSERT_EQ(candidates.size(), recorded.size());
    AutomaticDecisionJournal journal(recorded.size() - 1);
    for (std::size_t index = 0; index < recorded.size(); ++index) {
        auto entry = decision(index + 1);
        entry.candidate = candidates[index];
        entry.modelDiffs = recorded[index];
        journal.record(std::move(entry));
    }
    const auto entries = journal.entries();
    ASSERT_EQ(entries.size(), recorded.size() - 1);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        EXPECT_EQ(entries[index].modelDiffs, recorded[index + 1]) << index;
        EXPECT_EQ(entries[index].candidate, candidates[index + 1]) << index;
    }
    EXPECT_EQ(parsed(journal.data()).at(1).at("candidate"), "pid:1/window:1,pid:2/window:2");
}

// Signatures of desktops of many windows are held part by part in runs of
// parts: each must come back as recorded when one part deep inside changes,
// when a part ahead of the others goes or comes (moving every part after
// it), and when the signature grows or shrinks by a part.
TEST(AutomaticDecisionJournal, SignaturesOfManyWindowsComeBackAsRecordedWhateverPartChanges) {
    std::vector<std::string> parts;
    for (int window = 0; window < 100; ++window) parts.push_back("pid:" + std::to_string(1000 + window) + "/window:" + std::to_string(window));
    const auto signature = [](const std::vector<std::string>& signatureParts) {
        std::string joined;
        for (const auto& part : signatureParts) joined += (joined.empty() ? "" : "|") + part;
        return joined;
    };
    const auto changed = [&](const auto& change) {
        auto changedParts = parts;
        change(changedParts);
        return signature(changedParts);
    };
    const std::vector<std::string> signatures{
        signature(parts),
        changed([](auto& p) { p[50] = "pid:1/window:moved"; }),
        changed([](auto& p) { p.erase(p.begin() + 2); }),
        changed([](auto& p) { p.insert(p.begin(), "pid:1/window:new"); }),
        changed([](auto& p) { p.pop_back(); }),
        changed([](auto& p) { p.push_back("pid:2/window:new"); }),
        signature(parts)};
    AutomaticDecisionJournal journal;
    for (std::size_t index = 1; index < signatures.size(); ++index) {
        auto entry = decision(index);
        entry.modelDiffs = {signatures[index - 1], signatures[index]};
        journal.record(std::move(entry));
    }
    const auto entries = journal.entries();
    ASSERT_EQ(entries.size(), signatures.size() - 1);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        EXPECT_EQ(entries[index].modelDiffs, (std::vector<std::string>{signatures[index], signatures[index + 1]})) << index;
    }
}

// A decision's committed mutations and effects are held as positions among
// its proposal's mutations: each decision must come back exactly as recorded
// when it commits all of them, some in another order or none, when an
// effect is recorded as attempted and then as carried out, when the proposal
// repeats a mutation, when a committed mutation or an effect's mutation is
// not in the proposal, and when there is no proposal at all.
TEST(AutomaticDecisionJournal, ProposalsCommittedMutationsAndEffectsComeBackAsEachDecisionRecordedThem) {
    using Outcome = AutomaticEffectRecord::Outcome;
    const auto left = AutomaticMutation::writeFrame(1, 11, Rect(0, 0, 640, 800));
    const auto right = AutomaticMutation::writeFrame(2, 12, Rect(640, 0, 640, 800));
    const auto place = AutomaticMutation::place(3, 13, kProfile, 1);
    const auto unproposed = AutomaticMutation::remove(4, std::nullopt);
    const auto effect = [](const AutomaticMutation& mutation, Outcome outcome, std::optional<std::string> error = std::nullopt) {
        return AutomaticEffectRecord{mutation, outcome, 7, 8, std::move(error)};
    };
    struct Case {
        const char* name;
        std::optional<std::vector<AutomaticMutation>> proposed;
        std::vector<AutomaticMutation> committed;
        std::vector<AutomaticEffectRecord> effects;
    };
    const std::vector<Case> cases{
        {"all committed, each write attempted then carried out", std::vector{place, left, right}, {place, left, right},
         {effect(left, Outcome::attempted), effect(left, Outcome::succeeded), effect(right, Outcome::attempted), effect(right, Outcome::failed, "")}},
        {"some committed in another order", std::vector{place, left, right}, {right, place}, {effect(right, Outcome::aborted, "leaseChanged")}},
        {"none committed", std::vector{left, right}, {}, {effect(right, Outcome::attempted), effect(left, Outcome::attempted)}},
        {"a repeated mutation", std::vector{left, left, right}, {left, left, right}, {effect(left, Outcome::succeeded), effect(left, Outcome::succeeded)}},
        {"mutations not proposed", std::vector{left}, {unproposed, left, unproposed}, {effect(unproposed, Outcome::failed, "gone"), effect(left, Outcome::succeeded)}},
        {"an empty proposal", std::vector<AutomaticMutation>{}, {place}, {effect(left, Outcome::attempted)}},
        {"no proposal", std::nullopt, {place, left}, {effect(left, Outcome::succeeded)}},
    };
    AutomaticDecisionJournal journal;
    std::vector<AutomaticDecision> recorded;
    for (const auto& row : cases) {
        auto entry = decision(recorded.size() + 1);
        if (row.proposed) entry.proposal = AutomaticUpdateProposal{entry.eventID, kProfile, *row.proposed, std::nullopt};
        entry.committedMutations = row.committed;
        entry.effects = row.effects;
        recorded.push_back(entry);
        journal.record(std::move(entry));
    }
    const auto entries = journal.entries();
    ASSERT_EQ(entries.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(cases[index].name);
        EXPECT_EQ(entries[index].proposal, recorded[index].proposal);
        EXPECT_EQ(entries[index].committedMutations, recorded[index].committedMutations);
        EXPECT_EQ(entries[index].effects, recorded[index].effects);
        EXPECT_EQ(parsed(journal.data()).at(index), recorded[index].toJSON());
    }
}

// The journal and the trace store can hold one copy of a proposal between
// them: both must export it as recorded, and recording it in one must leave
// it unchanged for the other.
TEST(AutomaticDecisionJournal, AProposalHeldWithTheTraceStoreComesBackFromBoth) {
    const auto proposal = std::make_shared<const AutomaticUpdateProposal>(AutomaticUpdateProposal{
        1, kProfile, {AutomaticMutation::place(1, 11, kProfile, 1), AutomaticMutation::writeFrame(1, 11, Rect(0, 0, 640, 800))}, std::nullopt});
    const AutomaticUpdateProposal recorded = *proposal;
    auto committed = decision(1);
    committed.committedMutations = proposal->mutations;
    committed.effects = {{proposal->mutations.back(), AutomaticEffectRecord::Outcome::succeeded, 1, 1, std::nullopt}};
    AutomaticDecisionJournal journal;
    WorkspaceTraceStore store;
    journal.record(committed, proposal);
    store.record(testing::passingObservation(1), proposal, std::nullopt);

    EXPECT_EQ(*proposal, recorded);
    ASSERT_EQ(journal.entries().size(), 1u);
    EXPECT_EQ(journal.entries().front().proposal, recorded);
    EXPECT_EQ(journal.entries().front().committedMutations, recorded.mutations);
    EXPECT_EQ(parsed(journal.data()).at(0).at("proposal"), recorded.toJSON());
    EXPECT_EQ(store.trace().proposals, std::vector{recorded});
    EXPECT_EQ(parsed(store.data()).at("proposals").at(0), recorded.toJSON());
}

TEST(WorkspaceTraceStore, KeepsTheNewest256EntriesAligned) {
    WorkspaceTraceStore store;
    EXPECT_EQ(store.capacity(), 256u);
    for (std::uint64_t eventID = 1; eventID <= 300; ++eventID) {
        std::optional<AutomaticProposalAssemblyContext> context;
        if (eventID % 3 == 0) {
            context.emplace();
            context->maximumWrites = static_cast<std::int64_t>(eventID);
        }
        store.record(testing::passingObservation(eventID), AutomaticUpdateProposal{eventID, kProfile, {}, std::nullopt}, context);
    }
    const auto trace = store.trace();
    ASSERT_EQ(trace.observations.size(), 256u);
    ASSERT_EQ(trace.proposals.size(), 256u);
    ASSERT_EQ(trace.assemblyContexts.size(), 256u);
    for (std::size_t index = 0; index < 256; ++index) {
        const std::uint64_t eventID = index + 45;
        EXPECT_EQ(trace.observations[index].event.id, eventID);
        EXPECT_EQ(trace.proposals[index].eventID, eventID);
        EXPECT_EQ(trace.assemblyContexts[index].has_value(), eventID % 3 == 0);
        if (trace.assemblyContexts[index]) {
            EXPECT_EQ(trace.assemblyContexts[index]->maximumWrites, static_cast<std::int64_t>(eventID));
        }
    }
}

// Entries that repeat their neighbour's windows or planner inputs share them:
// each must still come back with exactly what it was recorded with, across
// changes of one part alone, returns to an older value and absent inputs.
TEST(WorkspaceTraceStore, RepeatedWindowsAndPlannerInputsComeBackAsEachEntryRecordedThem) {
    const std::vector<WorkspaceObservation::Window> two{{101, 7, Rect(0, 0, 640, 800), std::nullopt}, {102, 8, Rect(640, 0, 640, 800), std::nullopt}};
    const std::vector<WorkspaceObservation::Window> moved{{101, 7, Rect(0, 0, 640, 800), std::nullopt}, {102, 8, Rect(600, 0, 680, 800), std::nullopt}};
    AutomaticProposalAssemblyContext focusedLeft;
    focusedLeft.state.focusedWindow = AutomaticWindowKey{101, 7};
    AutomaticProposalAssemblyContext focusedRight;
    focusedRight.state.focusedWindow = AutomaticWindowKey{102, 8};
    const std::vector<std::pair<std::vector<WorkspaceObservation::Window>, std::optional<AutomaticProposalAssemblyContext>>> recorded{
        {two, focusedLeft}, {two, focusedLeft}, {moved, focusedLeft}, {moved, focusedRight}, {two, focusedRight},
        {two, std::nullopt}, {two, std::nullopt}, {{}, focusedLeft}, {two, focusedLeft}};

    WorkspaceTraceStore store(8);
    for (std::size_t index = 0; index < recorded.size(); ++index) {
        auto observation = testing::passingObservation(index + 1);
        observation.windows = recorded[index].first;
        store.record(observation, AutomaticUpdateProposal{index + 1, kProfile, {}, std::nullopt}, recorded[index].second);
    }
    const auto trace = store.trace();
    ASSERT_EQ(trace.observations.size(), 8u);
    for (std::size_t index = 0; index < 8; ++index) {
        SCOPED_TRACE(index + 1);
        auto expected = testing::passingObservation(index + 2);
        expected.windows = recorded[index + 1].first;
        EXPECT_EQ(trace.observations[index].event.id, expected.event.id);
        EXPECT_EQ(trace.observations[index].windows, expected.windows);
        EXPECT_EQ(trace.assemblyContexts[index], recorded[index + 1].second);
    }
}

// Each per-window map (and the set of suppressed drift windows) of the
// planner inputs is shared with the newest entry's on its own: every entry
// must still come back with its own maps when one map changes, when an
// absent map turns up empty, and when the other inputs change around
// unchanged maps.
TEST(WorkspaceTraceStore, PlannerInputsChangingOneMapAtATimeComeBackAsRecorded) {
    const AutomaticWindowKey left{101, 7};
    const AutomaticWindowKey right{102, 8};
    AutomaticProposalAssemblyContext oneTracked;
    oneTracked.trackingIDByWindowKey = {{left, *Uuid::fromString("11111111-1111-4111-8111-111111111111")}};
    oneTracked.state.enrollmentDestinations = {{left, 1}};
    auto twoTracked = oneTracked;
    twoTracked.trackingIDByWindowKey.emplace(right, *Uuid::fromString("22222222-2222-4222-8222-222222222222"));
    auto twoEnrolled = twoTracked;
    twoEnrolled.state.enrollmentDestinations.emplace(right, 2);
    auto noIdentitiesYet = twoEnrolled;
    noIdentitiesYet.nativeIdentityByTrackingID.emplace();
    auto focused = oneTracked;
    focused.state.focusedWindow = left;
    auto noDriftSuppressed = twoEnrolled;
    noDriftSuppressed.state.suppressedDriftWindows.emplace();
    auto driftSuppressed = noDriftSuppressed;
    driftSuppressed.state.suppressedDriftWindows->insert(right);
    const std::vector<std::optional<AutomaticProposalAssemblyContext>> recorded{
        oneTracked, twoTracked, twoEnrolled, noIdentitiesYet, twoEnrolled, noDriftSuppressed, driftSuppressed, driftSuppressed,
        twoEnrolled, oneTracked, focused, std::nullopt, focused, oneTracked};

    WorkspaceTraceStore store(recorded.size());
    for (std::size_t index = 0; index < recorded.size(); ++index) {
        store.record(testing::passingObservation(index + 1), AutomaticUpdateProposal{index + 1, kProfile, {}, std::nullopt}, recorded[index]);
    }
    EXPECT_EQ(store.trace().assemblyContexts, recorded);
}

// Each window and each row of a per-window map is shared with an equal row
// of the newest entry's, wherever it stands there: every entry must still
// come back with its own rows in its own order when rows move, repeat,
// change, go or come back, and when a map's key keeps its place but its
// value changes.
TEST(WorkspaceTraceStore, WindowsAndMapRowsSharedOneByOneComeBackInTheirOwnOrder) {
    const WorkspaceObservation::Window a{101, 7, Rect(0, 0, 640, 800), std::nullopt};
    const WorkspaceObservation::Window b{102, 8, Rect(640, 0, 640, 800), std::nullopt};
    const WorkspaceObservation::Window bMoved{102, 8, Rect(600, 0, 680, 800), std::nullopt};
    const WorkspaceObservation::Window c{103, std::nullopt, Rect(0, 0, 10, 10), std::nullopt};
    const std::vector<std::vector<WorkspaceObservation::Window>> windows{
        {a, b, c}, {c, a, b}, {c, a, bMoved}, {a, a, bMoved}, {a}, {}, {b, c, a}, {b, c, a, a}, {a, b, c}};

    const AutomaticWindowKey left{101, 7};
    const AutomaticWindowKey right{102, 8};
    const AutomaticWindowKey unnumbered{103, std::nullopt};
    const auto placed = [&](std::vector<std::pair<AutomaticWindowKey, std::int64_t>> workAreas) {
        AutomaticProposalAssemblyContext context;
        for (const auto& [key, workArea] : workAreas) {
            context.state.placements.emplace(key, WindowPlacement::assigned(kProfile, workArea));
            context.state.enrollmentDestinations.emplace(key, workArea);
        }
        return context;
    };
    const std::vector<std::optional<AutomaticProposalAssemblyContext>> contexts{
        placed({{left, 1}, {right, 2}, {unnumbered, 1}}), placed({{left, 1}, {right, 1}, {unnumbered, 1}}), placed({{left, 1}, {unnumbered, 1}}),
        placed({{unnumbered, 2}}), std::nullopt, placed({}), placed({{left, 1}, {right, 2}, {unnumbered, 1}}), placed({{right, 2}, {unnumbered, 1}}),
        placed({{left, 1}, {right, 2}, {unnumbered, 1}})};

    WorkspaceTraceStore store(windows.size());
    for (std::size_t index = 0; index < windows.size(); ++index) {
        auto observation = testing::passingObservation(index + 1);
        observation.windows = windows[index];
        store.record(observation, AutomaticUpdateProposal{index + 1, kProfile, {}, std::nullopt}, contexts[index]);
    }
    const auto trace = store.trace();
    ASSERT_EQ(trace.observations.size(), windows.size());
    for (std::size_t index = 0; index < windows.size(); ++index) {
        SCOPED_TRACE(index + 1);
        EXPECT_EQ(trace.observations[index].windows, windows[index]);
        EXPECT_EQ(trace.assemblyContexts[index], contexts[index]);
    }
}

// A desktop of many windows has its lists held in runs of rows: every entry
// must come back with its own windows and placements when one row deep in a
// list changes, when a row ahead of the others comes or goes (moving every
// row after it), and when a list grows or shrinks by a row.
TEST(WorkspaceTraceStore, ListsOfManyWindowsComeBackAsRecordedWhateverRowChanges) {
    std::vector<WorkspaceObservation::Window> many;
    for (std::int32_t index = 0; index < 100; ++index) many.push_back({1000 + index, index, Rect(index, 0, 640, 800), std::nullopt});
    const auto changed = [&](const auto& change) {
        auto windows = many;
        change(windows);
        return windows;
    };
    const std::vector<std::vector<WorkspaceObservation::Window>> windows{
        many,
        changed([](auto& w) { w[50].frame = Rect(0, 0, 1280, 800); }),
        changed([](auto& w) { w.back().frame = Rect(0, 0, 1280, 800); }),
        changed([](auto& w) { w.insert(w.begin(), w[7]); }),
        changed([](auto& w) { w.erase(w.begin() + 3); }),
        changed([](auto& w) { w.resize(64); }),
        changed([](auto& w) { w.resize(65); }),
        changed([](auto& w) { w.resize(65); }),
        {},
        many};
    // The placements follow the windows, so that a map's rows change with them.
    const auto placedAsShown = [](const std::vector<WorkspaceObservation::Window>& shown) {
        AutomaticProposalAssemblyContext context;
        for (const auto& window : shown) {
            context.state.placements.insert_or_assign(AutomaticWindowKey{window.pid, window.windowID},
                                                      WindowPlacement::assigned(kProfile, window.frame.size.width > 640 ? 2 : 1));
        }
        return std::optional<AutomaticProposalAssemblyContext>(std::move(context));
    };

    WorkspaceTraceStore store(windows.size());
    for (std::size_t index = 0; index < windows.size(); ++index) {
        auto observation = testing::passingObservation(index + 1);
        observation.windows = windows[index];
        store.record(std::move(observation), AutomaticUpdateProposal{index + 1, kProfile, {}, std::nullopt}, placedAsShown(windows[index]));
    }
    const auto trace = store.trace();
    ASSERT_EQ(trace.observations.size(), windows.size());
    for (std::size_t index = 0; index < windows.size(); ++index) {
        SCOPED_TRACE(index + 1);
        EXPECT_EQ(trace.observations[index].windows, windows[index]);
        EXPECT_EQ(trace.assemblyContexts[index], placedAsShown(windows[index]));
    }
}

// An update whose details are held elsewhere too is recorded without being
// handed over: it must be held exactly as one handed over, every field of
// its observation and planner inputs included, first and when sharing rows.
TEST(WorkspaceTraceStore, AnUpdateOnlyReadIsHeldAsOneHandedOver) {
    const AutomaticWindowKey left{101, 7};
    const AutomaticWindowKey right{102, std::nullopt};
    const Uuid leftID = *Uuid::fromString("11111111-1111-4111-8111-111111111111");
    auto observation = testing::passingObservation(1);
    observation.windows = {{101, 7, Rect(0, 0, 640, 800), NativeWindowIdentity{{}, 7}}, {102, std::nullopt, Rect(640, 0, 640, 800), std::nullopt}};
    observation.visibleDisplayFrame = Rect(0, 25, 1280, 775);
    observation.simultaneousGeometryChanges = 2;
    observation.workspaceOperationIsCurrent = true;
    AutomaticProposalAssemblyContext context;
    context.state.profileID = kProfile;
    context.state.activeWorkAreaID = 3;
    context.state.focusedWindow = left;
    context.state.placements = {{left, WindowPlacement::assigned(kProfile, 3)}};
    context.state.workAreaFrames = {{3, Rect(0, 25, 1280, 775)}};
    context.state.enrollmentDestinations = {{right, 3}};
    context.state.suppressedDriftWindows = std::set<AutomaticWindowKey>{right};
    context.identityMutations = {AutomaticMutation::remove(102, std::nullopt)};
    context.lifecycleMutations = {AutomaticMutation::writeFrame(101, 7, Rect(0, 25, 640, 775))};
    context.initializationProfileID = kProfile;
    context.isBootstrap = true;
    context.trackingIDByWindowKey = {{left, leftID}};
    context.nativeIdentityByWindowKey = std::map<AutomaticWindowKey, NativeWindowIdentity>{{left, NativeWindowIdentity{{}, 7}}};
    context.nativeIdentityByTrackingID = std::map<Uuid, NativeWindowIdentity>{{leftID, NativeWindowIdentity{{}, 7}}};
    context.maximumWrites = 5;
    auto next = observation;
    next.event.id = 2;
    next.windows[1].frame = Rect(600, 0, 680, 800);
    auto nextContext = context;
    nextContext.state.enrollmentDestinations.emplace(left, 3);
    const std::vector<std::pair<WorkspaceObservation, std::optional<AutomaticProposalAssemblyContext>>> updates{
        {observation, context}, {next, nextContext}, {next, std::nullopt}};

    WorkspaceTraceStore read;
    WorkspaceTraceStore handedOver;
    for (const auto& [recordedObservation, recordedContext] : updates) {
        const AutomaticUpdateProposal proposal{recordedObservation.event.id, kProfile, {}, std::nullopt};
        read.record(recordedObservation, proposal, recordedContext);
        auto observationCopy = recordedObservation;
        auto contextCopy = recordedContext;
        handedOver.record(std::move(observationCopy), proposal, std::move(contextCopy));
    }
    EXPECT_EQ(read.data(), handedOver.data());
    const auto trace = read.trace();
    ASSERT_EQ(trace.observations.size(), updates.size());
    for (std::size_t index = 0; index < updates.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(trace.observations[index].toJSON(), updates[index].first.toJSON());
        EXPECT_EQ(trace.assemblyContexts[index], updates[index].second);
    }
}

TEST(WorkspaceTraceStore, ExportsOneObjectWithThreeListsAndNullForMissingContexts) {
    WorkspaceTraceStore empty;
    EXPECT_EQ(parsed(empty.data()), nlohmann::json::parse(R"({"assemblyContexts": [], "observations": [], "proposals": []})"));

    WorkspaceTraceStore store;
    store.record(testing::passingObservation(1), AutomaticUpdateProposal{1, kProfile, {}, "stale event"}, std::nullopt);
    store.record(testing::passingObservation(2), AutomaticUpdateProposal{2, kProfile, {}, std::nullopt}, AutomaticProposalAssemblyContext{});
    const auto document = parsed(store.data());
    EXPECT_TRUE(document.at("assemblyContexts").at(0).is_null());
    EXPECT_TRUE(document.at("assemblyContexts").at(1).is_object());
    const auto read = WorkspaceTrace::fromJSON(JSONValueReader(document));
    EXPECT_EQ(read.proposals, store.trace().proposals);
    EXPECT_EQ(read.assemblyContexts, store.trace().assemblyContexts);
}

}  // namespace
}  // namespace corvane
