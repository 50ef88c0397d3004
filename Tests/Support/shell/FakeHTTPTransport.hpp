#pragma once

// A transport the test drives by hand: it records each task and lets the
// test play the server's part through the task's delegate.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "CorvaneCore/shell/HTTPTransport.hpp"

namespace corvane::testing {

class FakeHTTPTransport final : public HTTPTransport {
public:
    struct Task final : HTTPTransportTask {
        HTTPRequest request;
        HTTPSessionConfiguration configuration;
        std::shared_ptr<HTTPTransportDelegate> delegate;
        bool resumed = false;
        int cancelCount = 0;
        void resume() override { resumed = true; }
        void cancel() override { ++cancelCount; }
        // Like a real task, it keeps its delegate (the response, which keeps
        // the task) only until it has completed.
        void complete(std::optional<URLError> error) {
            auto completing = std::move(delegate);
            completing->didComplete(error);
        }
        // A whole response: status, body and completion.
        void respond(int status, const Bytes& body) {
            URLResponse response{request.url, true, status, {}, static_cast<std::int64_t>(body.size())};
            if (delegate->didReceiveResponse(response) == ResponseDisposition::allow && !body.empty()) {
                delegate->didReceiveData(body);
            }
            if (delegate) complete(std::nullopt);
        }
    };

    std::shared_ptr<HTTPTransportTask> makeTask(const HTTPRequest& request, const HTTPSessionConfiguration& configuration,
                                                std::shared_ptr<HTTPTransportDelegate> delegate) override {
        auto task = std::make_shared<Task>();
        task->request = request;
        task->configuration = configuration;
        task->delegate = std::move(delegate);
        tasks.push_back(task);
        return task;
    }

    std::vector<std::shared_ptr<Task>> tasks;
};

}  // namespace corvane::testing
