#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/identity/RegistryAgreementStamp.hpp"
#include "CorvaneCore/workspace/CommitTestSupport.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;
using CommitError = WorkspaceStateStore::CommitError;
using M = AutomaticMutation;

constexpr CGWindowIdentityMismatch kMismatch{1001, 2001};

RegistryAgreementStamp stampOf(CommitWorld& w) { return RegistryAgreementStamp::of({w.a, w.b}, *w.registry); }

// Another record of a window of the fixture, as a refresh would read it.
std::shared_ptr<ManagedWindow> refreshedRecord(std::uint32_t number, const std::string& title, std::optional<CGWindowIdentityMismatch> mismatch) {
    return ManagedWindow::make({.element = AXElement::uiObject(100, number),
                                .appElement = AXElement::application(100),
                                .pid = 100,
                                .appName = "Mail",
                                .title = title,
                                .windowID = 1000 + number,
                                .processLaunchDate = Date{1000},
                                .trackingID = trackingIDNumber(number),
                                .identityMismatch = mismatch});
}

struct StampChange {
    const char* name;
    std::function<void(CommitWorld&)> apply;
    bool changesStamp;
};

// Each thing the registry check reads, changed once; and changes that leave
// everything it reads as it was.
std::vector<StampChange> agreementStampChanges() {
    return {
        {"nothing", [](CommitWorld&) {}, false},
        {"a held window bound to another number", [](CommitWorld& w) { w.pool(1)->restoreIdentityEvidence(CGWindowBinding{2001, {}}, {}); }, true},
        {"a held window's mismatch recorded", [](CommitWorld& w) { w.pool(4)->restoreIdentityEvidence(w.pool(4)->cgBinding(), kMismatch); }, true},
        {"a mismatch taken over from a refreshed record", [](CommitWorld& w) { w.pool(2)->refreshMetadata(*refreshedRecord(2, "Inbox", kMismatch)); },
         true},
        {"a weak binding of a window no Desktop holds dropped", [](CommitWorld& w) { w.pool(9)->invalidateStrongCGWindowBinding(); }, true},
        {"a window no Desktop holds bound for the first time", [](CommitWorld& w) { w.pool.add({.number = 8})->bindCGWindowID(1008, {}); }, true},
        {"a binding written again as it is", [](CommitWorld& w) { w.pool(1)->bindCGWindowID(1001, {}); }, false},
        {"evidence put back as it is", [](CommitWorld& w) { w.pool(1)->restoreIdentityEvidence(w.pool(1)->cgBinding(), {}); }, false},
        {"a title refreshed", [](CommitWorld& w) { w.pool(2)->refreshMetadata(*refreshedRecord(2, "Sent", std::nullopt)); }, false},
        {"a record retired", [](CommitWorld& w) { w.registry->retire(w.id(3), w.authorization(3, kDesktopA, 2)); }, true},
        {"the registry put back to a snapshot of itself", [](CommitWorld& w) { w.registry->restore(w.registry->snapshot()); }, true},
        {"a stack of a Desktop", [](CommitWorld& w) { stack(*w.b->activeLayer(), w.pool, 2, {5}); }, true},
        {"the focused window of a Desktop", [](CommitWorld& w) { w.a->setFocusedWindowTrackingID(w.id(1)); }, true},
    };
}

TEST(RegistryAgreementStamp, DiffersAfterEveryChangeOfWhatTheRegistryCheckReads) {
    for (const auto& change : agreementStampChanges()) {
        SCOPED_TRACE(change.name);
        CommitWorld w;
        w.pool.add({.number = 9, .windowID = 1009, .evidence = CGWindowBindingEvidence::uniqueFrame});
        const auto before = stampOf(w);
        change.apply(w);
        EXPECT_EQ(!(before == stampOf(w)), change.changesStamp);
    }
}

TEST(RegistryAgreementStamp, StandsForTheProfilesInTheirOrder) {
    CommitWorld w;
    const auto both = stampOf(w);
    EXPECT_FALSE(both == RegistryAgreementStamp::of({w.b, w.a}, *w.registry));
    EXPECT_FALSE(both == RegistryAgreementStamp::of({w.a}, *w.registry));
    // Another Desktop of the same shape, id and windows is not the same one.
    CommitWorld other;
    EXPECT_FALSE(both == RegistryAgreementStamp::of({other.a, other.b}, *w.registry));
}

