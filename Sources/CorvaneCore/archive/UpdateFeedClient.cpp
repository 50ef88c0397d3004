/*
 * Turns the bytes of a fetched manifest into a verified feed or an UpdateError. fetch makes the
 * bounded request and hands body and response to verifiedResponse, which checks the status and
 * size and calls verify. verify reads the outer envelope, checks the signature over its payload
 * text, and only then decodes that text and walks the feed and its releases. A failed check
 * travels as a thrown UpdateError up to verifiedResponse, which turns it into a value for the
 * completion.
 */
#include "CorvaneCore/archive/UpdateFeedClient.hpp"

#include <regex>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "CorvaneCore/archive/CryptoLibrary.hpp"
#include "CorvaneCore/archive/UpdateURL.hpp"
#include "CorvaneCore/shell/Base64URL.hpp"
#include "CorvaneCore/shell/BoundedHTTPResponse.hpp"
#include "CorvaneCore/shell/InternetDateTime.hpp"

namespace corvane {

namespace {

// A manifest from a clock running a little ahead is fine; one from far in
// the future would pin whatever it says for as long.
constexpr double kUpdateFeedAllowedClockSkew = 300;
// The closing slash matters: a path such as "/corvane/releases-old/x" does not match.
constexpr std::string_view kUpdateFeedReleasesPrefix = "/corvane/releases/";

[[noreturn]] void updateFeedFail(UpdateError::Code code) { throw UpdateError(code); }

// Runs while the constructor initialises its members, so a bad address or key means no client
// comes into being and fetch need not check either again.
Ed25519PublicKey updateFeedPublicKey(const UpdateConfiguration& configuration) {
    if (!UpdateURL::isTrustedHTTPS(configuration.manifestURL, configuration.trustedDownloadHost)) {
        updateFeedFail(UpdateError::Code::invalidConfiguration);
    }
    const auto raw = Base64URL::decode(configuration.publicKeyBase64URL);
    if (!raw || raw->size() != 32) {
        updateFeedFail(UpdateError::Code::invalidConfiguration);
    }
    auto key = Ed25519PublicKey::make(*raw);
    if (!key) {
        updateFeedFail(UpdateError::Code::invalidConfiguration);
    }
    return *key;
}

// A missing key and a value that is not a string fail alike, with the code the caller picks:
// invalidSignature for envelope fields, invalidPayload for fields inside the signed text. Testing
// the type before get matters, since the JSON library's own type error would end up as a network
// error in verifiedResponse.
std::string updateFeedText(const nlohmann::json& object, const char* key, UpdateError::Code failure) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        updateFeedFail(failure);
    }
    return found->get<std::string>();
}

double updateFeedDate(const std::string& text) {
    const auto date = parseInternetDateTime(text);
    if (!date) {
        updateFeedFail(UpdateError::Code::invalidPayload);
    }
    return *date;
}

// Upper-case digits are refused, so an accepted digest has one spelling and can be compared as
// plain text.
bool updateFeedIsDigest(const std::string& text) {
    static const std::regex digest("^[0-9a-f]{64}$");
    return std::regex_match(text, digest);
}

