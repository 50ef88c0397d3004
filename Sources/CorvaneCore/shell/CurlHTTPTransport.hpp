#pragma once

// The production HTTP transport over libcurl. Each task runs its transfer as
// one block on the transport's queue and reports to its delegate from there.
// Only http and https URLs are fetched, and curl itself never follows a
// redirect: the delegate decides.

#include "CorvaneCore/shell/HTTPTransport.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <memory>

namespace corvane {

class CurlHTTPTransport final : public HTTPTransport {
public:
    // Transfers block their queue while they run: give the transport a queue
    // of its own.
    explicit CurlHTTPTransport(std::shared_ptr<DispatchQueue> queue);
    ~CurlHTTPTransport() override;
    CurlHTTPTransport(const CurlHTTPTransport&) = delete;
    CurlHTTPTransport& operator=(const CurlHTTPTransport&) = delete;

    std::shared_ptr<HTTPTransportTask> makeTask(const HTTPRequest& request, const HTTPSessionConfiguration& configuration,
                                                std::shared_ptr<HTTPTransportDelegate> delegate) override;

private:
    std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace corvane
