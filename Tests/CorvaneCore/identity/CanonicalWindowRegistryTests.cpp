/*
 * Checks the registry that keeps one canonical record per window, reached by tracking id and, once
 * the native identity is known, through a second index. Windows enter by registration, gain an
 * identity by binding, may have their wrapper exchanged, and leave by an authorized retirement.
 * The records share their wrappers with the tests, so a wrapper can learn its window number
 * without the index knowing, and refusals and restores must be checked on the wrappers too. Tables
 * and single scenarios cover the separate rules; random sequences then mix the operations and
 * check the invariants after each step.
 */
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/identity/IdentityTestSupport.hpp"
#include "CorvaneCore/identity/WindowRetirementAuthorization.hpp"

namespace corvane {
namespace {

using testing::makeWindow;
using testing::trackingIDNumber;
using testing::WindowSpec;
using Evidence = CGWindowBindingEvidence;
using Kind = CanonicalWindowRegistry::Error::Kind;

// Two launches of what is by default the same pid, 100. The same window number under each gives
// two different identities, as a pid or number may be used again after a relaunch.
const Date kRegistryLaunch{1000};
const Date kRelaunch{2000};

NativeWindowIdentity registryIdentity(std::int64_t windowID, Date launch = kRegistryLaunch, std::int32_t pid = 100) { return {{pid, launch}, windowID}; }

// Without a window number the wrapper is unbound, and the evidence argument has no effect on the
// expected binding. Passing no launch date gives a wrapper whose process instance is not known.
std::shared_ptr<ManagedWindow> wrapper(std::uint32_t number, std::optional<std::int64_t> windowID = std::nullopt,
                                       Evidence evidence = Evidence::axWindowNumber, std::optional<Date> launch = kRegistryLaunch,
                                       std::optional<std::uint64_t> element = std::nullopt) {
    return makeWindow(WindowSpec{.number = number, .launchDate = launch, .windowID = windowID, .evidence = evidence, .elementObjectID = element});
}

// The profile id is the same throughout, so the tests vary only the tracking id and the native
// identity.
WindowRetirementAuthorization authorization(const Uuid& trackingID, std::optional<NativeWindowIdentity> nativeIdentity) {
    return {.trackingID = trackingID, .nativeIdentity = nativeIdentity, .profileID = "profile"};
}

// Other exception types pass through and fail the test by themselves. The value returned at the
// end only satisfies the signature; the failure is recorded before it, so a chance match with the
// expected error cannot hide it.
CanonicalWindowRegistry::Error errorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const CanonicalWindowRegistry::Error& error) {
        return error;
    }
    ADD_FAILURE() << "the operation did not throw";
    return CanonicalWindowRegistry::Error::invalidNativeIdentity();
}

