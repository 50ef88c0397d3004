#include "CorvaneCore/shell/BoundedHTTPResponse.hpp"

namespace corvane {

std::shared_ptr<BoundedHTTPResponse> BoundedHTTPResponse::make(std::size_t maximumBytes, std::shared_ptr<HTTPTransport> transport,
                                                               std::shared_ptr<DispatchQueue> deadlineQueue) {
    return std::shared_ptr<BoundedHTTPResponse>(new BoundedHTTPResponse(maximumBytes, std::move(transport), std::move(deadlineQueue)));
}

BoundedHTTPResponse::BoundedHTTPResponse(std::size_t maximumBytes, std::shared_ptr<HTTPTransport> transport,
                                         std::shared_ptr<DispatchQueue> deadlineQueue)
    : maximumBytes_(maximumBytes), transport_(std::move(transport)), deadlineQueue_(std::move(deadlineQueue)) {}

void BoundedHTTPResponse::data(const HTTPRequest& request, HTTPSessionConfiguration configuration, double deadline,
                               Completion completion) {
    configuration.resourceTimeout = deadline;
    configuration.usesURLCache = false;

    // A cancellation that came first has already decided the outcome.
    std::optional<Outcome> earlyResult;
    std::shared_ptr<HTTPTransportTask> task;
    state_.withLock([&](State& state) {
        if (state.result) {
            earlyResult = state.result;
            return;
        }
        state.completion = std::move(completion);
    });
    if (earlyResult) {
        completion(std::move(*earlyResult));
        return;
    }

    task = transport_->makeTask(request, configuration, shared_from_this());
    const std::weak_ptr<BoundedHTTPResponse> weakSelf = weak_from_this();
    auto deadlineHandle = deadlineQueue_->asyncAfter(deadline, [weakSelf] {
        if (auto self = weakSelf.lock()) self->finish(std::unexpected(Failure{URLError::timedOut()}));
    });
    const bool resolvedMeanwhile = state_.withLock([&](State& state) {
        if (state.result) return true;
        state.task = task;
        state.deadline = deadlineHandle;
        return false;
    });
    if (resolvedMeanwhile) {
        task->cancel();
        deadlineHandle->cancel();
        return;
    }
    task->resume();
}

void BoundedHTTPResponse::cancel() { finish(std::unexpected(Failure{Cancellation{}})); }

void BoundedHTTPResponse::finish(Outcome outcome) {
    Completion completion;
    std::shared_ptr<HTTPTransportTask> task;
    std::shared_ptr<WorkHandle> deadline;
    const bool first = state_.withLock([&](State& state) {
        if (state.result) return false;
        state.result = outcome;
        completion = std::move(state.completion);
        task = std::move(state.task);
        deadline = std::move(state.deadline);
        state.data.clear();
        return true;
    });
    if (!first) return;
    if (task) task->cancel();
    if (deadline) deadline->cancel();
    if (completion) completion(std::move(outcome));
}

ResponseDisposition BoundedHTTPResponse::didReceiveResponse(const URLResponse& response) {
    if (!response.isHTTP) {
        finish(std::unexpected(Failure{ResponseError::invalidResponse}));
        return ResponseDisposition::cancel;
    }
    if (response.expectedContentLength >= 0 && static_cast<std::uint64_t>(response.expectedContentLength) > maximumBytes_) {
        finish(std::unexpected(Failure{ResponseError::tooLarge}));
        return ResponseDisposition::cancel;
    }
    const bool accepted = state_.withLock([&](State& state) {
        if (state.result) return false;
        state.response = response;
        return true;
    });
    return accepted ? ResponseDisposition::allow : ResponseDisposition::cancel;
}

void BoundedHTTPResponse::didReceiveData(const Bytes& chunk) {
    const bool overLimit = state_.withLock([&](State& state) {
        if (state.result) return false;
        if (maximumBytes_ - state.data.size() < chunk.size()) return true;
        state.data.insert(state.data.end(), chunk.begin(), chunk.end());
        return false;
    });
    if (overLimit) finish(std::unexpected(Failure{ResponseError::tooLarge}));
}

std::optional<HTTPRequest> BoundedHTTPResponse::willPerformRedirection(const URLResponse&, const HTTPRequest&) {
    // A redirect could lead anywhere; the caller gets the redirect response
    // and decides for itself.
    return std::nullopt;
}

void BoundedHTTPResponse::didComplete(const std::optional<URLError>& error) {
    if (error) {
        finish(std::unexpected(Failure{*error}));
        return;
    }
    const auto outcome = state_.withLock([&](State& state) -> std::optional<Outcome> {
        if (state.result) return std::nullopt;
        if (!state.response) return Outcome(std::unexpected(Failure{ResponseError::invalidResponse}));
        return Outcome(Success{state.data, *state.response});
    });
    if (outcome) finish(*outcome);
}

}  // namespace corvane
