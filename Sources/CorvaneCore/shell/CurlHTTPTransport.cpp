/*
 * Runs HTTP requests through a curl library loaded at run time and reports to a delegate. The
 * transport makes tasks; a resumed task runs on the shared queue and performs one blocking curl
 * transfer per request, starting another for each redirect the delegate accepts. Curl's callbacks
 * collect headers, pass on the response before any body bytes, and stop the transfer on a cancel
 * or refusal. The delegate hears of completion once, after the last transfer.
 */
#include "CorvaneCore/shell/CurlHTTPTransport.hpp"

#include "CorvaneCore/shell/CurlLibrary.hpp"

#include <atomic>
#include <cstring>
#include <string>

namespace corvane {

namespace {

// What one curl transfer learnt, and whether it must stop.
struct Transfer {
    // The four pointers are borrowed: the task owns the delegate reference and the cancel flag and
    // outlives the transfer, which lives on the stack of perform().
    const CurlLibrary* library = nullptr;
    CURL* curl = nullptr;
    HTTPTransportDelegate* delegate = nullptr;
    const std::atomic<bool>* cancelled = nullptr;
    HTTPRequest request;
    std::vector<HTTPHeader> headers;
    bool responseDelivered = false;
    // Keeps a refusal apart from a network failure, since curl reports both as a failed callback.
    bool refusedByDelegate = false;
    std::optional<HTTPRequest> redirectTo;
};

// Strips blanks and line ends from both sides, so " text/html\r\n" gives "text/html". Text made
// only of such characters is emptied by the first loop, and the result is an empty string.
std::string trimmedHeaderValue(std::string text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && isSpace(text[start])) ++start;
    return text.substr(start);
}

URLResponse responseOf(Transfer& transfer) {
    URLResponse response;
    long status = 0;
    transfer.library->easyGetinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    // Starts at -1, curl's own value for an unknown length, so a failed query reads the same as a
    // missing length.
    curl_off_t length = -1;
    transfer.library->easyGetinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    char* url = nullptr;
    transfer.library->easyGetinfo(transfer.curl, CURLINFO_EFFECTIVE_URL, &url);
    response.url = url != nullptr ? url : transfer.request.url;
    response.statusCode = static_cast<int>(status);
    response.headers = transfer.headers;
    response.expectedContentLength = length;
    return response;
}

// Called once the headers of a final (non-1xx) response are complete.
bool deliverResponse(Transfer& transfer) {
    const URLResponse response = responseOf(transfer);
    char* location = nullptr;
    transfer.library->easyGetinfo(transfer.curl, CURLINFO_REDIRECT_URL, &location);
    // Since curl follows nothing itself, it offers the target here as an absolute URL. A 3xx
    // status without one, such as 304, goes to the delegate as an ordinary response.
    if (response.statusCode >= 300 && response.statusCode < 400 && location != nullptr) {
        // The proposed request keeps the method and headers of the current one; only the URL
        // changes. The delegate may alter it or return nothing, in which case the 3xx response
        // itself is delivered.
        HTTPRequest next = transfer.request;
        next.url = location;
        transfer.redirectTo = transfer.delegate->willPerformRedirection(response, next);
        if (transfer.redirectTo) return false;
    }
    // Set before the delegate is asked, so a refused response also counts as delivered and is not
    // offered again after the transfer.
    transfer.responseDelivered = true;
    if (transfer.delegate->didReceiveResponse(response) == ResponseDisposition::cancel) {
        transfer.refusedByDelegate = true;
        return false;
    }
    return true;
}

// Curl calls this once per header line. Any return value other than the given length aborts the
// transfer, so 0 means stop.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t length = size * count;
    if (transfer.cancelled->load()) return 0;
    const std::string line(data, length);
    if (line.starts_with("HTTP/")) {
        // A status line opens a new header block. Clearing here keeps the headers of an interim
        // response, such as 100 before 200, out of the final one.
        transfer.headers.clear();
        return length;
    }
    // The blank line "\r\n" trims to nothing and marks the end of a block. After a 1xx block the
    // real response is still to come, so nothing is delivered yet.
    if (trimmedHeaderValue(line).empty()) {
        long status = 0;
        transfer.library->easyGetinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 100 && status < 200) return length;
        return deliverResponse(transfer) ? length : 0;
    }
    if (const auto colon = line.find(':'); colon != std::string::npos) {
        transfer.headers.emplace_back(trimmedHeaderValue(line.substr(0, colon)), trimmedHeaderValue(line.substr(colon + 1)));
    }
    return length;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t length = size * count;
    if (transfer.cancelled->load()) return 0;
    // Guarantees the delegate a response before its first data, even if no header block ended in a
    // delivery.
    if (!transfer.responseDelivered && !deliverResponse(transfer)) return 0;
    transfer.delegate->didReceiveData(Bytes(data, data + length));
    return length;
}

