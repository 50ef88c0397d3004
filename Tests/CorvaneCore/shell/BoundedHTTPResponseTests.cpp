/*
 * Plays the server's side of a bounded HTTP request by hand, with no network and no real waiting.
 * A test starts the request, then calls the delegate of the fake transport's task in the order a
 * transfer would: response, data, completion. What the request's callback reports is gathered in a
 * list, so a second resolution shows up as well as a missing one. Deadlines pass by running the
 * deterministic main loop for a stretch of simulated time.
 */
#include "CorvaneCore/shell/BoundedHTTPResponse.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/shell/FakeHTTPTransport.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using Outcome = BoundedHTTPResponse::Outcome;
using ResponseError = BoundedHTTPResponse::ResponseError;

using testing::FakeHTTPTransport;

HTTPRequest getRequest(std::string url) {
    HTTPRequest request;
    request.url = std::move(url);
    return request;
}

// The cases below pass -1 as the length of a body whose size was not announced.
URLResponse httpResponse(int status, std::int64_t announcedLength) {
    return URLResponse{"https://downloads.example/corvane/stable/manifest.json", true, status, {}, announcedLength};
}

class BoundedHTTPResponseTest : public ::testing::Test {
protected:
    // Small enough to spell out both sides of the boundary: 10 bytes fit, 11 do not.
    static constexpr std::size_t kLimit = 10;
    static constexpr double kDeadline = 20;

    // The order of these members matters: making the request uses both the transport and a queue
    // from the runtime, so those two must be initialised first.
    DeterministicRuntime runtime{deterministicTestOptions()};
    std::shared_ptr<FakeHTTPTransport> transport = std::make_shared<FakeHTTPTransport>();
    std::shared_ptr<BoundedHTTPResponse> request =
        BoundedHTTPResponse::make(kLimit, transport, runtime.makeSerialQueue("corvane.test.http-deadline", QualityOfService::utility));
    StateLocked<std::vector<Outcome>> outcomes;

    // The callback given in start() points into this fixture. Ending the transfers here, before
    // the members are destroyed, lets a last outcome still find its list.
    ~BoundedHTTPResponseTest() override { endRunningTransfers(); }

    // Transfers the test left running end, as a real one does once
    // cancelled.
    void endRunningTransfers() {
        for (const auto& task : transport->tasks) {
            if (task->delegate) task->complete(URLError::cancelled());
        }
    }
    // Ends the old transfers before clearing the list, because ending one may itself add an
    // outcome. The tasks are cleared too, so that task() finds the new request's task at index 0.
    void startOver() {
        endRunningTransfers();
        transport->tasks.clear();
        outcomes.withLock([](std::vector<Outcome>& list) { list.clear(); });
        request = BoundedHTTPResponse::make(kLimit, transport, runtime.makeSerialQueue("corvane.test.http-deadline"));
    }

    void start() {
        request->data(getRequest("https://downloads.example/corvane/stable/manifest.json"), HTTPSessionConfiguration{}, kDeadline,
                      [this](Outcome outcome) { outcomes.withLock([&](std::vector<Outcome>& list) { list.push_back(std::move(outcome)); }); });
    }
    // Needs a started request: at(0) throws while the transport has no task.
    FakeHTTPTransport::Task& task() { return *transport->tasks.at(0); }
    std::vector<Outcome> resolved() const { return outcomes.snapshot(); }
    // Uses EXPECT because ASSERT cannot return from a function with a result. With an empty list
    // the failure is already recorded, and the cancellation returned merely gives the caller
    // something to read.
    Outcome onlyOutcome() {
        const auto list = resolved();
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? Outcome(std::unexpected(BoundedHTTPResponse::Failure{BoundedHTTPResponse::Cancellation{}})) : list[0];
    }
};

TEST_F(BoundedHTTPResponseTest, StartsOneUncachedRequestBoundByTheDeadline) {
    start();
    ASSERT_EQ(transport->tasks.size(), 1u);
    EXPECT_TRUE(task().resumed);
    EXPECT_EQ(task().request.url, "https://downloads.example/corvane/stable/manifest.json");
    EXPECT_EQ(task().configuration.resourceTimeout, kDeadline);
    EXPECT_FALSE(task().configuration.usesURLCache);
}

