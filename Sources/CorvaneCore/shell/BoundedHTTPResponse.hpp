#pragma once

// One HTTP request whose body is collected under hard limits: a byte limit
// checked against the announced length and again while the body streams in,
// a deadline after which the request is abandoned, and no redirects. It
// resolves exactly once, whatever mix of completion, time-out, cancellation
// and limit violation happens; the first outcome wins.

#include "CorvaneCore/shell/HTTPTransport.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace corvane {

class BoundedHTTPResponse final : public HTTPTransportDelegate, public std::enable_shared_from_this<BoundedHTTPResponse> {
public:
    enum class ResponseError { tooLarge, invalidResponse };
    // The caller gave up on the request.
    struct Cancellation {
        bool operator==(const Cancellation&) const = default;
    };
    using Failure = std::variant<ResponseError, URLError, Cancellation>;
    struct Success {
        Bytes body;
        URLResponse response;
        bool operator==(const Success&) const = default;
    };
    using Outcome = std::expected<Success, Failure>;
    using Completion = std::function<void(Outcome)>;

    // One object serves one request. The deadline runs on `deadlineQueue`.
    static std::shared_ptr<BoundedHTTPResponse> make(std::size_t maximumBytes, std::shared_ptr<HTTPTransport> transport,
                                                     std::shared_ptr<DispatchQueue> deadlineQueue);

    // Starts the request; `completion` runs exactly once, on whichever
    // thread resolved the request, never under this object's lock.
    void data(const HTTPRequest& request, HTTPSessionConfiguration configuration, double deadline, Completion completion);

    // The caller's cancellation: resolves with Cancellation unless resolved
    // already. Before `data`, the request then resolves as soon as it starts.
    void cancel();

    std::size_t maximumBytes() const { return maximumBytes_; }

    ResponseDisposition didReceiveResponse(const URLResponse& response) override;
    void didReceiveData(const Bytes& chunk) override;
    std::optional<HTTPRequest> willPerformRedirection(const URLResponse& redirect, const HTTPRequest& newRequest) override;
    void didComplete(const std::optional<URLError>& error) override;

private:
    struct State {
        Completion completion;
        std::optional<Outcome> result;
        Bytes data;
        std::optional<URLResponse> response;
        std::shared_ptr<HTTPTransportTask> task;
        std::shared_ptr<WorkHandle> deadline;
    };

    BoundedHTTPResponse(std::size_t maximumBytes, std::shared_ptr<HTTPTransport> transport, std::shared_ptr<DispatchQueue> deadlineQueue);

    void finish(Outcome outcome);

    StateLocked<State> state_{State{}, "corvane.bounded-http-response"};
    std::size_t maximumBytes_;
    std::shared_ptr<HTTPTransport> transport_;
    std::shared_ptr<DispatchQueue> deadlineQueue_;
};

}  // namespace corvane