TEST(CanonicalWindowRegistry, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        // Sets up the registry and returns the refused operation.
        std::function<std::function<void(CanonicalWindowRegistry&)>(CanonicalWindowRegistry&)> arrange;
        CanonicalWindowRegistry::Error expected;
    };
    // Each case works in two stages: arrange prepares the registry and hands back the operation to
    // be refused. The state can therefore be saved between the two, and changes made while
    // preparing do not count.
    const std::vector<Case> cases{
        {"registering a wrapper with a recorded mismatch",
         [](CanonicalWindowRegistry&) { return [](CanonicalWindowRegistry& r) { r.registerNewWindow(testing::windowWithMismatch(1), "p", 1); }; },
         CanonicalWindowRegistry::Error::identityEvidenceMismatch()},
        {"registering a tracking id twice",
         [](CanonicalWindowRegistry& r) {
             // The second wrapper has number 8 and not 7, so only the tracking id collides.
             r.registerNewWindow(wrapper(1, 7), "p", 1);
             return [](CanonicalWindowRegistry& r) { r.registerNewWindow(wrapper(1, 8), "p", 2); };
         },
         CanonicalWindowRegistry::Error::duplicateTrackingID(trackingIDNumber(1))},
        {"registering a second wrapper of a window whose first wrapper learned its number",
         [](CanonicalWindowRegistry& r) {
             // The number is bound on the wrapper itself after registration, so the index has no
             // entry for window 7. The registry has to ask the live wrappers to find this owner.
             r.registerNewWindow(wrapper(1), "p", 1).runtimeWindow->bindCGWindowID(7, Evidence::axWindowNumber);
             return [](CanonicalWindowRegistry& r) { r.registerNewWindow(wrapper(2, 7), "p", 2); };
         },
         CanonicalWindowRegistry::Error::duplicateNativeIdentity(registryIdentity(7), trackingIDNumber(1))},
        {"binding window number 0",
         [](CanonicalWindowRegistry& r) {
             r.registerNewWindow(wrapper(1), "p", 1);
             return [](CanonicalWindowRegistry& r) { r.bindNativeIdentity(registryIdentity(0), trackingIDNumber(1), Evidence::axWindowNumber, 2); };
         },
         CanonicalWindowRegistry::Error::invalidNativeIdentity()},
        {"binding an unknown tracking id",
         [](CanonicalWindowRegistry&) {
             return [](CanonicalWindowRegistry& r) { r.bindNativeIdentity(registryIdentity(7), trackingIDNumber(9), Evidence::axWindowNumber, 2); };
         },
         CanonicalWindowRegistry::Error::unknownTrackingID(trackingIDNumber(9))},
        {"binding an identity of an earlier launch",
         [](CanonicalWindowRegistry& r) {
             // Pid 100 is the same on both sides, but the wrapper was launched at 2000 and the
             // identity says 1000.
             r.registerNewWindow(wrapper(1, std::nullopt, Evidence::axWindowNumber, kRelaunch), "p", 1);
             return [](CanonicalWindowRegistry& r) { r.bindNativeIdentity(registryIdentity(7), trackingIDNumber(1), Evidence::axWindowNumber, 2); };
         },
         CanonicalWindowRegistry::Error::processEpochMismatch()},
        {"binding a wrapper without launch date",
         [](CanonicalWindowRegistry& r) {
             // A missing launch date cannot be matched to the identity's process, so it counts as
             // a mismatch and not as a wildcard.
             r.registerNewWindow(wrapper(1, std::nullopt, Evidence::axWindowNumber, std::nullopt), "p", 1);
             return [](CanonicalWindowRegistry& r) { r.bindNativeIdentity(registryIdentity(7), trackingIDNumber(1), Evidence::axWindowNumber, 2); };
         },
         CanonicalWindowRegistry::Error::processEpochMismatch()},
        {"binding a wrapper bound to another number",
         [](CanonicalWindowRegistry& r) {
             // The wrapper's number 8 rests on other evidence than the one offered for 7. New
             // evidence may confirm a number but may not change it.
             r.registerNewWindow(wrapper(1, 8, Evidence::uniqueFrame), "p", 1);
             return [](CanonicalWindowRegistry& r) { r.bindNativeIdentity(registryIdentity(7), trackingIDNumber(1), Evidence::axWindowNumber, 2); };
         },
         CanonicalWindowRegistry::Error::identityEvidenceMismatch()},
        {"binding an identity another record owns",
         [](CanonicalWindowRegistry& r) {
             r.registerNewWindow(wrapper(1, 7), "p", 1);
             // The second wrapper is unbound and of the same launch, so nothing but the first
             // record's ownership stands in the way. The error names that owner, not the record
             // being bound.
             r.registerNewWindow(wrapper(2), "p", 1);
             return [](CanonicalWindowRegistry& r) { r.bindNativeIdentity(registryIdentity(7), trackingIDNumber(2), Evidence::axWindowNumber, 2); };
         },
         CanonicalWindowRegistry::Error::duplicateNativeIdentity(registryIdentity(7), trackingIDNumber(1))},
        {"replacing an unknown tracking id",
         [](CanonicalWindowRegistry&) {
             return [](CanonicalWindowRegistry& r) { r.replaceRuntimeWrapper(wrapper(2), trackingIDNumber(9), std::nullopt, std::nullopt, 2); };
         },
         CanonicalWindowRegistry::Error::unknownTrackingID(trackingIDNumber(9))},
        {"replacing with a wrapper of a relaunched process",
         [](CanonicalWindowRegistry& r) {
             // Number 7 agrees, yet the replacement belongs to the later launch and is therefore
             // another window.
             r.registerNewWindow(wrapper(1, 7), "p", 1);
             return [](CanonicalWindowRegistry& r) {
                 r.replaceRuntimeWrapper(wrapper(2, 7, Evidence::axWindowNumber, kRelaunch), trackingIDNumber(1), std::nullopt, std::nullopt, 2);
             };
         },
         CanonicalWindowRegistry::Error::processEpochMismatch()},
        {"replacing with a wrapper with a recorded mismatch",
         [](CanonicalWindowRegistry& r) {
             r.registerNewWindow(wrapper(1), "p", 1);
             return [](CanonicalWindowRegistry& r) {
                 r.replaceRuntimeWrapper(testing::windowWithMismatch(2), trackingIDNumber(1), std::nullopt, std::nullopt, 2);
             };
         },
         CanonicalWindowRegistry::Error::identityEvidenceMismatch()},
        {"unbinding a bound record by a replacement",
         [](CanonicalWindowRegistry& r) {
             // The new wrapper has no number and no identity is passed, so accepting it would lose
             // the known number 7.
             r.registerNewWindow(wrapper(1, 7), "p", 1);
             return [](CanonicalWindowRegistry& r) { r.replaceRuntimeWrapper(wrapper(2), trackingIDNumber(1), std::nullopt, std::nullopt, 2); };
         },
         CanonicalWindowRegistry::Error::identityEvidenceUnavailable()},
        {"replacing with an unbound wrapper and no evidence",
         [](CanonicalWindowRegistry& r) {
             // The identity passed is the right one, but nothing says how it was found, so the
             // unbound wrapper cannot be bound to it.
             r.registerNewWindow(wrapper(1, 7), "p", 1);
             return [](CanonicalWindowRegistry& r) { r.replaceRuntimeWrapper(wrapper(2), trackingIDNumber(1), registryIdentity(7), std::nullopt, 2); };
         },
         CanonicalWindowRegistry::Error::identityEvidenceUnavailable()},
        {"replacing with a wrapper whose own number is another",
         [](CanonicalWindowRegistry& r) {
             // The record is unbound, which leaves the contradiction between the wrapper's number
             // 8 and the 7 passed in as the only reason to refuse.
             r.registerNewWindow(wrapper(1), "p", 1);
             return [](CanonicalWindowRegistry& r) {
                 r.replaceRuntimeWrapper(wrapper(2, 8), trackingIDNumber(1), registryIdentity(7), Evidence::axWindowNumber, 2);
             };
         },
         CanonicalWindowRegistry::Error::identityEvidenceMismatch()},
        {"replacing a bound record's identity by another",
         [](CanonicalWindowRegistry& r) {
             // The new wrapper knows no number, so the conflict lies between the record's 7 and
             // the 8 passed in. A replacement exchanges the wrapper, never the window.
             r.registerNewWindow(wrapper(1, 7), "p", 1);
             return [](CanonicalWindowRegistry& r) {
                 r.replaceRuntimeWrapper(wrapper(2), trackingIDNumber(1), registryIdentity(8), Evidence::axWindowNumber, 2);
             };
         },
         CanonicalWindowRegistry::Error::identityEvidenceMismatch()},
        {"replacing with an identity another record owns",
         [](CanonicalWindowRegistry& r) {
             // Record 2 is free to take an identity, but window 7 belongs to record 1, which the
             // error must name.
             r.registerNewWindow(wrapper(1, 7), "p", 1);
             r.registerNewWindow(wrapper(2), "p", 1);
             return [](CanonicalWindowRegistry& r) {
                 r.replaceRuntimeWrapper(wrapper(3), trackingIDNumber(2), registryIdentity(7), Evidence::axWindowNumber, 2);
             };
         },
         CanonicalWindowRegistry::Error::duplicateNativeIdentity(registryIdentity(7), trackingIDNumber(1))},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CanonicalWindowRegistry registry;
        const auto operation = testCase.arrange(registry);
        // Records and index are copied here, after arranging, so that later changes in the
        // registry cannot reach the saved values.
        const auto records = registry.recordsByTrackingID();
        const auto index = registry.trackingIDByNativeIdentity();
        std::map<Uuid, std::optional<CGWindowBinding>> bindings;
        // The bindings are saved separately because a copied record still points at the same
        // wrapper. A binding changed by a refused operation would show on both sides of the record
        // comparison and go unnoticed.
        for (const auto& [id, record] : records) bindings[id] = record.runtimeWindow->cgBinding();

        const auto error = errorOf([&] { operation(registry); });
        // The comparison includes the ids and identities an error carries, so naming the wrong
        // owner fails as well.
        EXPECT_EQ(error, testCase.expected) << error.description();
        EXPECT_EQ(registry.recordsByTrackingID(), records);
        EXPECT_EQ(registry.trackingIDByNativeIdentity(), index);
        for (const auto& [id, record] : registry.recordsByTrackingID()) EXPECT_EQ(record.runtimeWindow->cgBinding(), bindings[id]);
    }
}