TEST_F(BoundedHTTPResponseTest, HoldsTheBodyToTheLimitWhetherAnnouncedOrStreamed) {
    struct Case {
        const char* name;
        std::int64_t announced;
        std::vector<std::size_t> chunks;
        bool fits;
    };
    // The last two rows go over in the second chunk, 4 + 7 = 11 and 10 + 1 = 11, the latter
    // although the announced 10 was acceptable. The row announcing 11 needs no chunk to be
    // refused.
    const Case cases[] = {
        {"announced exactly the limit", 10, {4, 6}, true},
        {"unannounced, exactly the limit", -1, {4, 6}, true},
        {"announced one byte more", 11, {}, false},
        {"unannounced, one byte more", -1, {4, 7}, false},
        {"announced within the limit, one byte more streamed", 10, {10, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        start();

        const auto disposition = task().delegate->didReceiveResponse(httpResponse(200, c.announced));
        for (std::size_t size : c.chunks) task().delegate->didReceiveData(Bytes(size, 'x'));
        // Reports a clean end even after a refusal; the outcome must stay tooLarge and must not be
        // joined by a second one.
        task().complete(std::nullopt);

        const Outcome outcome = onlyOutcome();
        if (c.fits) {
            EXPECT_EQ(disposition, ResponseDisposition::allow);
            ASSERT_TRUE(outcome.has_value());
            EXPECT_EQ(outcome->body, Bytes(kLimit, 'x'));
            EXPECT_EQ(outcome->response.statusCode, 200);
        } else {
            ASSERT_FALSE(outcome.has_value());
            EXPECT_EQ(outcome.error(), BoundedHTTPResponse::Failure{ResponseError::tooLarge});
            EXPECT_GE(task().cancelCount, 1);
            // The cast keeps the comparison signed: an unannounced -1 turned into an unsigned
            // number would count as far over the limit.
            if (c.announced > static_cast<std::int64_t>(kLimit)) {
                EXPECT_EQ(disposition, ResponseDisposition::cancel);
            }
        }
    }
}

TEST_F(BoundedHTTPResponseTest, ARedirectIsReturnedWithItsBodyNotFollowed) {
    start();
    URLResponse redirect = httpResponse(302, 5);
    redirect.headers = {{"Location", "https://elsewhere.example/manifest.json"}};

    // Returning no request declines the redirect, after which the 302 arrives as an ordinary
    // response with its own body.
    EXPECT_EQ(task().delegate->willPerformRedirection(redirect, getRequest("https://elsewhere.example/manifest.json")), std::nullopt);
    task().delegate->didReceiveResponse(redirect);
    task().delegate->didReceiveData(bytesOf("moved"));
    task().complete(std::nullopt);

    const Outcome outcome = onlyOutcome();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->response, redirect);
    EXPECT_EQ(outcome->body, bytesOf("moved"));
    EXPECT_EQ(transport->tasks.size(), 1u);
}

TEST_F(BoundedHTTPResponseTest, ResponsesThatAreNotHTTPOrMissingAreInvalid) {
    start();
    URLResponse ftp = httpResponse(0, 3);
    ftp.isHTTP = false;
    EXPECT_EQ(task().delegate->didReceiveResponse(ftp), ResponseDisposition::cancel);
    // The refusal resolves the request at once, before the transport reports any completion.
    EXPECT_EQ(onlyOutcome().error(), BoundedHTTPResponse::Failure{ResponseError::invalidResponse});

    startOver();
    start();
    // Completion without an error and without a response before it.
    task().complete(std::nullopt);
    EXPECT_EQ(onlyOutcome().error(), BoundedHTTPResponse::Failure{ResponseError::invalidResponse});
}

TEST_F(BoundedHTTPResponseTest, ATransportErrorIsPassedOn) {
    start();
    const URLError refused{URLError::Code::transport, "Connection refused"};
    task().complete(refused);
    EXPECT_EQ(onlyOutcome().error(), BoundedHTTPResponse::Failure{refused});
}

TEST_F(BoundedHTTPResponseTest, CancellationBeforeTheFirstByteResolvesOnceDespiteALaterTimeout) {
    start();
    request->cancel();
    EXPECT_EQ(task().cancelCount, 1);

    // Runs 5 seconds past the deadline: a timer left over from the cancelled request would add a
    // timeout as a second outcome here.
    runtime.runMainLoopFor(kDeadline + 5);
    // Keeps the delegate alive across the completion, so data can still be delivered after it.
    const auto delegate = task().delegate;
    task().complete(URLError::cancelled());
    delegate->didReceiveData(bytesOf("late"));
    request->cancel();

    EXPECT_EQ(onlyOutcome().error(), BoundedHTTPResponse::Failure{BoundedHTTPResponse::Cancellation{}});
}

TEST_F(BoundedHTTPResponseTest, TheDeadlineAbandonsARequestThatDoesNotFinish) {
    start();
    task().delegate->didReceiveResponse(httpResponse(200, -1));
    task().delegate->didReceiveData(bytesOf("slow"));

    // Stops at 19.999 seconds, where nothing may have resolved; the next step reaches 20.001 and
    // crosses the deadline of 20.
    runtime.runMainLoopFor(kDeadline - 0.001);
    EXPECT_TRUE(resolved().empty());
    runtime.runMainLoopFor(0.002);

    EXPECT_EQ(onlyOutcome().error(), BoundedHTTPResponse::Failure{URLError::timedOut()});
    EXPECT_EQ(task().cancelCount, 1);
    // A success that comes after the timeout must not add an outcome.
    task().complete(std::nullopt);
    EXPECT_EQ(resolved().size(), 1u);
}

TEST_F(BoundedHTTPResponseTest, ACancellationBeforeTheStartResolvesAsSoonAsItStarts) {
    request->cancel();
    start();
    // The earlier cancellation is remembered, so starting creates no transport task.
    EXPECT_TRUE(transport->tasks.empty());
    EXPECT_EQ(onlyOutcome().error(), BoundedHTTPResponse::Failure{BoundedHTTPResponse::Cancellation{}});
}

}  // namespace
}  // namespace corvane
