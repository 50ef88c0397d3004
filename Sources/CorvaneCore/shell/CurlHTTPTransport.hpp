#pragma once

// The production HTTP transport over libcurl. Each task runs its transfer as
// one block on the transport's queue and reports to its delegate from there.
// Only http and https URLs are fetched, and curl itself never follows a
// redirect: the delegate decides.

#include "CorvaneCore/shell/HTTPTransport.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class CurlHTTPTransport final : public HTTPTransport {
public:
    // Where an HTTPS peer's certificate chain must lead, and where to
    // connect instead of what a host name resolves to. Peer and host
    // verification stay on whatever is set here.
    struct Trust {
        // A PEM file of certificate authorities; absent: the system's.
        std::optional<std::string> certificateAuthorityFile;
        // "host:port:connect-host:connect-port" entries; the certificate is
        // still checked against the requested host.
        std::vector<std::string> connectTo;
    };

    // Transfers block their queue while they run: give the transport a queue
    // of its own.
    explicit CurlHTTPTransport(std::shared_ptr<DispatchQueue> queue, Trust trust = {});
    ~CurlHTTPTransport() override;
    CurlHTTPTransport(const CurlHTTPTransport&) = delete;
    CurlHTTPTransport& operator=(const CurlHTTPTransport&) = delete;

    std::shared_ptr<HTTPTransportTask> makeTask(const HTTPRequest& request, const HTTPSessionConfiguration& configuration,
                                                std::shared_ptr<HTTPTransportDelegate> delegate) override;

private:
    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<const Trust> trust_;
};

}  // namespace corvane
