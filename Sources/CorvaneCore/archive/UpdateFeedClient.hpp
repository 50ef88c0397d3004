#pragma once

// Fetches the signed release manifest over HTTPS and verifies it: the
// Ed25519 signature over the payload text with the compiled-in key, then the
// payload and every release in it. Nothing from the network reaches the
// rest of the program unverified; every failure is one UpdateError. Holds no
// state between fetches and caches nothing.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/archive/Ed25519PublicKey.hpp"
#include "CorvaneCore/archive/UpdateModels.hpp"
#include "CorvanePlatform/Bytes.hpp"
#include "CorvaneCore/shell/HTTPTransport.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

struct CryptoLibrary;

class UpdateFeedClient {
public:
    static constexpr std::size_t maximumManifestBytes = 1'048'576;
    static constexpr double requestTimeoutSeconds = 20;

    using FetchResult = std::expected<VerifiedUpdateFeed, UpdateError>;
    // The library that checks signatures, or why it could not be loaded.
    using CryptoLibrarySource = std::function<std::expected<const CryptoLibrary*, std::string>()>;

    // Throws UpdateError(invalidConfiguration) for a manifest address that
    // is not trusted HTTPS on the download host, or a key that is not 32
    // bytes of a curve point. `now` gives seconds since 1970. `log` hears
    // why no signature could be checked; `cryptoLibrary` is the library
    // loaded on the first check unless given.
    UpdateFeedClient(UpdateConfiguration configuration, std::shared_ptr<HTTPTransport> transport,
                     std::shared_ptr<DispatchQueue> deadlineQueue, std::function<double()> now,
                     std::optional<Logger> log = std::nullopt, CryptoLibrarySource cryptoLibrary = nullptr);

    // One uncached GET of the manifest, no redirects, at most 20 s and 1 MiB;
    // `completion` runs once, on the transport's thread.
    void fetch(std::function<void(FetchResult)> completion) const;

    // Throws UpdateError (invalidSignature or invalidPayload).
    VerifiedUpdateFeed verify(const Bytes& body) const;

    const UpdateConfiguration& configuration() const { return configuration_; }

private:
    FetchResult verifiedResponse(const Bytes& body, const URLResponse& response) const;
    bool isSignedByKey(const Bytes& signature, const std::string& payload) const;

    UpdateConfiguration configuration_;
    std::shared_ptr<HTTPTransport> transport_;
    std::shared_ptr<DispatchQueue> deadlineQueue_;
    std::function<double()> now_;
    std::optional<Logger> log_;
    CryptoLibrarySource cryptoLibrary_;
    Ed25519PublicKey publicKey_;
};

}  // namespace corvane
