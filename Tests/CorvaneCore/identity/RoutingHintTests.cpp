#include "CorvaneCore/identity/WindowCandidateRoutingHint.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>
#include <nlohmann/json.hpp>

#include "CorvaneCore/identity/AXWindowRoutingHintResolver.hpp"
#include "Support/system/FakeAccessibility.hpp"

namespace corvane {
namespace {

using RoutingEvidence = WindowCandidateRoutingEvidence;

const ProcessInstanceIdentity kHintProcess{5, Date{100}};

TEST(WindowCandidateRoutingHint, ValidityAndScopeKey) {
    struct Case {
        const char* name;
        WindowCandidateRoutingHint hint;
        bool valid;
        std::optional<WindowCandidateScopeKey> scopeKey;
    };
    const std::vector<Case> cases{
        {"only a pid", {.pid = 5}, true, WindowCandidateScopeKey::pid(5)},
        {"pid 0", {.pid = 0}, false, std::nullopt},
        {"a process of the same pid", {.pid = 5, .process = kHintProcess}, true, WindowCandidateScopeKey::process(kHintProcess)},
        {"a process of another pid", {.pid = 6, .process = kHintProcess}, false, std::nullopt},
        {"window number 0",
         {.pid = 5, .process = kHintProcess, .address = WindowServerAddress{5, 0}, .evidence = RoutingEvidence::axWindowNumber},
         false,
         std::nullopt},
        {"an address without a process", {.pid = 5, .address = WindowServerAddress{5, 12}, .evidence = RoutingEvidence::axWindowNumber}, false, std::nullopt},
        {"an address of another pid",
         {.pid = 5, .process = kHintProcess, .address = WindowServerAddress{6, 12}, .evidence = RoutingEvidence::axWindowNumber},
         false,
         std::nullopt},
        {"window evidence without an address", {.pid = 5, .process = kHintProcess, .evidence = RoutingEvidence::axWindowNumber}, false, std::nullopt},
        {"an exact window",
         {.pid = 5, .process = kHintProcess, .address = WindowServerAddress{5, 12}, .evidence = RoutingEvidence::axPrivateDirect},
         true,
         WindowCandidateScopeKey::native(NativeWindowIdentity{kHintProcess, 12})},
        {"an address with pid-only evidence",
         {.pid = 5, .process = kHintProcess, .address = WindowServerAddress{5, 12}, .evidence = RoutingEvidence::pidOnly},
         true,
         WindowCandidateScopeKey::native(NativeWindowIdentity{kHintProcess, 12})},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.hint.isValid(), testCase.valid);
        EXPECT_EQ(testCase.hint.scopeKey(), testCase.scopeKey);
        const bool namesWindow = testCase.scopeKey && std::holds_alternative<WindowCandidateScopeKey::Native>(testCase.scopeKey->value);
        EXPECT_EQ(testCase.hint.nativeIdentity().has_value(), namesWindow);
    }
}

TEST(WindowCandidateRoutingHint, ScopeKeysOfDifferentKindsNeverCoalesce) {
    const std::unordered_set<WindowCandidateScopeKey> keys{
        WindowCandidateScopeKey::pid(5),
        WindowCandidateScopeKey::process(kHintProcess),
        WindowCandidateScopeKey::address(WindowServerAddress{5, 12}),
        WindowCandidateScopeKey::native(NativeWindowIdentity{kHintProcess, 12}),
        WindowCandidateScopeKey::pid(5),
    };
    EXPECT_EQ(keys.size(), 4u);
}

TEST(WindowCandidateRoutingHintJSON, RoundTripsAndOmitsAbsentKeys) {
    const WindowCandidateRoutingHint full{.pid = 5,
                                          .process = kHintProcess,
                                          .address = WindowServerAddress{5, 12},
                                          .evidence = RoutingEvidence::spaceTransferDiscovery,
                                          .layerID = Uuid::fromString("6B29FC40-CA47-4C5B-9B6E-6F1A2C3D4E5F")};
    EXPECT_EQ(full.toJSON(), nlohmann::json::parse(R"({"pid": 5, "process": {"pid": 5, "launchDate": 100},
        "address": {"pid": 5, "windowID": 12}, "evidence": "spaceTransferDiscovery",
        "layerID": "6B29FC40-CA47-4C5B-9B6E-6F1A2C3D4E5F"})"));
    EXPECT_EQ(WindowCandidateRoutingHint::fromJSON(JSONValueReader(full.toJSON())), full);

    const WindowCandidateRoutingHint bare{.pid = 7};
    EXPECT_EQ(bare.toJSON(), nlohmann::json::parse(R"({"pid": 7, "evidence": "pidOnly"})"));
    EXPECT_EQ(WindowCandidateRoutingHint::fromJSON(JSONValueReader(nlohmann::json::parse(R"({"pid": 7, "evidence": "pidOnly"})"))), bare);
}

TEST(WindowCandidateRoutingHintJSON, AMissingOrUnknownEvidenceFailsToDecode) {
    for (const char* document : {R"({"pid": 7})", R"({"pid": 7, "evidence": "guess"})", R"({"pid": 7, "evidence": "PidOnly"})"}) {
        SCOPED_TRACE(document);
        EXPECT_THROW(WindowCandidateRoutingHint::fromJSON(JSONValueReader(nlohmann::json::parse(document))), DecodingError);
    }
}

class AXWindowRoutingHintResolverTest : public ::testing::Test {
protected:
    const AXElement window = AXElement::uiObject(5, 77);

