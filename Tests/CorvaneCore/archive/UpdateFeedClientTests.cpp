/*
 * Checks what UpdateFeedClient accepts at each stage: its configuration when built, the signed
 * envelope, the payload and its releases, and the HTTP response that carries them. Most rejection
 * tests take valid output of UpdateManifestSigner, alter one thing and compare the UpdateError
 * code, which tells the stage that refused it. The key and version parsers are tested on their
 * own. The fetch tests extend the same fixture: start() opens a task on the fake transport, the
 * test answers it, and the callback's result is then read.
 */
#include "CorvaneCore/archive/UpdateFeedClient.hpp"
#include "CorvaneCore/archive/UpdateURL.hpp"
#include "CorvaneCore/shell/Base64URL.hpp"
#include "CorvaneCore/shell/InternetDateTime.hpp"
#include "CorvanePlatform/dispatch/InMemorySystemLog.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/archive/UpdateManifestSigner.hpp"
#include "Support/shell/FakeHTTPTransport.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace corvane {
namespace {

using testing::FakeHTTPTransport;
using testing::UpdateManifestSigner;
using testing::updatePayload;
using testing::updateRelease;
using Code = UpdateError::Code;

// This is also the generated date that updatePayload() writes, as the first test confirms, so a
// default payload is exactly as old as the fixture's now.
const double kGeneratedAt = *parseInternetDateTime("2026-02-01T00:00:00Z");

class UpdateFeedClientTest : public ::testing::Test {
protected:
    DeterministicRuntime runtime{deterministicTestOptions()};
    UpdateManifestSigner signer;
    std::shared_ptr<FakeHTTPTransport> transport = std::make_shared<FakeHTTPTransport>();
    double now = kGeneratedAt;

    // Without an argument the signer's own configuration is used, so its manifests verify. The
    // constructor throws UpdateError on a configuration it refuses. The clock callback reads now
    // through the fixture, which must outlive the client.
    UpdateFeedClient client(std::optional<UpdateConfiguration> configuration = std::nullopt) {
        return UpdateFeedClient(configuration.value_or(signer.configuration()), transport,
                                runtime.makeSerialQueue("corvane.test.update-deadline", QualityOfService::utility), [this] { return now; });
    }