TEST(CanonicalWindowRegistry, AWrapperLearnsItsIdentityThroughABinding) {
    CanonicalWindowRegistry registry;
    // Begins with a frame match, so there is room for better evidence to replace it without
    // changing the number.
    const auto window = wrapper(1, 7, Evidence::uniqueFrame);
    auto record = registry.registerNewWindow(window, "p", 5);
    EXPECT_EQ(record.nativeIdentity, registryIdentity(7));
    EXPECT_EQ(registry.trackingID(registryIdentity(7)), trackingIDNumber(1));

    // Direct evidence upgrades the frame-matched binding of the same number.
    record = registry.bindNativeIdentity(registryIdentity(7), trackingIDNumber(1), Evidence::axWindowNumber, 3);
    EXPECT_EQ(window->cgBinding(), (CGWindowBinding{7, Evidence::axWindowNumber}));
    // The bind carried event 3, older than the 5 of the registration. The larger event id is kept,
    // so a late arrival cannot move the record back.
    EXPECT_EQ(record.lastObservedEventID, 5u);

    const auto unbound = wrapper(2);
    EXPECT_EQ(registry.registerNewWindow(unbound, "p", 6).nativeIdentity, std::nullopt);
    // Still only window 7: a record without identity gets no index entry, though it is reachable
    // by its tracking id.
    EXPECT_EQ(registry.trackingIDByNativeIdentity().size(), 1u);
    record = registry.bindNativeIdentity(registryIdentity(8), trackingIDNumber(2), Evidence::axPrivateDirect, 9);
    EXPECT_EQ(unbound->cgBinding(), (CGWindowBinding{8, Evidence::axPrivateDirect}));
    EXPECT_EQ(registry.trackingID(registryIdentity(8)), trackingIDNumber(2));
    EXPECT_EQ(registry.nativeIdentity(trackingIDNumber(2)), registryIdentity(8));
    // Here event 9 is newer than the 6 of the registration and takes its place.
    EXPECT_EQ(record.lastObservedEventID, 9u);
}

