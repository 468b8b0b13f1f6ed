/*
 * Runs HTTP requests on one worker thread around a curl multi handle, and holds the URL and size
 * helpers they use. Send queues a transfer under the lock and wakes the worker; Run takes the
 * queue, starts each transfer, drives them together and ends each through Finish, which calls the
 * callback and frees everything. A transfer thus belongs first to the queue, then to Run. Send
 * creates the multi handle before the worker starts, and Stop frees it only after the worker is
 * joined.
 */
#include "http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "log.h"
#include "platform.h"

namespace {

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, hence the cast for bytes above 127.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One request from Send to Finish. curl keeps raw pointers to this object, its error buffer and
// its header list, so it lives on the heap and stays put until its easy handle is cleaned up.
struct sTransfer {
    sHttpRequest request;
    cHttpClient::tDone done;
    sHttpResponse response;
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {0};
    // Bytes of headers kept so far (the body counts by its own size).
    size_t headerBytes = 0;
    // The answer passed the request's limit.
    bool tooLong = false;

    // Room for `count` more bytes of the answer; false (and the transfer
    // ends) past the limit.
    bool Room(size_t count)
    {
        if (!FitsWithin(headerBytes + response.body.size(), count, request.answer_limit))
            tooLong = true;
        return !tooLong;
    }
};

// Returning less than given ends the transfer (CURLE_WRITE_ERROR).
size_t KeepBody(char* data, size_t size, size_t count, void* transfer)
{
    sTransfer* t = static_cast<sTransfer*>(transfer);
    if (!t->Room(size * count))
        return 0;
    t->response.body.append(data, size * count);
    return size * count;
}

// libcurl calls this once for each complete header line. "Content-Type: text/html\r\n" is kept as
// the pair "Content-Type" and "text/html"; the empty line that closes the headers has no colon and
// adds nothing.
size_t KeepHeader(char* data, size_t size, size_t count, void* transfer)
{
    sTransfer* t = static_cast<sTransfer*>(transfer);
    if (!t->Room(size * count))
        return 0;
    // Never taken back, so headers of an earlier answer that are cleared below still count towards
    // the limit.
    t->headerBytes += size * count;
    const std::string line(data, size * count);
    const size_t colon = line.find(':');
    if (line.compare(0, 5, "HTTP/") == 0) {
        t->response.headers.clear();  // a new answer (after a 100 or a redirect)
    } else if (colon != std::string::npos) {
        size_t start = colon + 1;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        size_t end = line.size();
        while (end > start && (line[end - 1] == '\r' || line[end - 1] == '\n' || line[end - 1] == ' '))
            --end;
        t->response.headers.emplace_back(line.substr(0, colon), line.substr(start, end - start));
    }
    return size * count;
}

}  // namespace

std::string sHttpResponse::Header(const std::string& name) const
{
    const std::string wanted = Lower(name);
    for (const auto& h : headers)
        if (Lower(h.first) == wanted)
            return h.second;
    return std::string();
}

// The lock guards queued, worker, multi and stop. Run uses multi without it, which works because
// the handle outlives the thread. active is atomic so that GetActiveCount needs no lock.
struct cHttpClient::sImpl {
    std::mutex lock;
    std::deque<sTransfer*> queued;
    std::thread worker;
    CURLM* multi = nullptr;
    bool stop = false;
    std::atomic<int> active{0};

    void Run();
    void Start(sTransfer* t, std::map<CURL*, sTransfer*>& running);
    static void Finish(CURL* easy, sTransfer* t);
    // Ends a transfer without an answer; easy is null for one that never started. A started one
    // must be taken out of the multi handle first.
    void Abandon(CURL* easy, sTransfer* t)
    {
        t->response.connected = false;
        t->response.error = "abandoned";
        Finish(easy, t);
        --active;
    }
};