    // The failure of verifying `body`, or nothing when it verified.
    std::optional<Code> verifyFailure(const Bytes& body) {
        // Only UpdateError becomes a code. An exception of another type leaves this helper and
        // fails the test instead of passing for a rejection.
        try {
            client().verify(body);
            return std::nullopt;
        } catch (const UpdateError& error) {
            return error.code();
        }
    }
    // The altered payload is signed afterwards, so a failure comes from its content and not from
    // the signature.
    std::optional<Code> payloadFailure(const nlohmann::json& payload) { return verifyFailure(signer.body(payload)); }
    // Schema 2 is the default because it is the stricter one: it demands a minimum system for the
    // release.
    std::optional<Code> releaseFailure(const nlohmann::json& release, int schema = 2) {
        return payloadFailure(updatePayload({release}, schema));
    }
};

TEST_F(UpdateFeedClientTest, ASignedManifestVerifiesIntoItsReleasesInManifestOrder) {
    // The releases are listed newest first and must come back in that order. Schema 1 is needed
    // for the second one, whose minimum system is left out; under schema 2 the same release is
    // refused.
    const auto feed = client().verify(signer.body(updatePayload({updateRelease("1.3.0"), updateRelease("1.2.9", "")}, 1)));
    EXPECT_EQ(feed.generatedAt, kGeneratedAt);
    ASSERT_EQ(feed.releases.size(), 2u);
    EXPECT_EQ(feed.releases[0].version, (SemanticVersion{1, 3, 0}));
    EXPECT_EQ(feed.releases[0].minimumSystemVersion, (MacOSVersion{14, 0, 0}));
    EXPECT_EQ(feed.releases[0].downloadURL, "https://downloads.example.com/corvane/releases/Corvane-1.3.0.zip");
    // Schema 1 without a minimum system runs on 13.0.0 and later.
    EXPECT_EQ(feed.releases[1].minimumSystemVersion, (MacOSVersion{13, 0, 0}));
}

TEST_F(UpdateFeedClientTest, TheEnvelopeMustCarryTheSignatureOfItsOwnPayloadTextByTheConfiguredKey) {
    const nlohmann::json payload = updatePayload({updateRelease("1.3.0")});
    // Two different texts for the same payload bytes. The signature covers the text, so swapping
    // one for the other after signing breaks it although the decoded JSON would be identical.
    const std::string unpadded = testing::base64URLText(bytesOf(payload.dump()));
    const std::string standard = testing::base64URLText(bytesOf(payload.dump()), true);
    UpdateManifestSigner stranger;
    struct Case {
        const char* name;
        nlohmann::json envelope;
        Code expected;
    };
    // The field is replaced after signing, so the rest of the envelope stays valid and only that
    // field can cause the failure.
    auto withField = [&](const char* key, nlohmann::json value) {
        auto envelope = signer.envelope(payload);
        envelope[key] = std::move(value);
        return envelope;
    };
    auto reencoded = signer.envelope(payload);
    reencoded["payload"] = standard;
    // The code shows how far verification got. Anything wrong with the envelope or its signature
    // gives invalidSignature; only a text whose signature holds is decoded, and then bad base64url
    // or bad JSON gives invalidPayload. The padded text therefore fails in two ways: as a
    // signature error when swapped in later, as a payload error when signed itself. Ed25519
    // signatures have 64 bytes, so 63 cannot be one.
    const Case cases[] = {
        {"payload re-encoded after signing", reencoded, Code::invalidSignature},
        {"padded payload text signed as it stands", signer.envelopeOfPayloadText(standard), Code::invalidPayload},
        {"payload not base64url at all", signer.envelopeOfPayloadText(unpadded + "*"), Code::invalidPayload},
        {"signed payload that is not JSON", signer.envelopeOfPayloadText(testing::base64URLText(bytesOf("not json"))), Code::invalidPayload},
        {"another algorithm", withField("algorithm", "ed25519"), Code::invalidSignature},
        {"another key id", withField("key_id", "0123456789ABCDEF"), Code::invalidSignature},
        {"signed by another key", stranger.envelope(payload), Code::invalidSignature},
        {"signature of 63 bytes", withField("signature", testing::base64URLText(Bytes(63, 1))), Code::invalidSignature},
        {"signature missing", withField("signature", nullptr), Code::invalidSignature},
        {"envelope not an object", nlohmann::json::array({1}), Code::invalidSignature},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(verifyFailure(bytesOf(c.envelope.dump())), c.expected) << c.name;
    }
    // Bytes that are not JSON at all give the same code as an envelope of the wrong shape; the
    // parser's own exception must not escape.
    EXPECT_EQ(verifyFailure(bytesOf("{")), Code::invalidSignature);
}

TEST_F(UpdateFeedClientTest, ThePayloadIsValidatedAsAWhole) {
    auto payloadWith = [](const char* key, nlohmann::json value) {
        auto payload = updatePayload({updateRelease("1.3.0")});
        payload[key] = std::move(value);
        return payload;
    };
    struct Case {
        const char* name;
        nlohmann::json payload;
        std::optional<Code> expected;
    };
    // A manifest may be dated somewhat ahead of the local clock: 299 s passes and 301 s does not.
    // Types are strict, so schema "2" as text is refused where the number 2 is accepted.
    // Duplicates are judged by parsed version, and 1.2.0 and 01.2.0 are both {1, 2, 0}. One bad
    // field rejects the whole payload.
    const Case cases[] = {
        {"generated 299 s ahead", payloadWith("generated_at", "2026-02-01T00:04:59Z"), std::nullopt},
        {"generated 301 s ahead", payloadWith("generated_at", "2026-02-01T00:05:01Z"), Code::invalidPayload},
        {"generated long ago", payloadWith("generated_at", "2020-01-01T00:00:00.250+01:00"), Code::invalidPayload},
        {"generated without a zone", payloadWith("generated_at", "2026-02-01T00:00:00"), Code::invalidPayload},
        {"schema 3", payloadWith("schema_version", 3), Code::invalidPayload},
        {"schema as text", payloadWith("schema_version", "2"), Code::invalidPayload},
        {"another product", payloadWith("product", "Corvane"), Code::invalidPayload},
        {"another channel", payloadWith("channel", "beta"), Code::invalidPayload},
        {"no releases", payloadWith("releases", nlohmann::json::array()), Code::invalidPayload},
        {"1.2.0 beside 01.2.0", updatePayload({updateRelease("1.2.0"), updateRelease("01.2.0")}), Code::invalidPayload},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(payloadFailure(c.payload), c.expected) << c.name;
    }
    // A release from before a generated date in the past is fine; released
    // after it is not.
    auto old = updateRelease("1.3.0");
    // payloadWith() keeps the default generated date of 2026-02-01, so this release is more than
    // six years older than its manifest. Age alone is no reason to refuse it.
    old["released_at"] = "2019-12-31T23:00:00Z";
    EXPECT_EQ(payloadFailure(payloadWith("releases", nlohmann::json::array({old}))), std::nullopt);
}

TEST_F(UpdateFeedClientTest, EveryReleaseMustBeWellFormedAndDownloadFromTheTrustedFolder) {
    auto releaseWith = [](const char* key, nlohmann::json value) {
        auto release = updateRelease("1.3.0");
        release[key] = std::move(value);
        return release;
    };
    const std::string base = "https://downloads.example.com";
    struct Case {
        const char* name;
        nlohmann::json release;
        std::optional<Code> expected;
    };
    // The first three rows must pass, which shows that the URL is compared by its parts and not as
    // raw text: 443 is the https default and host names ignore letter case. The path is stricter.
    // Dot segments are refused even where they would resolve inside the folder, as in /./x, and so
    // are encoded slashes and dots, which could turn into path syntax once decoded. The digest
    // must be 64 lower-case hex digits, and a release dated one second after the manifest is
    // already too late.
    const Case cases[] = {
        {"port 443 written out", releaseWith("download_url", base + ":443/corvane/releases/a.zip"), std::nullopt},
        {"host in other letter case", releaseWith("download_url", "https://Downloads.Example.COM/corvane/releases/a.zip"), std::nullopt},
        {"a query", releaseWith("download_url", base + "/corvane/releases/a.zip?x=1"), std::nullopt},
        {"port 8443", releaseWith("download_url", base + ":8443/corvane/releases/a.zip"), Code::invalidPayload},
        {"a user", releaseWith("download_url", "https://user@downloads.example.com/corvane/releases/a.zip"), Code::invalidPayload},
        {"a fragment", releaseWith("download_url", base + "/corvane/releases/a.zip#top"), Code::invalidPayload},
        {"plain http", releaseWith("download_url", "http://downloads.example.com/corvane/releases/a.zip"), Code::invalidPayload},
        {"another host", releaseWith("download_url", "https://downloads.example.org/corvane/releases/a.zip"), Code::invalidPayload},
        {"a path outside", releaseWith("download_url", base + "/corvane/stable/a.zip"), Code::invalidPayload},
        {"a dot-dot segment", releaseWith("download_url", base + "/corvane/releases/../x"), Code::invalidPayload},
        {"a dot segment", releaseWith("download_url", base + "/corvane/releases/./x"), Code::invalidPayload},
        {"an encoded slash", releaseWith("download_url", base + "/corvane/releases/..%2Fx"), Code::invalidPayload},
        {"an encoded dot", releaseWith("download_url", base + "/corvane/releases/%2E%2E/x"), Code::invalidPayload},
        {"upper-case digest", releaseWith("sha256", std::string(64, 'A')), Code::invalidPayload},
        {"short digest", releaseWith("sha256", std::string(63, 'a')), Code::invalidPayload},
        {"empty build", releaseWith("build", ""), Code::invalidPayload},
        {"two-part version", releaseWith("version", "1.3"), Code::invalidPayload},
        {"released after generated", releaseWith("released_at", "2026-02-01T00:00:01Z"), Code::invalidPayload},
        {"minimum system of one number", releaseWith("minimum_system_version", "14"), Code::invalidPayload},
        {"schema 2 without a minimum system", updateRelease("1.3.0", ""), Code::invalidPayload},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(releaseFailure(c.release), c.expected) << c.name;
    }
}

TEST_F(UpdateFeedClientTest, AnUntrustedConfigurationCannotBuildAClient) {
    // The pointer to member lets one helper replace any string field of a configuration that is
    // otherwise valid.
    auto configurationWith = [&](std::string UpdateConfiguration::*field, std::string value) {
        auto configuration = signer.configuration();
        configuration.*field = std::move(value);
        return configuration;
    };
    struct Case {
        const char* name;
        UpdateConfiguration configuration;
    };
    // The manifest must use https on the expected host. The key must be unpadded base64url for 32
    // bytes that encode a curve point; the signer's own key with one "=" added is refused.
    const Case cases[] = {
        {"manifest over http", configurationWith(&UpdateConfiguration::manifestURL, "http://downloads.example.com/corvane/stable/manifest.json")},
        {"manifest on another host", configurationWith(&UpdateConfiguration::manifestURL, "https://example.com/corvane/stable/manifest.json")},
        {"31-byte key", configurationWith(&UpdateConfiguration::publicKeyBase64URL, testing::base64URLText(Bytes(31, 7)))},
        {"key that is no curve point", configurationWith(&UpdateConfiguration::publicKeyBase64URL, "AgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")},
        {"padded key", configurationWith(&UpdateConfiguration::publicKeyBase64URL, signer.publicKeyBase64URL() + "=")},
        {"no configuration at all", UpdateConfiguration{}},
    };
    for (const auto& c : cases) {
        try {
            // Building the client must throw by itself, before any manifest is fetched or
            // verified. The coordinator shows this same message when it has no client.
            client(c.configuration);
            ADD_FAILURE() << c.name << " built a client";
        } catch (const UpdateError& error) {
            EXPECT_EQ(error.code(), Code::invalidConfiguration) << c.name;
            EXPECT_STREQ(error.what(), "The update configuration is invalid.");
        }
    }
}

TEST(Ed25519PublicKey, RecognisesCurvePoints) {
    Bytes identity(32, 0);
    identity[0] = 1;  // y = 1, x = 0
    // The top bit holds the sign of x. As x is 0 here and zero has no negative, setting that bit
    // gives a second spelling of the same point, which must be refused.
    Bytes negativeZero = identity;
    negativeZero[31] |= 0x80;
    // The field prime is p = 2^255 − 19, so this y lies 18 above p. Coordinates must be below p;
    // they are refused, not reduced.
    Bytes aboveTheField(32, 0xff);
    aboveTheField[31] = 0x7f;  // 2^255 − 1
    EXPECT_TRUE(Ed25519PublicKey::isCurvePoint(identity));
    EXPECT_FALSE(Ed25519PublicKey::isCurvePoint(negativeZero));
    EXPECT_FALSE(Ed25519PublicKey::isCurvePoint(aboveTheField));
    UpdateManifestSigner signer;
    EXPECT_TRUE(Ed25519PublicKey::isCurvePoint(*Base64URL::decode(signer.publicKeyBase64URL())));
}

// Encodings as they come, little-endian with x's sign in the top bit; the
// answers are those of the curve's own equation.
TEST(Ed25519PublicKey, TellsPointsFromOtherNumbersAcrossTheField) {
    struct Case {
        const char* name;
        const char* hex;
        bool isPoint;
    };
    // A point and its negation differ only in the sign bit, so the last byte goes from 66 to e6.
    // The y = p row isolates the range check: reduced it would be y = 0, which does lie on the
    // curve, so only the rule that y stays below p refuses it. For y = p - 1 the only x is 0,
    // hence no sign is allowed there.
    const Case cases[] = {
        {"the base point", "5866666666666666666666666666666666666666666666666666666666666666", true},
        {"the base point's negation", "58666666666666666666666666666666666666666666666666666666666666e6", true},
        {"y = 2", "0200000000000000000000000000000000000000000000000000000000000000", false},
        {"y = 3", "0300000000000000000000000000000000000000000000000000000000000000", true},
        {"y = p - 1, x = 0", "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", true},
        {"y = p - 1 with a sign on x = 0", "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", false},
        {"y = p", "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", false},
        {"wide number 1", "7bd5aa949e4cb377e66bc0a9295c388674066398f63cba74774359313abb9aac", false},
        {"wide number 2", "ecb02abf738558689c6641051011ad394e65a5c8e81694f7e9d4cd0310f03e41", true},
        {"wide number 3", "a98f7af201e4d242a6cc6fd585e62b4a8c6f2486a99ff119379f433c93b1e096", true},
        {"wide number 4", "b200aa55efe75f46647854d08134ab4fdd1517cb9322c4e9bf696ec312235267", false},
        {"wide number 5", "988dc7dc376953645e260d6ef8885ac7700af88ac8c8464ff0d6d30590d7717d", true},
        {"wide number 6", "8994742688484ac4d7d149b23e34a02a7d3d505b15917135694e8c0da5b34600", false},
    };
    for (const Case& c : cases) {
        Bytes raw;
        // Two hex digits make one byte, so "58" becomes 0x58 and the 64 digits of a row give 32
        // bytes. A shorter row would make the loop read past its end.
        for (std::size_t i = 0; i < 64; i += 2) raw.push_back(static_cast<std::uint8_t>(std::stoi(std::string(c.hex + i, 2), nullptr, 16)));
        EXPECT_EQ(Ed25519PublicKey::isCurvePoint(raw), c.isPoint) << c.name;
    }
}

TEST_F(UpdateFeedClientTest, WithoutItsCryptographyLibraryNoManifestVerifiesAndTheLogSaysWhy) {
    auto systemLog = std::make_shared<InMemorySystemLog>();
    // The last argument stands in for loading the library and always fails. The log is handed over
    // by reference, so systemLog has to outlive this client.
    const UpdateFeedClient withoutLibrary(
        signer.configuration(), transport, runtime.makeSerialQueue("corvane.test.update-deadline", QualityOfService::utility), [this] { return now; },
        Logger(runtime.clock(), *systemLog, "app"), [] { return std::unexpected(std::string("libcrypto.so.3: cannot open shared object file")); });
    try {
        // This manifest is correctly signed and would verify with the library, which leaves the
        // failed load as the only cause.
        withoutLibrary.verify(signer.body(updatePayload({updateRelease("1.3.0")}, 2)));
        ADD_FAILURE() << "a manifest verified without the library";
    } catch (const UpdateError& error) {
        // Being unable to check counts as a failed check: the caller gets the same code as for a
        // bad signature, and only the log tells the two apart.
        EXPECT_EQ(error.code(), Code::invalidSignature);
    }
    const auto entries = systemLog->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::error);
    EXPECT_EQ(entries[0].message, "Update manifests cannot be verified: libcrypto.so.3: cannot open shared object file");
    // The entry must not be marked private, since it is the one place that names the cause.
    EXPECT_FALSE(entries[0].isPrivate);
}