TEST(CanonicalWindowRegistry, TheOwnerFoundByScanIsTheFirstByTrackingIdText) {
    CanonicalWindowRegistry registry;
    // B0 is registered and bound before A0, so an answer in order of arrival would name the wrong
    // one.
    const auto later = registry.registerNewWindow(wrapper(0xB0), "p", 1).runtimeWindow;
    const auto earlier = registry.registerNewWindow(wrapper(0xA0), "p", 1).runtimeWindow;
    // Binding the wrappers directly leaves two records with the same live number and no index
    // entry. Registration would refuse this state, but only through it can the choice between two
    // owners be seen.
    later->bindCGWindowID(7, Evidence::uniqueFrame);
    earlier->bindCGWindowID(7, Evidence::uniqueFrame);
    registry.registerNewWindow(wrapper(3), "p", 1);

    const auto error = errorOf([&] { registry.bindNativeIdentity(registryIdentity(7), trackingIDNumber(3), std::nullopt, 2); });
    // A0 sorts before B0. The fixed order makes the reported owner repeatable even when the scan
    // finds more than one.
    EXPECT_EQ(error, CanonicalWindowRegistry::Error::duplicateNativeIdentity(registryIdentity(7), trackingIDNumber(0xA0)));
}

TEST(CanonicalWindowRegistry, ReplacingAWrapperKeepsTheRecordsTrackingIdAndIdentity) {
    CanonicalWindowRegistry registry;
    const auto old = wrapper(1, 7);
    registry.registerNewWindow(old, "p", 1);
    // Unbound, with tracking id 2 and an element of its own, so the checks below can tell which
    // parts of the record's wrapper come from it.
    const auto fresh = wrapper(2, std::nullopt, Evidence::axWindowNumber, kRegistryLaunch, 99);

    const auto record = registry.replaceRuntimeWrapper(fresh, trackingIDNumber(1), registryIdentity(7), Evidence::axWindowNumber, 4);
    // Registration starts the generation at 0, so the first replacement gives 1.
    EXPECT_EQ(record.wrapperGeneration, 1u);
    EXPECT_EQ(record.lastObservedEventID, 4u);
    EXPECT_EQ(record.nativeIdentity, registryIdentity(7));
    EXPECT_EQ(record.runtimeWindow->trackingID(), trackingIDNumber(1));
    // The stored wrapper combines the new element with the record's tracking id and identity.
    EXPECT_EQ(record.runtimeWindow->element(), fresh->element());
    EXPECT_EQ(record.runtimeWindow->cgBinding(), (CGWindowBinding{7, Evidence::axWindowNumber}));
    // The wrapper passed in stays unbound while the record's is bound to 7. They are two objects,
    // so a caller must go on with the record's wrapper and not with the one it handed over.
    EXPECT_EQ(fresh->cgBinding(), std::nullopt);
    EXPECT_EQ(registry.record(trackingIDNumber(1)), record);
    EXPECT_EQ(registry.trackingID(registryIdentity(7)), trackingIDNumber(1));

    // A wrapper that knows its number needs no identity passed in.
    const auto again = registry.replaceRuntimeWrapper(wrapper(3, 7), trackingIDNumber(1), std::nullopt, std::nullopt, 2);
    EXPECT_EQ(again.wrapperGeneration, 2u);
    // Event 2 is older than the 4 already seen, so only the generation moves on.
    EXPECT_EQ(again.lastObservedEventID, 4u);
    EXPECT_EQ(again.nativeIdentity, registryIdentity(7));

    // An unbound record may take an unbound wrapper.
    registry.registerNewWindow(wrapper(4), "p", 1);
    EXPECT_EQ(registry.replaceRuntimeWrapper(wrapper(5), trackingIDNumber(4), std::nullopt, std::nullopt, 2).nativeIdentity, std::nullopt);
}