// Checks one release and copies its fields, throwing at the first that fails. `seen` is shared by
// all releases of one feed and holds the versions accepted so far.
VerifiedUpdateRelease updateFeedRelease(const nlohmann::json& release, std::int64_t schemaVersion, double generatedAt,
                                        const std::string& downloadHost, std::set<SemanticVersion>& seen) {
    constexpr auto invalid = UpdateError::Code::invalidPayload;
    if (!release.is_object()) {
        updateFeedFail(invalid);
    }
    VerifiedUpdateRelease verified;
    const auto minimum = release.find("minimum_system_version");
    // Absent and null count as not given, which only schema 1 allows; it then means 13.0.0. A
    // value that is given but does not parse fails under either schema and never falls back to
    // that default.
    if (minimum != release.end() && !minimum->is_null()) {
        const auto parsed = minimum->is_string() ? MacOSVersion::parse(minimum->get<std::string>()) : std::nullopt;
        if (!parsed) updateFeedFail(invalid);
        verified.minimumSystemVersion = *parsed;
    } else if (schemaVersion == 1) {
        verified.minimumSystemVersion = MacOSVersion{13, 0, 0};
    } else {
        updateFeedFail(invalid);
    }
    verified.versionString = updateFeedText(release, "version", invalid);
    const auto version = SemanticVersion::parse(verified.versionString);
    // Duplicates are found by parsed numbers, not by spelling: "1.2.0" and "1.02.0" are the same
    // version, so the second one fails.
    if (!version || !seen.insert(*version).second) {
        updateFeedFail(invalid);
    }
    verified.version = *version;
    verified.build = updateFeedText(release, "build", invalid);
    if (verified.build.empty()) {
        updateFeedFail(invalid);
    }
    verified.releasedAt = updateFeedDate(updateFeedText(release, "released_at", invalid));
    // A release may be as new as the manifest but not newer. As verify limits the manifest's date
    // first, this also keeps release dates within the clock allowance.
    if (verified.releasedAt > generatedAt) {
        updateFeedFail(invalid);
    }
    verified.downloadURL = updateFeedText(release, "download_url", invalid);
    const auto url = UpdateURL::parse(verified.downloadURL);
    // The null test must stay first, because the later conditions read url->path.
    if (!url || !UpdateURL::isTrustedHTTPS(verified.downloadURL, downloadHost) || !url->path.starts_with(kUpdateFeedReleasesPrefix) ||
        !UpdateURL::isPlainPath(url->path)) {
        updateFeedFail(invalid);
    }
    verified.sha256 = updateFeedText(release, "sha256", invalid);
    if (!updateFeedIsDigest(verified.sha256)) {
        updateFeedFail(invalid);
    }
    return verified;
}

}  // namespace

// publicKey_ is built from the member configuration_, as the parameter has been moved from by
// then. This relies on configuration_ being declared before publicKey_ in the class, since members
// are initialised in declaration order.
UpdateFeedClient::UpdateFeedClient(UpdateConfiguration configuration, std::shared_ptr<HTTPTransport> transport,
                                   std::shared_ptr<DispatchQueue> deadlineQueue, std::function<double()> now,
                                   std::optional<Logger> log, CryptoLibrarySource cryptoLibrary)
    : configuration_(std::move(configuration)),
      transport_(std::move(transport)),
      deadlineQueue_(std::move(deadlineQueue)),
      now_(std::move(now)),
      log_(std::move(log)),
      cryptoLibrary_(cryptoLibrary ? std::move(cryptoLibrary) : CryptoLibrarySource(loadedCryptoLibrary)),
      publicKey_(updateFeedPublicKey(configuration_)) {}

void UpdateFeedClient::fetch(std::function<void(FetchResult)> completion) const {
    HTTPRequest request;
    request.url = configuration_.manifestURL;
    request.headers = {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}};
    HTTPSessionConfiguration session;
    // The same 20 s limit is given to the request, to the whole resource and, below, to the
    // bounded response.
    session.requestTimeout = requestTimeoutSeconds;
    session.resourceTimeout = requestTimeoutSeconds;
    session.usesURLCache = false;
    auto bounded = BoundedHTTPResponse::make(maximumManifestBytes, transport_, deadlineQueue_);
    // The client is a value its owner may drop while a fetch runs: the
    // completion keeps its own copy.
    bounded->data(request, session, requestTimeoutSeconds,
                  [client = *this, completion = std::move(completion)](BoundedHTTPResponse::Outcome outcome) {
                      if (!outcome) {
                          // An error of the ResponseError kind becomes invalidResponse; the other
                          // kinds are reported as network, whose text asks the user to check the
                          // connection.
                          const bool refused = std::holds_alternative<BoundedHTTPResponse::ResponseError>(outcome.error());
                          completion(std::unexpected(UpdateError(refused ? UpdateError::Code::invalidResponse : UpdateError::Code::network)));
                          return;
                      }
                      completion(client.verifiedResponse(outcome->body, outcome->response));
                  });
}

