/*
 * Runs the curl transport over real loopback sockets, under BoundedHTTPResponse as its caller. The
 * test thread starts a request, then acts as the server by accepting the connection and writing a
 * canned response, and finally waits on a semaphore for the outcome. The request therefore has to
 * make progress on other threads while the test thread serves it. The server keeps the request
 * texts, so a test can also check what was sent.
 */
#include "CorvaneCore/shell/BoundedHTTPResponse.hpp"
#include "CorvaneCore/shell/CurlHTTPTransport.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "Support/TestDeadlines.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace corvane {
namespace {

// Bounds the waits on sockets and on the semaphore, so a request that never arrives fails the test
// instead of hanging it.
const int kWaitMilliseconds = testing::testDeadlineMilliseconds(10'000);

// A one-shot HTTP server on the loopback interface: it answers each
// connection it is asked to serve with a fixed response.
class LoopbackServer {
public:
    // The port in the zeroed address is 0, which lets the system choose a free one, so parallel
    // test runs do not collide.
    LoopbackServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0) {
            throw std::runtime_error("loopback server could not listen");
        }
        // Asks which port the system chose; url() needs it to address this server.
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackServer() { ::close(listener_); }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Waits for one connection, reads its request head and answers.
    bool serve(const std::string& response) {
        // Without a connection in time this returns false, where a bare accept would block for
        // good.
        if (!hasPendingConnection(kWaitMilliseconds)) return false;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return false;
        std::string request;
        char buffer[1024];
        // The head may arrive in several pieces, so the blank line that ends it is looked for in
        // the whole text gathered so far. A timeout or a closed connection ends the reading early,
        // and what did arrive is still recorded.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, kWaitMilliseconds) <= 0) break;
            const ssize_t count = ::read(connection, buffer, sizeof buffer);
            if (count <= 0) break;
            request.append(buffer, static_cast<std::size_t>(count));
        }
        requests.push_back(request);
        // Counts a short write as a failure, since the client would otherwise be judged on a
        // truncated response.
        const bool written = ::write(connection, response.data(), response.size()) == static_cast<ssize_t>(response.size());
        ::shutdown(connection, SHUT_WR);
        ::close(connection);
        return written;
    }

    // A listening socket polls as readable when a connection waits to be accepted. A wait of 0
    // just looks, without blocking.
    bool hasPendingConnection(int waitMilliseconds) const {
        pollfd readable{listener_, POLLIN, 0};
        return ::poll(&readable, 1, waitMilliseconds) > 0;
    }

    std::vector<std::string> requests;

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
};

class CurlHTTPTransportTest : public ::testing::Test {
protected:
    // Declared first because the transport's queue comes from it, and so destroyed last, after the
    // server and the transport.
    ProductionRuntime runtime;
    std::shared_ptr<CurlHTTPTransport> transport =
        std::make_shared<CurlHTTPTransport>(runtime.makeSerialQueue("corvane.test.http", QualityOfService::utility));
    LoopbackServer server;

    BoundedHTTPResponse::Outcome fetch(std::size_t limit, const std::string& response) {
        auto request = BoundedHTTPResponse::make(limit, transport, runtime.makeSerialQueue("corvane.test.http-deadline"));
        auto done = runtime.makeSemaphore();
        std::optional<BoundedHTTPResponse::Outcome> outcome;
        HTTPRequest get;
        get.url = server.url("/corvane/stable/manifest.json");
        // Has to return before the response exists, because the same thread serves it a few lines
        // below.
        request->data(get, HTTPSessionConfiguration{}, 20, [&](BoundedHTTPResponse::Outcome result) {
            // Stored before the signal, so the waiting thread reads a finished outcome.
            outcome = std::move(result);
            done->signal();
        });
        EXPECT_TRUE(server.serve(response));
        EXPECT_TRUE(done->wait(kWaitMilliseconds / 1000.0));
        // If no outcome arrived, the cancellation returned here matches neither a body nor
        // tooLarge, so the caller's checks fail too.
        return outcome.value_or(std::unexpected(BoundedHTTPResponse::Failure{BoundedHTTPResponse::Cancellation{}}));
    }
};

TEST_F(CurlHTTPTransportTest, DeliversABodyWithinTheLimitAndRefusesOneByteMore) {
    struct Case {
        const char* name;
        std::string response;
        std::size_t limit;
        bool fits;
    };
    // Both responses carry the 5 bytes of hello. This one announces them, so a limit of 4 can
    // refuse it from the header; the chunked one has no length, and its bytes have to be counted
    // as they come.
    const std::string announced = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
    const std::string streamed = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
    const Case cases[] = {
        {"announced, at the limit", announced, 5, true},
        {"announced, one byte over", announced, 4, false},
        {"streamed, at the limit", streamed, 5, true},
        {"streamed, one byte over", streamed, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = fetch(c.limit, c.response);
        if (c.fits) {
            ASSERT_TRUE(outcome.has_value());
            EXPECT_EQ(outcome->body, bytesOf("hello"));
            EXPECT_EQ(outcome->response.statusCode, 200);
            EXPECT_TRUE(outcome->response.isHTTP);
        } else {
            ASSERT_FALSE(outcome.has_value());
            EXPECT_EQ(outcome.error(), BoundedHTTPResponse::Failure{BoundedHTTPResponse::ResponseError::tooLarge});
        }
    }
    EXPECT_TRUE(server.requests.at(0).starts_with("GET /corvane/stable/manifest.json HTTP/1.1\r\n"));
}

TEST_F(CurlHTTPTransportTest, StopsAtARedirectAndReturnsIt) {
    // Points back at this same server, so a redirect that was followed would show up here as
    // another connection.
    const std::string redirect = "HTTP/1.1 302 Found\r\nLocation: " + server.url("/elsewhere") +
                                 "\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmoved";

    const auto outcome = fetch(1024, redirect);

    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->response.statusCode, 302);
    EXPECT_EQ(outcome->body, bytesOf("moved"));
    // Looked at once the outcome is in: no second connection is waiting, and the one request
    // served is the original.
    EXPECT_FALSE(server.hasPendingConnection(0));
    EXPECT_EQ(server.requests.size(), 1u);
}

}  // namespace
}  // namespace corvane