TEST(CanonicalWindowRegistry, RetirementNeedsAnAuthorizationForTheRecordAndItsIdentity) {
    CanonicalWindowRegistry registry;
    registry.registerNewWindow(wrapper(1, 7), "p", 1);
    registry.registerNewWindow(wrapper(2), "p", 1);

    // Four authorizations that do not fit: another window number, another record's tracking id, no
    // identity for a bound record, and an id without a record. None throws, so a caller learns of
    // a refusal only by looking at the records.
    registry.retire(trackingIDNumber(1), authorization(trackingIDNumber(1), registryIdentity(8)));
    registry.retire(trackingIDNumber(1), authorization(trackingIDNumber(2), registryIdentity(7)));
    registry.retire(trackingIDNumber(1), authorization(trackingIDNumber(1), std::nullopt));
    registry.retire(trackingIDNumber(9), authorization(trackingIDNumber(9), std::nullopt));
    EXPECT_EQ(registry.recordsByTrackingID().size(), 2u);

    registry.retire(trackingIDNumber(1), authorization(trackingIDNumber(1), registryIdentity(7)));
    // For an unbound record the empty identity is the exact match, though it was too little for
    // the bound record above.
    registry.retire(trackingIDNumber(2), authorization(trackingIDNumber(2), std::nullopt));
    EXPECT_TRUE(registry.recordsByTrackingID().empty());
    // Retiring must clear the index as well, or window 7 would still lead to a record that is
    // gone.
    EXPECT_TRUE(registry.trackingIDByNativeIdentity().empty());
}

