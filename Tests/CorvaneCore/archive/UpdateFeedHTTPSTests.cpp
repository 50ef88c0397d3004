// The update feed client over the real HTTPS client against a loopback TLS
// server whose certificate a test authority signed: the transport trusts
// that authority and connects the configured host's port 443 to the
// server, so host-name checking is the one the program does.

#include "CorvaneCore/archive/UpdateFeedClient.hpp"
#include "CorvaneCore/shell/CurlHTTPTransport.hpp"
#include "CorvaneCore/shell/InternetDateTime.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/archive/UpdateManifestSigner.hpp"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

namespace corvane {
namespace {

// Bounds both waits in a fetch: the server's poll for a connection and the test thread's wait for
// the callback, which divides it by 1000 to get seconds.
const int kHTTPSWaitMilliseconds = testing::testDeadlineMilliseconds(10'000);

using TestKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using TestCertificate = std::unique_ptr<X509, decltype(&X509_free)>;

// Each call makes a new P-256 key, so the authority and the server hold different keys. The smart
// pointer carries the OpenSSL free function as its deleter.
TestKey httpsTestKey() { return TestKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free); }

// Builds one extension from OpenSSL's configuration text, such as "critical,CA:TRUE", and appends
// it (position -1). X509_add_ext stores a copy, so the local extension is freed here. It must run
// before the certificate is signed.
void httpsTestExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `name` signed by the issuer (self-signed without one).
TestCertificate httpsTestCertificate(EVP_PKEY* key, const std::string& name, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    TestCertificate certificate(X509_new(), &X509_free);
    // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    // Validity runs from an hour before to an hour after the current system time, because
    // X509_gmtime_adj counts from now. It is unrelated to the fixed date that fetchFrom gives the
    // client.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), key);
    // This points into the certificate itself, so the entry added below changes the certificate
    // directly and the name must not be freed.
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
    // Without an issuer the certificate signs itself. Its subject must already be filled in here,
    // since the next line copies it as the issuer name.
    X509* signer = issuer != nullptr ? issuer : certificate.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
    if (issuer == nullptr) {
        // These two extensions mark the certificate as an authority that may sign others; chain
        // checking needs that before it accepts the server certificate beneath it.
        httpsTestExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        httpsTestExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // The DNS entry is what a client compares with the host it asked for, so `name` decides
        // whether the host check passes.
        httpsTestExtension(certificate.get(), signer, NID_subject_alt_name, ("DNS:" + name).c_str());
        httpsTestExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    // Signing comes last because the signature covers all the fields above; a later change would
    // invalidate it. With no issuer key, the certificate's own key signs.
    X509_sign(certificate.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256());
    return certificate;
}

// A loopback server that serves one TLS connection at a time with the
// certificate it was given.
class LoopbackTLSServer {
public:
    // The context takes its own references to the certificate and key, so the caller keeps
    // ownership of both.
    LoopbackTLSServer(X509* certificate, EVP_PKEY* key) : context_(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free) {
        SSL_CTX_use_certificate(context_.get(), certificate);
        SSL_CTX_use_PrivateKey(context_.get(), key);
        // No tickets after the handshake: a client that refused the
        // certificate has already hung up.
        SSL_CTX_set_num_tickets(context_.get(), 0);
        // A handshake message to a client that hung up must fail the write,
        // not end the test program.
        std::signal(SIGPIPE, SIG_IGN);
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zero initialisation leaves the port at 0, so the kernel picks a free one and test runs
        // do not compete for a fixed port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Listening starts in the constructor, so a client can connect before serve() is called:
        // the connection waits in the backlog until it is accepted.
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0) {
            throw std::runtime_error("loopback TLS server could not listen");
        }
        // Reads back the port the kernel chose, for port() to report.
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackTLSServer() { ::close(listener_); }

    std::uint16_t port() const { return port_; }

    // Accepts one connection and answers its request with `response`;
    // false when no connection came or the handshake failed.
    bool serve(const std::string& response) {
        pollfd readable{listener_, POLLIN, 0};
        // Polling first keeps a client that never connects from blocking accept4 for good.
        if (::poll(&readable, 1, kHTTPSWaitMilliseconds) <= 0) return false;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return false;
        std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(context_.get()), &SSL_free);
        // The TLS object does not own a descriptor set this way, so the connection is closed
        // separately at the end.
        SSL_set_fd(tls.get(), connection);
        bool answered = false;
        // A failed handshake skips the whole block, so nothing is added to `requests`.
        if (SSL_accept(tls.get()) == 1) {
            std::string request;
            char buffer[1024];
            // A request may arrive in pieces: 1500 bytes of headers need at least two reads of up
            // to 1024. The blank line ends it, as a GET has no body.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const int count = SSL_read(tls.get(), buffer, sizeof buffer);
                if (count <= 0) break;
                request.append(buffer, static_cast<std::size_t>(count));
            }
            // Recorded even when the client hung up early, so an entry can be partial or empty.
            requests.push_back(request);
            // A client that gave up has closed its end; writing to it would
            // raise SIGPIPE.
            if (request.find("\r\n\r\n") != std::string::npos) {
                // Counts as answered only if the whole response was written.
                answered = SSL_write(tls.get(), response.data(), static_cast<int>(response.size())) == static_cast<int>(response.size());
                SSL_shutdown(tls.get());
            }
        }
        ::close(connection);
        return answered;
    }