// A library that did not load gives the same false as a wrong signature, so verify reports
// invalidSignature for both and only the log tells them apart.
bool UpdateFeedClient::isSignedByKey(const Bytes& signature, const std::string& payload) const {
    const auto crypto = cryptoLibrary_();
    if (!crypto) {
        // Without the library no manifest can be trusted, and no update
        // check succeeds until the user installs it.
        if (log_) log_->log(LogLevel::error, "Update manifests cannot be verified: " + crypto.error(), false);
        return false;
    }
    return publicKey_.verify(signature, bytesOf(payload), **crypto);
}

UpdateFeedClient::FetchResult UpdateFeedClient::verifiedResponse(const Bytes& body, const URLResponse& response) const {
    if (!response.isHTTP || response.statusCode != 200 || body.size() > maximumManifestBytes) {
        return std::unexpected(UpdateError(UpdateError::Code::invalidResponse));
    }
    // UpdateError derives from std::exception, so its handler must come first or its code would be
    // lost and replaced by network.
    try {
        return verify(body);
    } catch (const UpdateError& error) {
        return std::unexpected(error);
    } catch (const std::exception&) {
        return std::unexpected(UpdateError(UpdateError::Code::network));
    }
}

// The order of the checks is the rule to keep: nothing inside the payload is parsed before its
// signature has passed. Failures up to that point carry invalidSignature, later ones
// invalidPayload.
VerifiedUpdateFeed UpdateFeedClient::verify(const Bytes& body) const {
    constexpr auto badSignature = UpdateError::Code::invalidSignature;
    constexpr auto invalid = UpdateError::Code::invalidPayload;
    // With exceptions switched off, malformed JSON gives a discarded value, which is not an object
    // and so fails the next test.
    const nlohmann::json envelope = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!envelope.is_object()) {
        updateFeedFail(badSignature);
    }
    const std::string algorithm = updateFeedText(envelope, "algorithm", badSignature);
    const std::string keyID = updateFeedText(envelope, "key_id", badSignature);
    const std::string payload = updateFeedText(envelope, "payload", badSignature);
    const std::string signatureText = updateFeedText(envelope, "signature", badSignature);
    // Both fields lie outside the signed text, so they are only compared with the expected values
    // and never used to choose an algorithm or key.
    if (algorithm != "Ed25519" || keyID != configuration_.keyID) {
        updateFeedFail(badSignature);
    }
    const auto signature = Base64URL::decode(signatureText);
    // Signed over the payload text as it stands, so a re-encoded payload
    // fails here even when it decodes to the same JSON.
    if (!signature || signature->size() != 64 || !isSignedByKey(*signature, payload)) {
        updateFeedFail(badSignature);
    }
    const auto decoded = Base64URL::decode(payload);
    if (!decoded) {
        updateFeedFail(invalid);
    }
    const nlohmann::json feed = nlohmann::json::parse(decoded->begin(), decoded->end(), nullptr, false);
    if (!feed.is_object()) {
        updateFeedFail(invalid);
    }
    const auto schema = feed.find("schema_version");
    if (schema == feed.end() || !schema->is_number_integer()) {
        updateFeedFail(invalid);
    }
    const std::int64_t schemaVersion = schema->get<std::int64_t>();
    if ((schemaVersion != 1 && schemaVersion != 2) || updateFeedText(feed, "product", invalid) != configuration_.productSlug ||
        updateFeedText(feed, "channel", invalid) != configuration_.channel) {
        updateFeedFail(invalid);
    }
    VerifiedUpdateFeed verified;
    verified.generatedAt = updateFeedDate(updateFeedText(feed, "generated_at", invalid));
    // With now at 1,000,000, a manifest dated 1,000,300 passes and one dated 1,000,301 fails.
    if (verified.generatedAt > now_() + kUpdateFeedAllowedClockSkew) {
        updateFeedFail(invalid);
    }
    const auto releases = feed.find("releases");
    // An empty list is refused, so a feed returned from here has at least one release.
    if (releases == feed.end() || !releases->is_array() || releases->empty()) {
        updateFeedFail(invalid);
    }
    std::set<SemanticVersion> seen;
    // One bad release throws and rejects the whole feed; otherwise the manifest's order is kept,
    // not sorted by version.
    for (const auto& release : *releases) {
        verified.releases.push_back(updateFeedRelease(release, schemaVersion, verified.generatedAt, configuration_.trustedDownloadHost, seen));
    }
    return verified;
}

}  // namespace corvane