TEST(CanonicalWindowRegistry, RestoringASnapshotUndoesABindAndAReplacement) {
    CanonicalWindowRegistry registry;
    // Both wrappers are held here, because restoring must also set back their bindings, and one of
    // them is about to leave its record.
    const auto first = wrapper(1);
    const auto second = wrapper(2, 8, Evidence::uniqueFrame);
    registry.registerNewWindow(first, "p", 1);
    registry.registerNewWindow(second, "p", 1);
    const auto snapshot = registry.snapshot();

    // Three kinds of change follow the snapshot: a first binding, an upgrade from frame match to
    // probe, and an exchange of the upgraded wrapper.
    registry.bindNativeIdentity(registryIdentity(7), trackingIDNumber(1), Evidence::axWindowNumber, 2);
    registry.bindNativeIdentity(registryIdentity(8), trackingIDNumber(2), Evidence::activeProbe, 2);
    registry.replaceRuntimeWrapper(wrapper(3, 8), trackingIDNumber(2), std::nullopt, std::nullopt, 3);
    // Without these two facts the checks after the restore would pass even if it did nothing.
    ASSERT_EQ(first->cgBinding(), (CGWindowBinding{7, Evidence::axWindowNumber}));
    ASSERT_EQ(second->cgBinding(), (CGWindowBinding{8, Evidence::activeProbe}));

    registry.restore(snapshot);
    EXPECT_EQ(registry.nativeIdentity(trackingIDNumber(1)), std::nullopt);
    EXPECT_EQ(registry.trackingID(registryIdentity(7)), std::nullopt);
    EXPECT_EQ(first->cgBinding(), std::nullopt);
    // The number 8 was right all along; what has to come back is the weaker evidence.
    EXPECT_EQ(second->cgBinding(), (CGWindowBinding{8, Evidence::uniqueFrame}));
    // The original object is back in the record, not an equal copy, and the generation returns
    // from 1 to 0.
    EXPECT_EQ(registry.record(trackingIDNumber(2))->runtimeWindow, second);
    EXPECT_EQ(registry.record(trackingIDNumber(2))->wrapperGeneration, 0u);
    EXPECT_EQ(registry.trackingID(registryIdentity(8)), trackingIDNumber(2));
}

// Random operations against a registry; after every step each real window
// has at most one canonical record and the registry's invariants hold, and
// every refused operation has changed nothing.
class RegistrySequence {
public:
    // The seed alone determines the choices in a given build, so a failing sequence can be run
    // again.
    explicit RegistrySequence(std::uint32_t seed) : random_(seed) {}

    void step() {
        // Copied before the step. A refused step must leave both maps equal to these, and the
        // records also serve as the lower bound for generations and event ids.
        const auto before = registry_.recordsByTrackingID();
        const auto index = registry_.trackingIDByNativeIdentity();
        try {
            // Six choices, drawn as 0 to 5, with equal weight. Steps that need a record do nothing
            // while the registry is empty.
            switch (pick(6)) {
                case 0: registerWindow(); break;
                case 1: bind(); break;
                case 2: replace(); break;
                case 3: retire(); break;
                case 4: learnNumber(); break;
                case 5: snapshotAndRestore(); break;
            }
        } catch (const CanonicalWindowRegistry::Error&) {
            // Refusals are a normal part of the sequence. Other exceptions are not caught and fail
            // the test.
            EXPECT_EQ(registry_.recordsByTrackingID(), before);
            EXPECT_EQ(registry_.trackingIDByNativeIdentity(), index);
        }
        // Runs after accepted and refused steps alike.
        checkInvariants(before);
    }

private:
    // Both ends are included, so count must be at least 1. The standard leaves the distribution's
    // method open, so the same seed may give other sequences with another library.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    bool chance() { return pick(2) == 0; }
    Date launch() { return chance() ? kRegistryLaunch : kRelaunch; }
    // Half the wrappers get a number from 1 to 4. So small a range makes two wrappers often claim
    // the same window, which is where the refusals are.
    std::optional<std::int64_t> number() { return chance() ? std::optional<std::int64_t>(1 + pick(4)) : std::nullopt; }
    Evidence evidence() { return static_cast<Evidence>(pick(4)); }