    WindowCandidateRoutingHint resolve(std::optional<std::int64_t> privateNumber, bool privateEnabled = true, std::int32_t fallbackPID = 5,
                                       std::optional<ProcessInstanceIdentity> process = kHintProcess) {
        std::optional<AXPrivateWindowIDResolver> privateResolver;
        if (privateNumber) {
            privateResolver = [this, privateNumber](const AXElement& element) {
                ++privateCalls;
                EXPECT_EQ(element, window);
                return privateNumber;
            };
        }
        AXWindowRoutingHintResolver resolver(accessibility, privateEnabled, privateResolver, [](std::int32_t) { return std::nullopt; });
        return resolver.resolve(window, fallbackPID, process);
    }

    testing::FakeAccessibility accessibility;
    int privateCalls = 0;
};

TEST_F(AXWindowRoutingHintResolverTest, PublicAndPrivateNumbers) {
    struct Case {
        const char* name;
        std::optional<PlistValue> publicNumber;
        std::optional<std::int64_t> privateNumber;
        RoutingEvidence evidence;
        std::optional<std::int64_t> windowID;
    };
    const std::vector<Case> cases{
        {"neither", std::nullopt, std::nullopt, RoutingEvidence::pidOnly, std::nullopt},
        {"public only", PlistValue(40), std::nullopt, RoutingEvidence::axWindowNumber, 40},
        {"private only", std::nullopt, 41, RoutingEvidence::axPrivateDirect, 41},
        {"both agree", PlistValue(40), 40, RoutingEvidence::axPrivateDirect, 40},
        {"they disagree", PlistValue(40), 41, RoutingEvidence::pidOnly, std::nullopt},
        {"public 0 and private", PlistValue(0), 41, RoutingEvidence::axPrivateDirect, 41},
        {"public and private 0", PlistValue(40), 0, RoutingEvidence::axWindowNumber, 40},
        {"public is not a number", PlistValue("40"), std::nullopt, RoutingEvidence::pidOnly, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        accessibility = {};
        if (testCase.publicNumber) accessibility.setAttribute(window, "AXWindowNumber", *testCase.publicNumber);
        const auto hint = resolve(testCase.privateNumber);
        EXPECT_EQ(hint.pid, 5);
        EXPECT_EQ(hint.process, kHintProcess);
        EXPECT_EQ(hint.evidence, testCase.evidence);
        EXPECT_EQ(hint.layerID, std::nullopt);
        if (testCase.windowID) {
            EXPECT_EQ(hint.address, (WindowServerAddress{5, *testCase.windowID}));
        } else {
            EXPECT_EQ(hint.address, std::nullopt);
        }
        EXPECT_TRUE(hint.isValid());
    }
}

TEST_F(AXWindowRoutingHintResolverTest, ThePrivateNumberIsNotAskedWhenSwitchedOff) {
    accessibility.setAttribute(window, "AXWindowNumber", PlistValue(40));
    const auto hint = resolve(41, /*privateEnabled=*/false);
    EXPECT_EQ(privateCalls, 0);
    EXPECT_EQ(hint.evidence, RoutingEvidence::axWindowNumber);
    EXPECT_EQ(hint.address, (WindowServerAddress{5, 40}));
}

TEST_F(AXWindowRoutingHintResolverTest, AnElementOfAnotherProcessGivesTheFallbackPidOnly) {
    accessibility.setPID(window, 9);
    accessibility.setAttribute(window, "AXWindowNumber", PlistValue(40));
    const auto hint = resolve(40, true, /*fallbackPID=*/5, ProcessInstanceIdentity{5, Date{100}});
    EXPECT_EQ(hint, (WindowCandidateRoutingHint{.pid = 5}));
}

TEST_F(AXWindowRoutingHintResolverTest, TheProcessIdComesFromTheElementOrTheFallback) {
    accessibility.setAttribute(window, "AXWindowNumber", PlistValue(40));

    accessibility.setPID(window, std::unexpected(AXError::cannotComplete));
    auto hint = resolve(std::nullopt, true, /*fallbackPID=*/5);
    EXPECT_EQ(hint.pid, 5);
    EXPECT_EQ(hint.address, (WindowServerAddress{5, 40}));

    hint = resolve(std::nullopt, true, /*fallbackPID=*/0);
    EXPECT_EQ(hint, WindowCandidateRoutingHint{});
    EXPECT_FALSE(hint.isValid());

    accessibility.setPID(window, 5);
    hint = resolve(std::nullopt, true, /*fallbackPID=*/0, kHintProcess);
    EXPECT_EQ(hint, WindowCandidateRoutingHint{});
}

TEST_F(AXWindowRoutingHintResolverTest, AProcessOfAnotherPidIsNotCarriedAndLeavesTheHintInvalid) {
    accessibility.setAttribute(window, "AXWindowNumber", PlistValue(40));
    const auto hint = resolve(std::nullopt, true, 5, ProcessInstanceIdentity{6, Date{100}});
    EXPECT_EQ(hint.process, std::nullopt);
    EXPECT_EQ(hint.address, (WindowServerAddress{5, 40}));
    EXPECT_FALSE(hint.isValid());
}

}  // namespace
}  // namespace corvane