int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Lets a cancel stop a transfer that is waiting for bytes.
    return static_cast<Transfer*>(context)->cancelled->load() ? 1 : 0;
}

// Curl copies string options but not the two lists, the error buffer or the transfer, so those
// must stay valid until easyPerform returns.
void configure(const CurlLibrary& library, CURL* curl, Transfer& transfer, const HTTPSessionConfiguration& configuration, curl_slist* headers, char* errorBuffer,
               const CurlHTTPTransport::Trust& trust, curl_slist* connectTo) {
    // Said outright rather than left to the library's defaults: an update
    // manifest from an unverified peer is worthless.
    library.easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes curl check that the certificate names the host being contacted.
    library.easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (trust.certificateAuthorityFile) library.easySetopt(curl, CURLOPT_CAINFO, trust.certificateAuthorityFile->c_str());
    if (connectTo != nullptr) library.easySetopt(curl, CURLOPT_CONNECT_TO, connectTo);
    library.easySetopt(curl, CURLOPT_URL, transfer.request.url.c_str());
    library.easySetopt(curl, CURLOPT_CUSTOMREQUEST, transfer.request.method.c_str());
    library.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    library.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are left to deliverResponse and run(), so that the delegate decides on each one.
    library.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Transfers run on queue threads, where curl's signal-based time-outs would affect the whole
    // process.
    library.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    library.easySetopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Curl wants milliseconds: 30 seconds becomes 30000. The limit covers one transfer, so a
    // followed redirect starts with the full time again.
    library.easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(configuration.resourceTimeout * 1000));
    // Idle time-out: fewer than one byte a second for that long ends the transfer.
    library.easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    library.easySetopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(configuration.requestTimeout));
    library.easySetopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    library.easySetopt(curl, CURLOPT_HEADERDATA, &transfer);
    library.easySetopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    library.easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Curl calls the progress function only when this is 0; without it, a cancel would go
    // unnoticed while no data arrives.
    library.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    library.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    library.easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
}

class CurlTask final : public HTTPTransportTask, public std::enable_shared_from_this<CurlTask> {
public:
    CurlTask(std::shared_ptr<DispatchQueue> queue, HTTPRequest request, HTTPSessionConfiguration configuration,
             std::shared_ptr<HTTPTransportDelegate> delegate, std::shared_ptr<const CurlHTTPTransport::Trust> trust)
        : queue_(std::move(queue)),
          request_(std::move(request)),
          configuration_(configuration),
          delegate_(std::move(delegate)),
          trust_(std::move(trust)) {}

    void resume() override {
        // The exchange lets only the first resume() queue the work, even if two threads call it
        // together.
        if (started_.exchange(true)) return;
        // The closure owns a reference, so the task survives until run() returns even if the
        // caller drops it. This needs the task to be held by a shared pointer, as makeTask() does.
        queue_->async([self = shared_from_this()] { self->run(); });
    }

    // Only raises a flag, which may happen on any thread; the callbacks and perform() act on it.
    // Completion still comes from run(), so a task cancelled before resume() reports it only once
    // resumed.
    void cancel() override { cancelled_.store(true); }

private:
    void run() {
        std::optional<HTTPRequest> next = request_;
        std::optional<URLError> error;
        while (next && !error) {
            error = perform(*next, next);
        }
        delegate_->didComplete(error);
        // Lets go of the delegate once it has its final call, which also breaks the cycle if the
        // delegate holds this task.
        delegate_.reset();
    }