    std::shared_ptr<ManagedWindow> newWrapper(Date launch) {
        // The counter gives each wrapper a tracking id of its own, so registrations collide by
        // window and not by id. Elements repeat within 1000 to 1003.
        return wrapper(++nextNumber_, number(), evidence(), launch, 1000 + static_cast<std::uint64_t>(pick(4)));
    }

    std::optional<CanonicalWindowRecord> anyRecord() {
        const auto& records = registry_.recordsByTrackingID();
        // Returning here also keeps the size passed to pick from being 0.
        if (records.empty()) return std::nullopt;
        auto position = records.begin();
        std::advance(position, pick(static_cast<int>(records.size())));
        // The record is returned by value, so callers can go on using it after the registry has
        // changed or dropped its own.
        return position->second;
    }

    void registerWindow() {
        const auto record = registry_.registerNewWindow(newWrapper(launch()), "p", ++eventID_);
        // Reached only when the registration was accepted. The launch date is present because
        // newWrapper demands one, and it becomes the date the record must keep for good.
        launches_[record.trackingID] = *record.runtimeWindow->processLaunchDate();
    }
    void bind() {
        if (const auto record = anyRecord()) {
            // Numbers run from 0 to 4 here, so the invalid 0 is tried too, and the launch matches
            // the record's only by chance.
            registry_.bindNativeIdentity(registryIdentity(pick(5), launch()), record->trackingID, chance() ? std::optional(evidence()) : std::nullopt,
                                         ++eventID_);
        }
    }
    void replace() {
        if (const auto record = anyRecord()) {
            const auto given = chance() ? std::optional(registryIdentity(pick(5), launch())) : std::nullopt;
            // Half the wrappers take the record's own launch and half of the rest match by chance,
            // so about three in four pass the process check. With a purely random launch half
            // would fail there and never reach the later rules.
            registry_.replaceRuntimeWrapper(newWrapper(chance() ? *record->runtimeWindow->processLaunchDate() : launch()), record->trackingID,
                                            given, chance() ? std::optional(evidence()) : std::nullopt, ++eventID_);
        }
    }
    void retire() {
        if (const auto record = anyRecord()) {
            // Half the authorizations carry the record's identity and must remove it, an empty one
            // included. The others name a number from 0 to 4 of the first launch, which may or may
            // not fit.
            registry_.retire(record->trackingID, authorization(record->trackingID, chance() ? record->nativeIdentity : registryIdentity(pick(5))));
        }
    }
    // The wrapper of an unbound record learns a number no record owns,
    // behind the registry's back, as a capture's binding write does.
    void learnNumber() {
        const auto record = anyRecord();
        // A bound record is left alone, since its wrapper has a number already.
        if (!record || record->nativeIdentity) return;
        const std::int64_t windowID = 1 + pick(4);
        const auto process = record->runtimeWindow->processInstanceIdentity();
        // Both the recorded identity and the live number of each wrapper are compared. Looking at
        // the index alone would miss a number learned by an earlier step, and the test itself
        // would then create the second owner that the invariants forbid.
        for (const auto& [id, other] : registry_.recordsByTrackingID()) {
            const NativeWindowIdentity learned{*process, windowID};
            if (other.nativeIdentity == learned || other.runtimeWindow->nativeWindowIdentity() == learned) return;
        }
        // From here on the wrapper knows its window while the record's identity stays empty, until
        // an operation takes the number over.
        record->runtimeWindow->bindCGWindowID(windowID, evidence());
    }
    void snapshotAndRestore() {
        const auto snapshot = registry_.snapshot();
        // If the bind is refused, its exception skips the restore, and step checks that nothing
        // changed. If it succeeds, the restore has to undo it.
        bind();
        registry_.restore(snapshot);
    }