void cHttpClient::sImpl::Start(sTransfer* t, std::map<CURL*, sTransfer*>& running)
{
    CURL* easy = curl_easy_init();
    // The failure still reaches the callback, with connected left false.
    if (easy == nullptr) {
        t->response.error = "no transfer could be made";
        Finish(nullptr, t);
        --active;
        return;
    }
    curl_easy_setopt(easy, CURLOPT_URL, t->request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &KeepBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &KeepHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
    // libcurl copies the URL but not this buffer or the header list, so both must last as long as
    // the handle.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, t->request.timeout_seconds);
    // Keeps libcurl from using signals for timeouts, which do not suit a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Web addresses only: a setting can never make a request read a file.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    for (const std::string& h : t->request.headers)
        t->headers = curl_slist_append(t->headers, h.c_str());
    if (t->request.no_cache) {
        t->headers = curl_slist_append(t->headers, "Cache-Control: no-cache");
        t->headers = curl_slist_append(t->headers, "Pragma: no-cache");
    }
    if (t->headers != nullptr)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
    running[easy] = t;
    curl_multi_add_handle(multi, easy);
}

// The order matters: the callback gets a reference into t and must copy what it wants to keep, and
// the easy handle goes before the header list and buffers it points to.
void cHttpClient::sImpl::Finish(CURL* easy, sTransfer* t)
{
    if (t->done)
        t->done(t->response);
    if (easy != nullptr)
        curl_easy_cleanup(easy);
    curl_slist_free_all(t->headers);
    delete t;
}

void cHttpClient::sImpl::Run()
{
    std::map<CURL*, sTransfer*> running;
    for (;;) {
        std::deque<sTransfer*> fresh;
        bool stopping = false;
        {
            std::lock_guard<std::mutex> guard(lock);
            // The lock is held just for this swap, so Send doesn't wait for the network, and a
            // callback may itself call Send.
            fresh.swap(queued);
            stopping = stop;
        }
        if (stopping) {
            for (sTransfer* t : fresh)
                Abandon(nullptr, t);
            for (auto& r : running) {
                curl_multi_remove_handle(multi, r.first);
                Abandon(r.first, r.second);
            }
            return;
        }
        for (sTransfer* t : fresh)
            Start(t, running);
        int still = 0;
        curl_multi_perform(multi, &still);
        CURLMsg* message = nullptr;
        int left = 0;
        while ((message = curl_multi_info_read(multi, &left)) != nullptr) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            sTransfer* t = running[easy];
            running.erase(easy);
            curl_multi_remove_handle(multi, easy);
            if (message->data.result == CURLE_OK) {
                // Any complete answer counts as connected, a 404 too; IsSuccess judges the status.
                t->response.connected = true;
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &t->response.status);
            } else if (t->tooLong) {
                t->response.connected = false;
                t->response.error = "the answer is longer than " + std::to_string(t->request.answer_limit) + " bytes";
                // What was kept so far is dropped, so the callback doesn't mistake a cut-off
                // answer for a whole one.
                t->response.headers.clear();
                t->response.body.clear();
                LOG_ERROR("HTTP: %s: %s; the request ends", UrlWithoutQuery(t->request.url).c_str(),
                          t->response.error.c_str());
            } else {
                t->response.connected = false;
                // curl's own message says more, but it can be empty; then the general text for the
                // code is used.
                t->response.error = t->error[0] != '\0' ? t->error : curl_easy_strerror(message->data.result);
            }
            Finish(easy, t);
            --active;
        }
        // Sleeps until a socket moves, a new request comes or a second passes.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

cHttpClient::cHttpClient() : m_impl(new sImpl) {}

cHttpClient::~cHttpClient() { Stop(); }

cHttpClient& cHttpClient::Shared()
{
    // Never destroyed: a worker may still answer at exit (Stop joins it).
    static cHttpClient* client = [] {
        // Must come before other curl calls; the static's initialiser runs it once, even when
        // several threads ask at the same time.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return new cHttpClient();
    }();
    return *client;
}

// When this answers false, done is never called, so the caller has to handle that case itself.
bool cHttpClient::Send(const sHttpRequest& request, tDone done)
{
    if (request.url.empty() || !IsInternetConnection())
        return false;
    std::lock_guard<std::mutex> guard(m_impl->lock);
    if (m_impl->stop)
        return false;  // the client is stopping
    // True for the first request and again after Stop, which moves the thread out of this member.
    if (!m_impl->worker.joinable()) {
        m_impl->multi = curl_multi_init();
        if (m_impl->multi == nullptr) {
            LOG_ERROR("HTTP: no transfer set could be made");
            return false;
        }
        m_impl->worker = std::thread([impl = m_impl.get()] { impl->Run(); });
    }
    sTransfer* t = new sTransfer;
    t->request = request;
    t->done = std::move(done);
    m_impl->queued.push_back(t);
    // Counted with the lock still held, so the worker cannot finish the transfer before it is in
    // the count.
    ++m_impl->active;
    // Breaks the worker's poll; otherwise a new request could wait up to a second.
    curl_multi_wakeup(m_impl->multi);
    return true;
}

int cHttpClient::GetActiveCount() { return m_impl->active.load(); }

// Returns at once when no worker runs. It must not be called from a done callback, since the
// worker would then be joining itself.
void cHttpClient::Stop()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> guard(m_impl->lock);
        if (!m_impl->worker.joinable())
            return;
        m_impl->stop = true;
        curl_multi_wakeup(m_impl->multi);
        // Moved to a local so that join can wait without the lock, which Run needs in order to see
        // stop.
        worker.swap(m_impl->worker);
    }
    // Answers given while the worker stops may ask for more: Send refuses
    // them while `stop` is set, without waiting for this thread.
    worker.join();
    std::deque<sTransfer*> left;
    {
        std::lock_guard<std::mutex> guard(m_impl->lock);
        left.swap(m_impl->queued);
    }
    for (sTransfer* t : left)
        m_impl->Abandon(nullptr, t);
    std::lock_guard<std::mutex> guard(m_impl->lock);
    curl_multi_cleanup(m_impl->multi);
    m_impl->multi = nullptr;
    // Cleared last, once the old handle is gone, so the next Send builds a new handle and worker.
    m_impl->stop = false;
}

// ---------------------------------------------------------------------------

std::string PercentEncode(const std::string& value)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Read as unsigned so that bytes above 127 give a table index of 0 to 15. "a b&" becomes
    // "a%20b%26": the space is 0x20, giving the digits 2 and 0.
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "%4a" gives 4 * 16 + 10 = 74, the letter "J". A "+" stays a plus. On failure out holds the part
// decoded before the bad "%".
bool PercentDecode(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const int hi = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        // Skips the two digits; the loop's own step passes the "%".
        i += 2;
    }
    return true;
}

std::string UrlWithoutQuery(const std::string& url)
{
    return url.substr(0, url.find_first_of("?#"));
}

// Subtracting avoids a sum that could wrap, and the first test keeps the subtraction from going
// below zero. With limit 256 and 200 kept, 56 more fit (200 <= 200) but 57 do not (200 > 199).
bool FitsWithin(size_t kept, size_t count, size_t limit) { return count <= limit && kept <= limit - count; }

bool KeepWithin(std::string& kept, const char* data, size_t count, size_t limit)
{
    if (!FitsWithin(kept.size(), count, limit))
        return false;
    kept.append(data, count);
    return true;
}

std::string WithScheme(const std::string& address)
{
    if (address.empty() || address.find("://") != std::string::npos)
        return address;
    return "http://" + address;
}