TEST(UpdateVersions, ParseOnlyTheirExactForms) {
    EXPECT_EQ(SemanticVersion::parse("1.2.3"), (SemanticVersion{1, 2, 3}));
    EXPECT_EQ(SemanticVersion::parse("01.2.0"), (SemanticVersion{1, 2, 0}));
    // Three plain numbers are required, with no sign, space or prefix. Leading zeros are dropped,
    // as 01.2.0 shows. The 20-digit number is larger than 64 bits can hold, and overflow must give
    // no version instead of a wrapped one.
    for (const char* text : {"1.2", "1.2.3.4", "1..2", "v1.2.3", " 1.2.3", "1.2.-3", "1.2.+3", "99999999999999999999.0.0"}) {
        EXPECT_FALSE(SemanticVersion::parse(text)) << text;
    }
    // Unlike SemanticVersion, two parts are enough here and the missing third becomes 0. One part
    // or four are refused.
    EXPECT_EQ(MacOSVersion::parse("14.2"), (MacOSVersion{14, 2, 0}));
    EXPECT_EQ(MacOSVersion::parse("14.2.1"), (MacOSVersion{14, 2, 1}));
    for (const char* text : {"14", "14.2.1.0", "14.", "14.a"}) {
        EXPECT_FALSE(MacOSVersion::parse(text)) << text;
    }
}