    std::vector<std::string> requests;

private:
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
};

// Holds one authority and one server key per test; fetchFrom issues the server certificate, runs a
// single exchange and leaves the received requests in `requests`.
class UpdateFeedHTTPSTest : public ::testing::Test {
protected:
    ProductionRuntime runtime;
    testing::ScratchFolder folder;
    testing::UpdateManifestSigner signer;
    TestKey authorityKey = httpsTestKey();
    // Uses authorityKey, so it must stay declared after it: members are initialised in declaration
    // order.
    TestCertificate authority = httpsTestCertificate(authorityKey.get(), "Corvane Test Authority", nullptr, nullptr, 1);
    TestKey serverKey = httpsTestKey();

    // Writes only the authority's certificate, not its key, because the transport takes its trust
    // as a file path.
    std::string authorityFile() {
        const auto path = folder.path() / "authority.pem";
        FILE* file = std::fopen(path.c_str(), "w");
        PEM_write_X509(file, authority.get());
        std::fclose(file);
        return path.string();
    }

    // Fetches the manifest from a server presenting a certificate for `certificateName`.
    UpdateFeedClient::FetchResult fetchFrom(const std::string& certificateName, const std::string& response) {
        const auto certificate = httpsTestCertificate(serverKey.get(), certificateName, authority.get(), authorityKey.get(), 2);
        LoopbackTLSServer server(certificate.get(), serverKey.get());
        CurlHTTPTransport::Trust trust{authorityFile(), {"downloads.example.com:443:127.0.0.1:" + std::to_string(server.port())}};
        auto transport = std::make_shared<CurlHTTPTransport>(runtime.makeSerialQueue("corvane.test.update-https", QualityOfService::utility), trust);
        const double now = *parseInternetDateTime("2026-02-01T00:00:00Z");
        UpdateFeedClient client(signer.configuration(), transport, runtime.makeSerialQueue("corvane.test.update-https-deadline"), [now] { return now; });
        auto done = runtime.makeSemaphore();
        std::optional<UpdateFeedClient::FetchResult> result;
        // The fetch runs on other queues while this thread plays the server below. The result is
        // stored before the signal, so it can be read once the wait succeeds.
        client.fetch([&](UpdateFeedClient::FetchResult fetched) {
            result = std::move(fetched);
            done->signal();
        });
        // The return value is ignored because a refused handshake is the expected course in one
        // test; the client's result decides.
        server.serve(response);
        EXPECT_TRUE(done->wait(kHTTPSWaitMilliseconds / 1000.0));
        requests = server.requests;
        // If the callback never came, this yields invalidConfiguration rather than network, so a
        // timeout cannot pass for a refused certificate.
        return result.value_or(std::unexpected(UpdateError(UpdateError::Code::invalidConfiguration)));
    }

    // Content-Length is taken from the signed body's byte count, and "Connection: close" matches a
    // server that closes after one response.
    std::string okResponse() const {
        const std::string body = textOf(signer.body(testing::updatePayload({testing::updateRelease("1.3.0")})));
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    std::vector<std::string> requests;
};

TEST_F(UpdateFeedHTTPSTest, ASignedManifestFromTheTrustedHostVerifies) {
    const auto result = fetchFrom("downloads.example.com", okResponse());
    ASSERT_TRUE(result.has_value()) << result.error().what();
    EXPECT_EQ(result->releases.at(0).versionString, "1.3.0");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET /corvane/stable/manifest.json HTTP/1.1\r\n"));
    EXPECT_NE(requests[0].find("Accept: application/json\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("Cache-Control: no-cache\r\n"), std::string::npos);
}

// The authority, route and response are the same as in the passing test; only the certificate's
// name differs, so the name is what causes the refusal.
TEST_F(UpdateFeedHTTPSTest, ACertificateForAnotherNameIsANetworkError) {
    const auto result = fetchFrom("other.example.com", okResponse());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code(), UpdateError::Code::network);
    // The client gave up in the handshake: no request reached the server.
    EXPECT_TRUE(requests.empty() || requests[0].empty()) << requests[0];
}

}  // namespace
}  // namespace corvane