    // One request; sets `next` to the request of a redirect the delegate
    // chose to follow, or to nothing.
    std::optional<URLError> perform(HTTPRequest request, std::optional<HTTPRequest>& next) {
        // The request is taken by value because this reset destroys the object the caller passed
        // it from.
        next.reset();
        if (cancelled_.load()) return URLError::cancelled();
        const CurlLibrary* library = loadedCurlLibrary();
        CURL* curl = library != nullptr ? library->easyInit() : nullptr;
        if (curl == nullptr) return URLError{URLError::Code::transport, "The HTTP client could not be started."};
        Transfer transfer;
        transfer.library = library;
        transfer.curl = curl;
        transfer.delegate = delegate_.get();
        transfer.cancelled = &cancelled_;
        transfer.request = std::move(request);
        curl_slist* headers = nullptr;
        for (const auto& [name, value] : transfer.request.headers) headers = library->slistAppend(headers, (name + ": " + value).c_str());
        char errorBuffer[CURL_ERROR_SIZE] = {};
        curl_slist* connectTo = nullptr;
        for (const auto& entry : trust_->connectTo) connectTo = library->slistAppend(connectTo, entry.c_str());
        configure(*library, curl, transfer, configuration_, headers, errorBuffer, *trust_, connectTo);

        const CURLcode code = library->easyPerform(curl);
        // Covers a transfer that succeeds without a callback having delivered a response. It may
        // still set a redirect or a refusal, so it must run before those are checked, and before
        // the cleanup because it queries the handle.
        if (code == CURLE_OK && !transfer.responseDelivered && !transfer.redirectTo) deliverResponse(transfer);
        library->slistFreeAll(headers);
        library->slistFreeAll(connectTo);
        library->easyCleanup(curl);

        // Checked before the result code, since stopping for a redirect makes curl report an
        // error. A cancel raised meanwhile is caught at the start of the next perform().
        if (transfer.redirectTo) {
            next = std::move(transfer.redirectTo);
            return std::nullopt;
        }
        // Comes before the success check, so a cancel that arrives after the last byte still ends
        // as cancelled.
        if (cancelled_.load() || transfer.refusedByDelegate) return URLError::cancelled();
        if (code == CURLE_OK) return std::nullopt;
        if (code == CURLE_OPERATION_TIMEDOUT) return URLError::timedOut();
        // The buffer holds curl's detailed message when there is one; otherwise the general text
        // for the code is used.
        const std::string detail = errorBuffer[0] != '\0' ? errorBuffer : library->easyStrerror(code);
        return URLError{URLError::Code::transport, detail};
    }

    std::shared_ptr<DispatchQueue> queue_;
    HTTPRequest request_;
    HTTPSessionConfiguration configuration_;
    std::shared_ptr<HTTPTransportDelegate> delegate_;
    std::shared_ptr<const CurlHTTPTransport::Trust> trust_;
    std::atomic<bool> started_{false};
    std::atomic<bool> cancelled_{false};
};

}  // namespace

// The trust settings become one immutable shared object, so tasks can read it from the queue
// without a lock and keep it after the transport is gone.
CurlHTTPTransport::CurlHTTPTransport(std::shared_ptr<DispatchQueue> queue, Trust trust)
    : queue_(std::move(queue)), trust_(std::make_shared<const Trust>(std::move(trust))) {}

CurlHTTPTransport::~CurlHTTPTransport() = default;

// The task is returned idle; nothing is sent until resume().
std::shared_ptr<HTTPTransportTask> CurlHTTPTransport::makeTask(const HTTPRequest& request, const HTTPSessionConfiguration& configuration,
                                                               std::shared_ptr<HTTPTransportDelegate> delegate) {
    return std::make_shared<CurlTask>(queue_, request, configuration, std::move(delegate), trust_);
}

}  // namespace corvane