    void checkInvariants(const CanonicalWindowRegistry::RecordMap& before) {
        for (const auto& [id, record] : registry_.recordsByTrackingID()) {
            EXPECT_EQ(record.trackingID, id);
            EXPECT_EQ(record.runtimeWindow->trackingID(), id);
            // Replacements may exchange the wrapper many times, but the launch date must remain
            // that of the registration. Restoring does not disturb this, as it goes back no
            // further than the start of the same step.
            EXPECT_EQ(record.runtimeWindow->processLaunchDate(), launches_.at(id));
            if (record.nativeIdentity) {
                // One direction of the agreement between records and index; the loop at the end
                // checks the other, so neither can hold an entry the other lacks.
                EXPECT_EQ(registry_.trackingID(*record.nativeIdentity), id);
                EXPECT_EQ(record.nativeIdentity->process, (ProcessInstanceIdentity{100, launches_.at(id)}));
                EXPECT_GE(record.nativeIdentity->windowID, 1);
            }
            // Gathers the windows this record lays claim to. A set, so that a number known to both
            // record and wrapper counts once: 3 in both gives one entry. The pid is left out
            // because it is 100 throughout.
            std::set<std::pair<std::int64_t, double>> own;
            if (record.nativeIdentity) own.insert({record.nativeIdentity->windowID, record.nativeIdentity->process.launchDate.secondsSinceReferenceDate});
            if (const auto live = record.runtimeWindow->nativeWindowIdentity()) own.insert({live->windowID, live->process.launchDate.secondsSinceReferenceDate});
            for (const auto& [windowID, launch] : own) {
                // The first record to claim a window raises its count to 1; a second would raise
                // it to 2 and fail.
                EXPECT_EQ(++windowsSeen_[std::pair(windowID, launch)], 1) << "two records own window " << windowID;
            }
            // Records registered in this step have no earlier state, and retired ones are not
            // visited.
            if (const auto old = before.find(id); old != before.end()) {
                EXPECT_GE(record.wrapperGeneration, old->second.wrapperGeneration);
                EXPECT_GE(record.lastObservedEventID, old->second.lastObservedEventID);
            }
        }
        // The counts belong to a single check. Left standing, they would make the same record look
        // like a second owner at the next step.
        windowsSeen_.clear();
        for (const auto& [identity, id] : registry_.trackingIDByNativeIdentity()) {
            const auto record = registry_.record(id);
            // Ends this check only, not the test, which is why the loop over the seeds looks for
            // failures itself.
            ASSERT_TRUE(record);
            EXPECT_EQ(record->nativeIdentity, identity);
        }
    }

    std::mt19937 random_;
    CanonicalWindowRegistry registry_;
    // Entries of retired records remain, which does no harm because tracking ids are not used
    // twice.
    std::map<Uuid, Date> launches_;
    std::map<std::pair<std::int64_t, double>, int> windowsSeen_;
    std::uint32_t nextNumber_ = 0;
    // Raised before each registry call that takes an event id, so refused operations use up
    // numbers too and the ids never run backwards.
    std::uint64_t eventID_ = 0;
};

TEST(CanonicalWindowRegistry, RandomSequencesKeepOneRecordPerWindow) {
    // Up to 200 sequences of 60 steps, or 12,000 checked steps, each sequence starting with an
    // empty registry.
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RegistrySequence sequence(seed);
        for (int step = 0; step < 60; ++step) {
            sequence.step();
            // Stops at the first failing step, while the trace still names its seed. Later steps
            // would only repeat the damage.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace corvane