class UpdateFeedFetchTest : public UpdateFeedClientTest {
protected:
    // Has three states: empty while no answer has come, then either a feed or an UpdateError
    // inside the FetchResult.
    std::optional<UpdateFeedClient::FetchResult> result;

    void start() {
        // The client is a temporary that is gone when this statement ends, so an open fetch has to
        // go on without it.
        client().fetch([this](UpdateFeedClient::FetchResult fetched) { result = std::move(fetched); });
    }
    // Only the first task is looked at. A test that fetches again must clear the list before
    // start(), or it would answer the old task.
    FakeHTTPTransport::Task& task() { return *transport->tasks.at(0); }
    std::optional<Code> failure() const {
        // No fetch test expects this code, so a callback that never came cannot pass for the
        // expected failure, nor for a success, which is nullopt.
        if (!result) return Code::invalidConfiguration;  // never answered
        return *result ? std::nullopt : std::optional((*result).error().code());
    }
};

TEST_F(UpdateFeedFetchTest, AsksOnceForTheManifestUncachedWithBothHeaders) {
    start();
    ASSERT_EQ(transport->tasks.size(), 1u);
    EXPECT_EQ(task().request.url, "https://downloads.example.com/corvane/stable/manifest.json");
    EXPECT_EQ(task().request.headers, (std::vector<HTTPHeader>{{"Accept", "application/json"}, {"Cache-Control", "no-cache"}}));
    EXPECT_FALSE(task().configuration.usesURLCache);
    EXPECT_EQ(task().configuration.resourceTimeout, 20);
    task().respond(200, signer.body(updatePayload({updateRelease("1.3.0")})));
    // The callback has already run when respond() returns; unlike the coordinator tests, no main
    // loop run is needed. Both layers are checked, first that an answer came and then that it
    // holds a feed.
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->releases.at(0).versionString, "1.3.0");
}