// A change made between two commits behind the store's back, through the
// registry or a window object the Desktops hold.
struct BehindTheBackChange {
    const char* name;
    std::function<void(CommitWorld&)> apply;
};

// Each breaks the registry's agreement in a way the synchronisation leaves
// as it is.
std::vector<BehindTheBackChange> disagreeingChanges() {
    return {
        {"a held window bound to another number", [](CommitWorld& w) { w.pool(1)->restoreIdentityEvidence(CGWindowBinding{2001, {}}, {}); }},
        {"the other Desktop's window with a mismatch recorded",
         [](CommitWorld& w) { w.pool(4)->restoreIdentityEvidence(w.pool(4)->cgBinding(), kMismatch); }},
        {"a mismatch taken over from a refreshed record", [](CommitWorld& w) { w.pool(2)->refreshMetadata(*refreshedRecord(2, "Inbox", kMismatch)); }},
        {"a window of one Desktop held by the other too", [](CommitWorld& w) { stack(*w.b->activeLayer(), w.pool, 2, {3}); }},
    };
}

// Once the registry agreed with the Desktops, the next commit skips the
// synchronisation and the check while nothing they read changed; every
// change in between is seen, and refused with exactly the texts the whole
// check gives.
TEST(StateStoreRegistryAgreement, EveryChangeBetweenCommitsIsCheckedAsAWholeCheckWould) {
    for (const auto& change : disagreeingChanges()) {
        SCOPED_TRACE(change.name);
        CommitWorld w;
        w.commit({M::setWorkAreaFront(w.id(2), 1)}, {}, {}, true);
        change.apply(w);
        const auto expected = WorkspaceInvariantValidator::violations({w.a, w.b}, *w.registry, false);
        ASSERT_FALSE(expected.empty()) << "the change broke nothing";
        const auto before = w.world(w.pool.list({1, 2, 3, 4}));
        expectCommitError([&] { w.commit({}, {}, {}, true); }, CommitError::invariantViolation(expected));
        expectUnchanged(before, w.world(w.pool.list({1, 2, 3, 4})));
    }
}

// Each leaves the registry behind the Desktops in a way the synchronisation
// of the next commit repairs; a commit that skipped it would be refused.
std::vector<BehindTheBackChange> repairableRegistryChanges() {
    return {
        {"a held window's record retired", [](CommitWorld& w) { w.registry->retire(w.id(3), w.authorization(3, kDesktopA, 2)); }},
        {"a held window's record given a new wrapper",
         [](CommitWorld& w) { w.registry->replaceRuntimeWrapper(makeWindow({.number = 1, .windowID = 1001}), w.id(1), std::nullopt, std::nullopt, 0); }},
        {"a window placed without a record", [](CommitWorld& w) { stack(*w.b->activeLayer(), w.pool, 2, {5}); }},
    };
}

TEST(StateStoreRegistryAgreement, EveryChangeBetweenCommitsIsSynchronisedAsBefore) {
    for (const auto& change : repairableRegistryChanges()) {
        SCOPED_TRACE(change.name);
        CommitWorld w;
        w.commit({M::setWorkAreaFront(w.id(2), 1)}, {}, {}, true);
        change.apply(w);
        ASSERT_FALSE(w.valid()) << "the change left the registry agreeing";
        w.commit({}, {}, {}, true);
        EXPECT_TRUE(w.valid());
        ASSERT_TRUE(w.registry->lastAgreedModel().has_value());
        EXPECT_TRUE(*w.registry->lastAgreedModel() == stampOf(w));
    }
}

TEST(StateStoreRegistryAgreement, ACommitLeavesTheAgreementItFoundStanding) {
    CommitWorld w;
    EXPECT_FALSE(w.registry->lastAgreedModel().has_value());
    w.commit({M::place(100, 1005, kDesktopA, 2)}, w.keyed({5}), {}, true);
    ASSERT_TRUE(w.registry->lastAgreedModel().has_value());
    EXPECT_TRUE(*w.registry->lastAgreedModel() == stampOf(w));
    // A commit that changes nothing finds it standing and leaves the registry as it is.
    const auto changes = w.registry->changeCount();
    w.commit({}, {}, {}, true);
    EXPECT_EQ(w.registry->changeCount(), changes);
    EXPECT_TRUE(*w.registry->lastAgreedModel() == stampOf(w));
}

}  // namespace
}  // namespace corvane
