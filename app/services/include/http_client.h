#pragma once
// cHttpClient: the HTTP requests of the outside services (statistics, the
// newsletter, the rewards query), made by libcurl on one worker thread of
// its own that runs every transfer at once, so an address that never
// answers holds up no other request.
//
//     sHttpRequest request;
//     request.url = "http://127.0.0.1:8080/app.log?event:START_SESSION;";
//     cHttpClient::Shared().Send(request, [](const sHttpResponse& r) {
//         // worker thread: hand the answer to the game thread
//         PostServiceReply([r] { ... r.IsSuccess() ... });
//     });
//
// Nothing leaves the machine while the setting "internet" is off
// (IsInternetConnection): Send then answers false and `done` is never
// called.  Otherwise `done` is called exactly once, on the worker thread:
// with the answer, with the connection's failure, or (connected false,
// error "abandoned") when Stop ends the request unfinished.
//
// A request keeps at most `answer_limit` bytes of its answer (headers and
// body together); an answer that passes it ends the request unfinished
// (connected false, a logged error): no service here sends more than a few
// kilobytes, and an endless answer must not fill the memory.
//
// Stop() abandons what is under way and joins the worker (the shell calls
// it before the engine goes); a later Send starts a new worker.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What a request keeps of an answer at most, by default.
constexpr size_t kHttpAnswerLimit = 256 * 1024;

struct sHttpRequest {
    std::string url;
    // "Name: value" lines.
    std::vector<std::string> headers;
    long timeout_seconds = 60;
    // Ignore cached copies on the way ("Cache-Control: no-cache").
    bool no_cache = false;
    // Bytes of the answer kept at most (headers and body).
    size_t answer_limit = kHttpAnswerLimit;
};

struct sHttpResponse {
    // An answer came (any status); false: the connection failed.
    bool connected = false;
    long status = 0;
    std::string error;  // the failure, when not connected
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // 2xx only.
    bool IsSuccess() const { return connected && status >= 200 && status < 300; }
    // The first header of that name (any case), "" when none.
    std::string Header(const std::string& name) const;
};

class cHttpClient {
public:
    typedef std::function<void(const sHttpResponse&)> tDone;

    static cHttpClient& Shared();

    // Queues one GET; false (and `done` is dropped) while the internet is
    // off or when the URL is empty.
    bool Send(const sHttpRequest& request, tDone done);
    // Transfers queued or under way.
    int GetActiveCount();
    // Abandons every transfer and joins the worker.
    void Stop();

    ~cHttpClient();

private:
    cHttpClient();
    struct sImpl;
    std::unique_ptr<sImpl> m_impl;
};

// Every byte other than the unreserved ones (A-Z a-z 0-9 - . _ ~) as "%XX"
// (upper-case hex): one value of a query, encoded once.
std::string PercentEncode(const std::string& value);
// "%XX" (either case) back to its byte; false for a "%" without two hex
// digits after it.
bool PercentDecode(const std::string& text, std::string& out);
// The value of one hex digit, -1 for another character.
int HexDigitValue(char c);
// The URL without its query and fragment (what may be logged of it).
std::string UrlWithoutQuery(const std::string& url);
// Whether `count` more bytes after `kept` stay within `limit` (no overflow).
bool FitsWithin(size_t kept, size_t count, size_t limit);
// Appends `count` bytes to `kept` while `kept` stays within `limit`; false
// (nothing appended) when they would pass it.
bool KeepWithin(std::string& kept, const char* data, size_t count, size_t limit);
// "http://" before an address that has no scheme.
std::string WithScheme(const std::string& address);