TEST_F(UpdateFeedFetchTest, OnlyAWholeOKResponseIsVerified) {
    // The body is valid for every status, so only the status can be the reason for refusing it.
    const Bytes valid = signer.body(updatePayload({updateRelease("1.3.0")}));
    for (const int status : {301, 304, 500}) {
        // Clearing the tasks makes task() find the new request, and resetting the result keeps the
        // previous answer from being read as this one.
        transport->tasks.clear();
        result.reset();
        start();
        task().respond(status, valid);
        EXPECT_EQ(failure(), Code::invalidResponse) << status;
    }
    transport->tasks.clear();
    result.reset();
    start();
    // One byte over the limit. These blanks would also fail verification, but with
    // invalidSignature; expecting invalidResponse shows that the size is checked first.
    task().respond(200, Bytes(UpdateFeedClient::maximumManifestBytes + 1, ' '));
    EXPECT_EQ(failure(), Code::invalidResponse);
}

TEST_F(UpdateFeedFetchTest, ATimeOutOrAFailedConnectionIsANetworkError) {
    start();
    // The task is left unanswered for 21 s, one second past the 20 s resource timeout, and the
    // fetch must still report a failure.
    runtime.runMainLoopFor(21);
    EXPECT_EQ(failure(), Code::network);
    // If the timed-out task still has its delegate, it is completed as cancelled before the list
    // is cleared for the second half.
    if (task().delegate) task().complete(URLError::cancelled());

    transport->tasks.clear();
    result.reset();
    start();
    task().complete(URLError{URLError::Code::transport, "Could not resolve host"});
    EXPECT_EQ(failure(), Code::network);
    EXPECT_STREQ(UpdateError(Code::network).what(), "Updates could not be checked. Check your internet connection and try again.");
}

}  // namespace
}  // namespace corvane
