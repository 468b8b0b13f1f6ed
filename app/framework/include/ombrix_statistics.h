#pragma once
// The maker framework's analytics: OmbrixStatistics, the one entry point
// that fans every start, event, error and user id out to the two outside
// analytics services and to the maker's own statistics service, and
// OmbrixStatAccessLog, the client of that own service.
//
//     OmbrixStatistics::startSession("applicationDidBecomeActive");
//     OmbrixStatistics::logEvent("Subscribe_Tap");
//     OmbrixStatistics::logEvent("level_won", {{"st1", "stage 1"}});
//
// Configuration (the app's settings, the phone's property list): the keys of
// the dictionary "OmbrixAnalytics" as "OmbrixAnalytics.<key>"
// ("FlurryAPIKey", "KontagentAPIKey", "OmbrixStatAppCode",
// "OmbrixStatApiKey"), and at the top level "Kontagent_TestAppKey",
// "Kontagent_Mode", "Kontagent_ACQ", "FBAppId", "CFBundleVersion".  A value
// that is missing or blank switches its service off.  The two outside
// analytics services are records of the "analytics" back end (service.h:
// cServiceBackends), call "OmbrixStatistics" with "service" first or
// second.
//
// The access log stamps each event with the user, the usage period, the
// time and the version, queues it and sends it to the address of the
// setting "statistics.host" as
//
//     GET <host>/<app code>.log?<key>:<value>;<key>:<value>;...&md5=<digest>
//
// every key and value percent-encoded once; the digest is the MD5 of
// "<api key>/<app code>.log" in URL-safe base64 without padding (22
// characters).  An event leaves the queue only when the service answers
// 2xx; what is left is kept in the setting "OmbStatEventsQueue" and read
// back when the client starts.  Nothing is sent while the setting
// "internet" is off, or without "statistics.host".
//
// The user id lives in the keychain: here a file readable by its owner only
// (0600) in the user's folder, "keychain/OmbrixSDK.ombUserId".
//
// Threads: events may be logged from any thread.  The caller only stamps an
// event (its name, parameters, time and the ids held) and hands it to the
// access log's worker, which gives it its pairs, queues it, stores the
// queue and sends; _queue(), Flush and Restart first wait for the worker
// to take what was logged before them.  The queue has its lock, and the
// send lock is taken with a try, never waited for (a second sender returns
// at once; the first one sends what was queued).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct sHttpResponse;

// An event's parameters, in their order.
typedef std::vector<std::pair<std::string, std::string>> tStatParams;

// Sets `key` to `value` (replacing a value it had, keeping its place).
void SetStatParam(tStatParams& params, const std::string& key, const std::string& value);
std::string GetStatParam(const tStatParams& params, const std::string& key, bool* found = nullptr);

// The keychain of this machine: one file per item below "keychain" in the
// user's folder, readable and writable by the owner only.
namespace OmbrixKeychain {
std::string ItemPath(const std::string& service, const std::string& user);
// False (with the reason in `error`) when the item cannot be written.
bool Store(const std::string& service, const std::string& user, const std::string& password, std::string* error);
// False when there is no item, or it cannot be read (the reason in `error`).
bool Load(const std::string& service, const std::string& user, std::string& password, std::string* error);
}  // namespace OmbrixKeychain

class OmbrixStatistics {
public:
    static void startSession();
    // "didFinishLaunching" starts the first service only;
    // "applicationDidBecomeActive" the second and the access log; no reason
    // all of them; any other reason nothing.
    static void startSession(const std::string& reason);
    static void setAppVersion(const std::string& version);
    static void logEvent(const std::string& name);
    static void logEvent(const std::string& name, const tStatParams& parameters);
    static void logError(const std::string& error, const std::string& message, const std::string& exception);
    static void setUserID(const std::string& userId);
    static std::string getUserID();
    static std::string uniqueUserIdentifier();
    static bool storeUserId(const std::string& userId);
    static std::string loadUserId();
    static void setEventLoggingEnabled(bool enabled);
    static void setMode(int mode);
    // The second service's parameter map: only "st1", "st2", "st3", "v",
    // "l" and "data" with valid texts (a level without the ones above it is
    // logged as a warning).
    static tStatParams mapWithDictionary(const tStatParams& parameters);

    // Forgets the values of this run (tests).
    static void Reset();
};

struct sLogIdentity;

class OmbrixStatAccessLog {
public:
    static OmbrixStatAccessLog& shared();

    // startSession:withApiKey: a new usage period ("START_SESSION").
    static void startSession(const std::string& appCode, const std::string& apiKey);
    // While a period is held: "END_SESSION", then the user id, the period
    // and the version are dropped.
    static void endSession();
    static void setAppVersion(const std::string& version);
    static void setUserId(const std::string& userId);
    static void logEvent(const std::string& name);
    // Stamps and queues the event, then sends.
    static void logEvent(const std::string& name, const tStatParams& parameters);
    static bool _isJailBroken();

    void _push(tStatParams event);
    void _send();
    // One request (_sendData:): the event's GET to the service, started at
    // once; false when it cannot be sent (no internet, no address).  The
    // answer reaches `done` on the HTTP worker.
    bool sendData(const tStatParams& event, std::function<void(const sHttpResponse&)> done);
    static std::string _hashRequest(const std::string& appCode, const std::string& apiKey);

    // The events waiting, oldest first.
    std::vector<tStatParams> _queue();
    // The period id held ("" when none) and the user id.
    static std::string SessionId();
    static std::string UserId();

    // One request's address (every key and value encoded once).
    static std::string RequestUrl(const std::string& base, const std::string& appCode, const std::string& apiKey,
                                  const tStatParams& event);
    // The stored form of the queue (one setting value) and back; a damaged
    // entry is skipped.
    static std::string EncodeQueue(const std::vector<tStatParams>& queue);
    static std::vector<tStatParams> DecodeQueue(const std::string& text);

    // Waits until the worker has queued every event logged before the call
    // and, where a send round ended on it, stored the queue (the shell
    // before it stops the HTTP client).
    static void Flush();
    // Ends the process-wide client (tests): the next shared() reads the
    // stored queue again, as a new run does.  Waits for a send under way.
    static void Restart();

private:
    // One event as its caller logged it.
    struct sStamp {
        std::string name;
        tStatParams params;
        double time;
        std::shared_ptr<const sLogIdentity> identity;
    };

    OmbrixStatAccessLog();
    void Work();
    static tStatParams Pairs(const sStamp& stamp);
    void SendFirst();
    void EndRound();

    std::mutex m_queueLock;
    std::vector<tStatParams> m_queue;
    std::atomic<bool> m_sending{false};  // the send lock

    // The events stamped and not yet taken by the worker.
    std::mutex m_stampLock;
    std::condition_variable m_stampReady;
    std::condition_variable m_stampsTaken;
    std::vector<sStamp> m_stamps;
    uint64_t m_stamped = 0;  // ever stamped
    uint64_t m_taken = 0;    // ever taken and sent on
    bool m_workerSleeps = false;  // until a caller wakes it
    std::thread m_worker;  // started by the first event; never ends
};

// The forwarder of the marketing glue's events to the statistics facade
// (nothing in the game calls it).
class MobileAppTrackHelper {
public:
    static MobileAppTrackHelper& instance();
    void ReportEvent(const std::string& name);
    // "eventName" out of the dictionary, the rest as its parameters.
    void ReportContagentEvent(const tStatParams& dictionary);
};
