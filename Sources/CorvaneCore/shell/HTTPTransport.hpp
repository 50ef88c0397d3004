#pragma once

// The HTTP client underneath a bounded download: one task per request, whose
// progress arrives as delegate callbacks (response, body chunks, redirect,
// completion), so that the caller can stop a transfer the moment it breaks a
// limit. Production uses libcurl; tests drive a fake transport by hand.

#include "CorvanePlatform/Bytes.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

using HTTPHeader = std::pair<std::string, std::string>;

struct HTTPRequest {
    std::string url;
    std::string method = "GET";
    std::vector<HTTPHeader> headers;
    bool operator==(const HTTPRequest&) const = default;
};

struct HTTPSessionConfiguration {
    // Longest wait for the next bytes, and for the whole transfer.
    double requestTimeout = 60;
    double resourceTimeout = 7 * 24 * 3600;
    bool usesURLCache = true;
    bool operator==(const HTTPSessionConfiguration&) const = default;
};

struct URLResponse {
    std::string url;
    // False for a response of another protocol; such a response carries no status.
    bool isHTTP = true;
    int statusCode = 0;
    std::vector<HTTPHeader> headers;
    // -1 when the response does not announce its length.
    std::int64_t expectedContentLength = -1;
    bool operator==(const URLResponse&) const = default;
};

struct URLError {
    enum class Code { timedOut, cancelled, transport };
    Code code = Code::transport;
    std::string description;
    bool operator==(const URLError&) const = default;

    static URLError timedOut() { return {Code::timedOut, "The request timed out."}; }
    static URLError cancelled() { return {Code::cancelled, "The request was cancelled."}; }
};

enum class ResponseDisposition { allow, cancel };

// Callbacks arrive one at a time, on the transport's own thread.
class HTTPTransportDelegate {
public:
    virtual ~HTTPTransportDelegate() = default;
    virtual ResponseDisposition didReceiveResponse(const URLResponse& response) = 0;
    virtual void didReceiveData(const Bytes& chunk) = 0;
    // The request to follow the redirect with, or nothing to stop at the
    // redirect response, which then completes the task with its own body.
    virtual std::optional<HTTPRequest> willPerformRedirection(const URLResponse& redirect, const HTTPRequest& newRequest) = 0;
    // Last callback of a task: nothing for success, or what ended it.
    virtual void didComplete(const std::optional<URLError>& error) = 0;
};

class HTTPTransportTask {
public:
    virtual ~HTTPTransportTask() = default;
    virtual void resume() = 0;
    // Stops the transfer; the delegate then completes with `cancelled` unless
    // it has completed already. Callable from any thread, more than once.
    virtual void cancel() = 0;
};

class HTTPTransport {
public:
    virtual ~HTTPTransport() = default;
    // The task keeps the delegate until it has completed.
    virtual std::shared_ptr<HTTPTransportTask> makeTask(const HTTPRequest& request, const HTTPSessionConfiguration& configuration,
                                                        std::shared_ptr<HTTPTransportDelegate> delegate) = 0;
};

}  // namespace corvane
