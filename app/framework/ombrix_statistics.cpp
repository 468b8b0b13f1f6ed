/*
 * Passes app events on to two outside analytics services, whose calls are recorded through
 * cServiceBackends, and to an access log sent over HTTP. startSession fills the configuration
 * whose keys decide which of the three gets an event. For the access log, the caller's thread only
 * stamps an event with its time and a snapshot of the ids; one worker thread builds the pairs,
 * queues them and starts a send round, in which each successful answer sends the next event. What
 * a round leaves unsent goes into the settings and is read back when the log is next created. The
 * user id is kept in a small file-based keychain.
 */
#include "ombrix_statistics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "app_settings.h"
#include "http_client.h"
#include "log.h"
#include "ombrix_additions.h"
#include "platform.h"
#include "service_backends.h"

// The ids an event is stamped with.
struct sLogIdentity {
    // An empty id or version is left out of the event's pairs rather than sent as an empty value.
    std::string userId;
    std::string sessionId;
    std::string version;
};

namespace {

using OmbrixAdditions::isValidString;

const char kQueueKey[] = "OmbStatEventsQueue";
const char kKeychainService[] = "OmbrixSDK";
const char kKeychainUser[] = "ombUserId";

// The values every startSession: reads again.
struct sStatConfig {
    std::string firstKey;   // the first analytics service
    std::string secondKey;  // the second analytics service
    bool secondSandbox = false;
    bool secondAcquisition = false;
    std::string socialAppId;
    std::string appCode;  // the access log
    std::string apiKey;
    std::string version;
};

// Guards g_config and g_setVersion. Reset takes this lock and g_logLock one after the other, never
// nested, so the two have no order to respect.
std::mutex g_statLock;
// Replaced whole by each startSession:, so a reader holds a snapshot
// without copying its texts.
std::shared_ptr<const sStatConfig> g_config = std::make_shared<const sStatConfig>();
// Outlives each startSession, which prefers this text to the CFBundleVersion setting whenever it
// is valid.
std::string g_setVersion;  // setAppVersion:

// The access log's process-wide values.  The ids every event carries are
// replaced whole when one changes, so that a caller stamps an event with a
// snapshot without copying their texts (sLogIdentity).
std::mutex g_logLock;
std::shared_ptr<const sLogIdentity> g_identity = std::make_shared<const sLogIdentity>();
// The code and key are read when an event is sent, not when it is logged, so events left over from
// an earlier run go out under the current session's values. Guarded by g_logLock.
std::string g_appCode;
std::string g_apiKey;

// The lock covers only the copy of the pointer. The caller can then read the ids without it,
// because a published sLogIdentity is const and a change publishes a new one.
std::shared_ptr<const sLogIdentity> Identity()
{
    std::lock_guard<std::mutex> guard(g_logLock);
    return g_identity;
}

// Under g_logLock.
template <class F>
void ChangeIdentity(F change)
{
    // Copy, change, publish: stamps that already hold the old identity keep the ids they were
    // logged with. The change runs with g_logLock held, and that mutex is not recursive, so it
    // must not call Identity() or anything else that takes the lock.
    sLogIdentity identity = *g_identity;
    change(identity);
    g_identity = std::make_shared<const sLogIdentity>(std::move(identity));
}

std::string Setting(const std::string& key) { return cAppSettings::Shared().GetText(key); }
std::string Analytics(const std::string& key) { return Setting("OmbrixAnalytics." + key); }

std::shared_ptr<const sStatConfig> Config()
{
    std::lock_guard<std::mutex> guard(g_statLock);
    return g_config;
}

// One call of an outside analytics service, as a record of its back end.
void OutsideCall(const char* service, const char* op, cServiceBackends::tFields fields,
                 const tStatParams* params = nullptr)
{
    // In every other mode the call leaves no trace, and the event parameters are not even looked
    // at.
    if (cServiceBackends::Mode("analytics") != enServiceMode::Log)
        return;
    // The service and the operation lead the record. Event parameters follow with a "p:" prefix,
    // so a parameter called "name" becomes "p:name" and stays apart from the call's own "name"
    // field.
    fields.insert(fields.begin(), {{"service", service}, {"op", op}});
    if (params != nullptr)
        for (const auto& p : *params)
            fields.emplace_back("p:" + p.first, p.second);
    cServiceBackends::Log("analytics", "OmbrixStatistics", fields);
}

// Seconds since the epoch with a fraction, taken from the wall clock, so the value can jump when
// the system time is changed.
double Now()
{
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

std::string Decimal(double value)
{
    // Six decimals are always written, so 1.5 gives "1.500000". The buffer has ample room for
    // times in seconds; a longer text would be cut, not overrun.
    char text[64];
    std::snprintf(text, sizeof(text), "%.6f", value);
    return text;
}

std::string SystemVersion()
{
    // The kernel release, or an empty text when uname fails.
    utsname name{};
    return uname(&name) == 0 ? std::string(name.release) : std::string();
}

// The local time zone's offset from GMT at that instant, in whole seconds
// (asked of the C library once a minute: it reads the zone's rules).
long GmtOffset(double now)
{
    static std::mutex lock;
    // No time from 1970 on falls into minute -1, so the first call fills the cache. The lock also
    // covers the read of offset, which another thread could be replacing.
    static long minute = -1;
    static long offset = 0;
    const time_t t = static_cast<time_t>(now);
    std::lock_guard<std::mutex> guard(lock);
    // With t = 125 the minute is 2; calls up to t = 179 reuse the offset, and t = 180 asks again.
    // A change of zone rules is therefore noticed at the next minute boundary.
    if (t / 60 != minute) {
        tm local{};
        localtime_r(&t, &local);
        offset = local.tm_gmtoff;
        minute = static_cast<long>(t / 60);
    }
    return offset;
}

}  // namespace

// Keeps each key single: an existing pair gets the new value in its old place, a new key goes to
// the end. The search is linear, which suits the short lists used here, and the order of pairs is
// the order in which they are later sent.
void SetStatParam(tStatParams& params, const std::string& key, const std::string& value)
{
    for (auto& p : params) {
        if (p.first == key) {
            p.second = value;
            return;
        }
    }
    params.emplace_back(key, value);
}

// A missing key and an empty value both return an empty text; only found tells them apart. Pass it
// where that difference matters, as logEvent does for "st1".
std::string GetStatParam(const tStatParams& params, const std::string& key, bool* found)
{
    for (const auto& p : params) {
        if (p.first == key) {
            if (found != nullptr)
                *found = true;
            return p.second;
        }
    }
    if (found != nullptr)
        *found = false;
    return std::string();
}

// ---------------------------------------------------------------------------
// Keychain
// ---------------------------------------------------------------------------

std::string OmbrixKeychain::ItemPath(const std::string& service, const std::string& user)
{
    // The user id of this library, for example, lies in "keychain/OmbrixSDK.ombUserId" below the
    // user directory.
    return GetUserDirectory() + "/keychain/" + service + "." + user;
}

// Replaces an item in one step: the text goes to a temporary file, is flushed to disk, and is then
// renamed over the old item. A reader sees the old or the new id but no half-written one, and a
// failure before the rename leaves the old item as it was.
bool OmbrixKeychain::Store(const std::string& service, const std::string& user, const std::string& password,
                           std::string* error)
{
    const std::string folder = GetUserDirectory() + "/keychain";
    // An existing folder is the normal case after the first call and is no error. Only the last
    // level is created, so the user directory itself must exist.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error != nullptr)
            *error = folder + ": " + std::strerror(errno);
        return false;
    }
    const std::string path = ItemPath(service, user);
    const std::string temp = path + ".tmp";
    // O_TRUNC lets a temporary file left by an interrupted run be reused. The mode 0600 given here
    // applies only when the file is created.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error != nullptr)
            *error = temp + ": " + std::strerror(errno);
        return false;
    }
    fchmod(fd, 0600);  // also when an older file of that name was wider
    const ssize_t written = write(fd, password.data(), password.size());
    // A short write counts as a failure, so a cut-off id never reaches the rename. The fsync has
    // to come before the rename, or a crash could leave the new name with missing contents.
    const bool ok = written == static_cast<ssize_t>(password.size()) && fsync(fd) == 0;
    close(fd);
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        if (error != nullptr)
            *error = path + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Returns false both for a missing and for an unusable item. A missing one gives an empty error
// text, which lets loadUserId stay silent on a first run and log only real trouble. The password
// is cleared first, so no earlier value survives a failure.
bool OmbrixKeychain::Load(const std::string& service, const std::string& user, std::string& password,
                          std::string* error)
{
    password.clear();
    const std::string path = ItemPath(service, user);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error != nullptr)
            *error = errno == ENOENT ? std::string() : path + ": " + std::strerror(errno);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    password = text.str();
    // An item is one line of printable text.
    for (unsigned char c : password) {
        // The loop variable is unsigned so that bytes from 0x80 up, as in UTF-8 text, pass; as
        // negative signed values they would fall below 0x20. A line break is 0x0A and makes the
        // whole item invalid.
        if (c < 0x20 || c == 0x7F) {
            if (error != nullptr)
                *error = path + ": not a stored id";
            password.clear();
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// OmbrixStatistics
// ---------------------------------------------------------------------------

void OmbrixStatistics::startSession() { startSession(std::string()); }

// An empty reason does both the launch and the activation part, the two known reasons do one each,
// and any other returns before the configuration is touched. Both parts read the settings afresh,
// so a changed key takes effect at the next call.
void OmbrixStatistics::startSession(const std::string& reason)
{
    const bool launching = reason.empty() || reason == "didFinishLaunching";
    const bool activating = reason.empty() || reason == "applicationDidBecomeActive";
    if (!launching && !activating)
        return;
    sStatConfig config;
    config.firstKey = Analytics("FlurryAPIKey");
    config.secondKey = Analytics("KontagentAPIKey");
    // A valid test key takes the place of the regular key of the second service, whatever the
    // sandbox setting says.
    const std::string testKey = Setting("Kontagent_TestAppKey");
    if (isValidString(testKey))
        config.secondKey = testKey;
    config.secondSandbox = Setting("Kontagent_Mode") == "sandbox";
    config.secondAcquisition = Setting("Kontagent_ACQ") == "YES";
    config.socialAppId = Setting("FBAppId");
    config.appCode = Analytics("OmbrixStatAppCode");
    config.apiKey = Analytics("OmbrixStatApiKey");
    {
        // The version is chosen under the same lock as the swap, so a setAppVersion that runs at
        // the same time either is seen here or comes after the new configuration is in place.
        std::lock_guard<std::mutex> guard(g_statLock);
        config.version = isValidString(g_setVersion) ? g_setVersion : Setting("CFBundleVersion");
        g_config = std::make_shared<const sStatConfig>(config);
    }
    if (launching && isValidString(config.firstKey))
        OutsideCall("first", "startSession", {{"background", "0"}, {"version", config.version}});
    // The second service and the access log start only on activation. A launch with
    // "didFinishLaunching" ends here, having refreshed the configuration and started the first
    // service.
    if (reason == "didFinishLaunching" || !activating)
        return;
    if (isValidString(config.secondKey)) {
        cServiceBackends::tFields fields{{"mode", config.secondSandbox ? "sandbox" : "production"},
                                         {"option", "1"}};
        if (config.secondAcquisition)
            fields.emplace_back("acquisition", isValidString(config.socialAppId) ? config.socialAppId : "1");
        OutsideCall("second", "startSession", fields);
        OutsideCall("second", "deviceInformation", {{"v_maj", config.version}});
    }
    if (isValidString(config.appCode) && isValidString(config.apiKey)) {
        // The version has to be set before the session starts, because startSession logs
        // START_SESSION at once and that event is stamped with the version held at that moment.
        OmbrixStatAccessLog::setAppVersion(config.version);
        OmbrixStatAccessLog::startSession(config.appCode, config.apiKey);
    }
}

void OmbrixStatistics::setAppVersion(const std::string& version)
{
    {
        std::lock_guard<std::mutex> guard(g_statLock);
        g_setVersion = version;
    }
    // The local pointer keeps the snapshot alive for as long as the reference below is used, even
    // if another thread's startSession replaces g_config meanwhile.
    const std::shared_ptr<const sStatConfig> held = Config();
    const sStatConfig& config = *held;
    if (isValidString(config.firstKey))
        OutsideCall("first", "setAppVersion", {{"version", version}});
    if (isValidString(config.secondKey))
        OutsideCall("second", "deviceInformation", {{"v_maj", version}});
    if (isValidString(config.appCode) && isValidString(config.apiKey))
        OmbrixStatAccessLog::setAppVersion(version);
}

void OmbrixStatistics::logEvent(const std::string& name)
{
    const std::shared_ptr<const sStatConfig> held = Config();
    const sStatConfig& config = *held;
    if (isValidString(config.firstKey))
        OutsideCall("first", "logEvent", {{"name", name}});
    if (isValidString(config.secondKey))
        OutsideCall("second", "customEvent", {{"name", name}});
    if (isValidString(config.appCode) && isValidString(config.apiKey))
        OmbrixStatAccessLog::logEvent(name, tStatParams());
}

// Gives each service its own form of the same event: the first gets the levels folded into one
// JSON text, the second a filtered map, and the access log the caller's parameters unchanged.
void OmbrixStatistics::logEvent(const std::string& name, const tStatParams& parameters)
{
    const std::shared_ptr<const sStatConfig> held = Config();
    const sStatConfig& config = *held;
    if (isValidString(config.firstKey)) {
        // Work on a copy, since the other two services below still need the caller's parameters
        // with their separate levels.
        tStatParams copy = parameters;
        if (!config.secondKey.empty())
            SetStatParam(copy, "kontagent_id", getUserID());
        // The event's place in the hierarchy, as JSON text.
        std::string hierarchy = "{";
        // Absent levels are written as empty texts. With st1 = "Shop" only and the name "buy", the
        // result is {"st1":"Shop","st2":"","st3":"","eventName":"buy"}. Quotes and backslashes
        // inside a level are escaped so that they don't end its text early.
        for (const char* level : {"st1", "st2", "st3"}) {
            std::string value = GetStatParam(parameters, level);
            std::string quoted;
            for (char c : value) {
                if (c == '"' || c == '\\')
                    quoted += '\\';
                quoted += c;
            }
            hierarchy += std::string("\"") + level + "\":\"" + quoted + "\",";
        }
        hierarchy += "\"eventName\":\"" + name + "\"}";
        SetStatParam(copy, "eventHierarchy", hierarchy);
        // The three levels are dropped as separate parameters because eventHierarchy now carries
        // them.
        tStatParams kept;
        for (const auto& p : copy)
            if (p.first != "st1" && p.first != "st2" && p.first != "st3")
                kept.push_back(p);
        // The first service files the event under its top level if there is one, and under its own
        // name otherwise. Presence decides, so an st1 that is present but empty still replaces the
        // name.
        bool hasFirst = false;
        const std::string st1 = GetStatParam(parameters, "st1", &hasFirst);
        OutsideCall("first", "logEvent", {{"name", hasFirst ? st1 : name}}, &kept);
    }
    if (isValidString(config.secondKey)) {
        tStatParams map = mapWithDictionary(parameters);
        OutsideCall("second", "customEvent", {{"name", name}}, &map);
    }
    if (isValidString(config.appCode) && isValidString(config.apiKey))
        OmbrixStatAccessLog::logEvent(name, parameters);
}

tStatParams OmbrixStatistics::mapWithDictionary(const tStatParams& parameters)
{
    // Only the levels and values the service knows, and only valid texts.
    tStatParams map;
    for (const char* key : {"st1", "st2", "st3", "v", "l", "data"}) {
        const std::string value = GetStatParam(parameters, key);
        if (isValidString(value))
            SetStatParam(map, key, value);
    }
    // The checks look at the filtered map, so a level whose text was not valid counts as missing.
    // A gap in the levels is only reported: st2 without st1 stays in the map and is returned.
    const bool st1 = isValidString(GetStatParam(map, "st1"));
    const bool st2 = isValidString(GetStatParam(map, "st2"));
    if (st2 && !st1)
        LOG_MESSAGE("OmbrixStatLib Warning: passed ST2 parameter without ST1!");
    if (isValidString(GetStatParam(map, "st3")) && (!st2 || !st1))
        LOG_MESSAGE("OmbrixStatLib Warning: passed ST3 parameter without ST2 and/or ST1!");
    return map;
}

void OmbrixStatistics::logError(const std::string& error, const std::string& message, const std::string& exception)
{
    if (isValidString(Config()->firstKey))
        OutsideCall("first", "logError", {{"error", error}, {"message", message}, {"exception", exception}});
}

void OmbrixStatistics::setUserID(const std::string& userId)
{
    // Without a valid id the call runs again with the one getUserID returns, so the services are
    // still told and the id is stored again.
    if (!isValidString(userId)) {
        setUserID(getUserID());
        return;
    }
    storeUserId(userId);
    const std::shared_ptr<const sStatConfig> held = Config();
    const sStatConfig& config = *held;
    if (isValidString(config.firstKey))
        OutsideCall("first", "setUserID", {});
    if (isValidString(config.secondKey))
        OutsideCall("second", "setSenderId", {});
    if (isValidString(config.appCode))
        OmbrixStatAccessLog::setUserId(userId);
}

// Returns the stored id, or derives one from the device and stores it. If storing fails, the fresh
// id is still returned, and the next call derives it again.
std::string OmbrixStatistics::getUserID()
{
    const std::string stored = loadUserId();
    if (isValidString(stored))
        return stored;
    const std::string fresh = uniqueUserIdentifier();
    storeUserId(fresh);
    return fresh;
}

std::string OmbrixStatistics::uniqueUserIdentifier() { return OmbrixAdditions::uniqueGlobalDeviceIdentifier(); }

// A failure is logged here, so callers that ignore the result still leave a trace of it.
bool OmbrixStatistics::storeUserId(const std::string& userId)
{
    std::string error;
    if (OmbrixKeychain::Store(kKeychainService, kKeychainUser, userId, &error))
        return true;
    LOG_ERROR("keychain: the user id cannot be stored: %s", error.c_str());
    return false;
}

std::string OmbrixStatistics::loadUserId()
{
    std::string id;
    std::string error;
    if (OmbrixKeychain::Load(kKeychainService, kKeychainUser, id, &error))
        return id;
    if (!error.empty())
        LOG_ERROR("keychain: the user id cannot be read: %s", error.c_str());
    return std::string();
}

void OmbrixStatistics::setEventLoggingEnabled(bool) {}

void OmbrixStatistics::setMode(int mode)
{
    if (isValidString(Config()->secondKey))
        OutsideCall("second", "setMode", {{"mode", std::to_string(mode)}});
}

// Clears the configuration, the ids and the access log's code and key in memory. The stored user
// id, the queue and the worker thread are left alone, so events already stamped keep their ids and
// are still handled.
void OmbrixStatistics::Reset()
{
    {
        std::lock_guard<std::mutex> guard(g_statLock);
        g_config = std::make_shared<const sStatConfig>();
        g_setVersion.clear();
    }
    std::lock_guard<std::mutex> guard(g_logLock);
    g_identity = std::make_shared<const sLogIdentity>();
    g_appCode.clear();
    g_apiKey.clear();
}

// ---------------------------------------------------------------------------
// OmbrixStatAccessLog
// ---------------------------------------------------------------------------

OmbrixStatAccessLog::OmbrixStatAccessLog()
{
    // What an earlier run could not send.
    m_queue = DecodeQueue(Setting(kQueueKey));
}

OmbrixStatAccessLog& OmbrixStatAccessLog::shared()
{
    // Created once; never destroyed (a send may answer at exit).
    static OmbrixStatAccessLog* log = new OmbrixStatAccessLog();
    return *log;
}

// Puts the log into the state of a fresh start, with the queue read from the settings. The order
// matters: Flush moves stamped events into the queue first, then the client is stopped, and the
// wait lasts until a running round has gone through EndRound. That stores the queue before it
// clears m_sending, so what is read back is what the round left.
void OmbrixStatAccessLog::Restart()
{
    OmbrixStatAccessLog& log = shared();
    Flush();
    cHttpClient::Shared().Stop();
    while (log.m_sending.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> guard(log.m_queueLock);
    log.m_queue = DecodeQueue(Setting(kQueueKey));
}

// Opens a session: derives its id, makes sure there is a user id, publishes both with the code and
// key, and logs START_SESSION with facts about the device.
void OmbrixStatAccessLog::startSession(const std::string& appCode, const std::string& apiKey)
{
    std::string userId = Identity()->userId;
    // The user id held (or "(null)"), and the time in double precision.
    char text[512];
    // For a first session the text looks like "(null)-1700000000.250000". It uses the user id held
    // before the lookup below, so the session id of such a session does not depend on the id found
    // there. The time makes sessions of one user differ.
    std::snprintf(text, sizeof(text), "%s-%f", userId.empty() ? "(null)" : userId.c_str(), Now());
    const std::string sessionId = OmbrixAdditions::MD5(text);
    tStatParams params;
    params.emplace_back("hw", OmbrixAdditions::deviceModel());
    params.emplace_back("sw", SystemVersion());
    if (_isJailBroken())
        params.emplace_back("jb", "YES");
    if (!isValidString(userId)) {
        // This test must come before getUserID, which stores a fresh id when none is found;
        // afterwards the stored id would always be there and "vfr" would never be set.
        if (!isValidString(OmbrixStatistics::loadUserId()))
            params.emplace_back("vfr", "YES");
        userId = OmbrixStatistics::getUserID();
    }
    {
        // Everything is published before the event is logged. logEvent starts a session when it
        // finds no valid ids, so logging first would lead straight back into this method.
        std::lock_guard<std::mutex> guard(g_logLock);
        ChangeIdentity([&](sLogIdentity& identity) {
            identity.sessionId = sessionId;
            identity.userId = userId;
        });
        g_appCode = appCode;
        g_apiKey = apiKey;
    }
    logEvent("START_SESSION", params);
}

void OmbrixStatAccessLog::endSession()
{
    // Without this check logEvent would open a new session just to log its end.
    if (Identity()->sessionId.empty())
        return;
    // The event must be stamped before the identity is replaced. Its stamp holds the old snapshot,
    // so it still carries the session's ids when the worker gets to it later. The reset drops the
    // user id and the version too.
    logEvent("END_SESSION");
    std::lock_guard<std::mutex> guard(g_logLock);
    g_identity = std::make_shared<const sLogIdentity>();
}

void OmbrixStatAccessLog::setAppVersion(const std::string& version)
{
    std::lock_guard<std::mutex> guard(g_logLock);
    ChangeIdentity([&](sLogIdentity& identity) { identity.version = version; });
}

void OmbrixStatAccessLog::setUserId(const std::string& userId)
{
    std::lock_guard<std::mutex> guard(g_logLock);
    ChangeIdentity([&](sLogIdentity& identity) { identity.userId = userId; });
}

std::string OmbrixStatAccessLog::SessionId() { return Identity()->sessionId; }

std::string OmbrixStatAccessLog::UserId() { return Identity()->userId; }

void OmbrixStatAccessLog::logEvent(const std::string& name) { logEvent(name, tStatParams()); }

// May be called from several threads. An event logged without valid ids first opens a session, so
// START_SESSION is stamped ahead of it; the identity is then fetched again, because the earlier
// snapshot lacks the new ids.
void OmbrixStatAccessLog::logEvent(const std::string& name, const tStatParams& parameters)
{
    std::shared_ptr<const sLogIdentity> identity = Identity();
    if (!isValidString(identity->userId) || !isValidString(identity->sessionId)) {
        startSession(Analytics("OmbrixStatAppCode"), Analytics("OmbrixStatApiKey"));
        identity = Identity();
    }
    // The caller's thread only stamps the event: the worker gives it its
    // pairs, queues, stores and sends it.
    OmbrixStatAccessLog& log = shared();
    // The time is taken here, so a wait in the worker or in the queue does not shift it.
    sStamp stamp{name, parameters, Now(), std::move(identity)};
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(log.m_stampLock);
        // The worker is started by the first event. The check runs under m_stampLock, so two first
        // callers cannot both create it.
        if (!log.m_worker.joinable())
            log.m_worker = std::thread([&log] { log.Work(); });
        wake = log.m_workerSleeps;
        log.m_stamps.push_back(std::move(stamp));
        ++log.m_stamped;
    }
    // The flag was read under the lock but the notification comes after it is released, so the
    // woken worker does not run straight into a lock its caller still holds. A worker in its short
    // pause needs no wake-up and finds the stamp within about 10 ms.
    if (wake)
        log.m_stampReady.notify_one();
}

// The worker: takes what the callers stamped, oldest first, a batch at a
// time.  While events come it looks for them every kStampPause without
// being woken (a wake-up would cost the caller a system call and often its
// processor); after kStampIdleRounds pauses without one it sleeps until the
// next caller wakes it.  Flush wakes it at once.
void OmbrixStatAccessLog::Work()
{
    constexpr auto kStampPause = std::chrono::milliseconds(10);
    // 100 empty pauses of 10 ms mean the worker sleeps after about one second without events.
    constexpr int kStampIdleRounds = 100;
    int idle = 0;
    // Swapped with the callers' list, so that both keep their room.
    std::vector<sStamp> batch;
    std::unique_lock<std::mutex> lock(m_stampLock);
    for (;;) {
        auto ready = [this] { return !m_stamps.empty(); };
        if (idle < kStampIdleRounds) {
            m_stampReady.wait_for(lock, kStampPause, ready);
        } else {
            // Set and cleared under m_stampLock, which the wait gives up only while it sleeps. A
            // caller that sees false can thus rely on the worker checking the list again by
            // itself.
            m_workerSleeps = true;
            m_stampReady.wait(lock, ready);
            m_workerSleeps = false;
        }
        if (m_stamps.empty()) {
            ++idle;
            continue;
        }
        idle = 0;
        // The batch is empty at this point, so the swap also empties the callers' list. The lock
        // is then released, and callers can go on stamping while the pairs are built and sent.
        batch.swap(m_stamps);
        const size_t taken = batch.size();
        lock.unlock();
        for (const sStamp& stamp : batch)
            _push(Pairs(stamp));
        batch.clear();
        _send();
        lock.lock();
        // Counted only after the batch is queued and _send has run, since Flush takes this number
        // as proof of both. All waiters are woken because several threads may be in Flush with
        // different targets.
        m_taken += taken;
        m_stampsTaken.notify_all();
    }
}

// The pairs of a stamped event: the caller's, then the platform, the name,
// the ids held when it was logged, its time and the version.
tStatParams OmbrixStatAccessLog::Pairs(const sStamp& stamp)
{
    const sLogIdentity& identity = *stamp.identity;
    tStatParams event;
    // Room for the seven pairs that can be added below: plfm, event, user_id, session_id,
    // timestamp, utc and ver.
    event.reserve(stamp.params.size() + 7);
    event = stamp.params;
    // SetStatParam replaces a pair of the same key, so a caller's own "plfm" or "event" parameter
    // is overwritten instead of appearing twice.
    SetStatParam(event, "plfm", "linux");
    SetStatParam(event, "event", stamp.name);
    if (!identity.userId.empty())
        SetStatParam(event, "user_id", identity.userId);
    if (!identity.sessionId.empty())
        SetStatParam(event, "session_id", identity.sessionId);
    SetStatParam(event, "timestamp", Decimal(stamp.time));
    SetStatParam(event, "utc", Decimal(stamp.time - static_cast<double>(GmtOffset(stamp.time))));
    if (!identity.version.empty())
        SetStatParam(event, "ver", identity.version);
    return event;
}

// Waits until every event stamped before the call has been queued and handed to _send. It does not
// wait for the service's answers.
void OmbrixStatAccessLog::Flush()
{
    OmbrixStatAccessLog& log = shared();
    std::unique_lock<std::mutex> lock(log.m_stampLock);
    // Before the first event there is no worker, and its id then equals that of no running thread,
    // so the test is also valid in that case.
    if (std::this_thread::get_id() == log.m_worker.get_id())
        return;  // the worker itself (it would wait for itself)
    // The target is fixed here, so events that other threads log during the wait do not prolong
    // it. With 5 stamped and 3 taken, the wait ends once m_taken reaches 5.
    const uint64_t stamped = log.m_stamped;
    if (log.m_taken >= stamped)
        return;
    log.m_stampReady.notify_one();
    log.m_stampsTaken.wait(lock, [&log, stamped] { return log.m_taken >= stamped; });
}

bool OmbrixStatAccessLog::_isJailBroken() { return false; }

void OmbrixStatAccessLog::_push(tStatParams event)
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_queue.push_back(std::move(event));
}

// A copy for the caller, taken after a Flush so that events logged just before are in it.
std::vector<tStatParams> OmbrixStatAccessLog::_queue()
{
    Flush();
    std::lock_guard<std::mutex> guard(m_queueLock);
    return m_queue;
}

void OmbrixStatAccessLog::_send()
{
    // The send lock, with a try: a sender at work sends this event too.
    if (m_sending.exchange(true))
        return;
    SendFirst();
}

// Sends the first event; its answer sends the next.  Holds the send lock
// until the round ends.
void OmbrixStatAccessLog::SendFirst()
{
    tStatParams event;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (!m_queue.empty())
            event = m_queue.front();
    }
    if (event.empty()) {
        EndRound();
        // An event a sender queued while this round ended goes now.
        bool more = false;
        {
            // A sender may have queued an event after the look at the queue above and given up
            // because m_sending was still set. Without this second look the event would wait for
            // the next one to be logged.
            std::lock_guard<std::mutex> guard(m_queueLock);
            more = !m_queue.empty();
        }
        if (more)
            _send();
        return;
    }
    // The callback holds its own copy of the event, since it can run after this call has returned.
    // Any failure ends the round without another try; the next logged event starts a new one.
    const bool sent = sendData(event, [this, event](const sHttpResponse& answer) {
        if (!answer.IsSuccess()) {
            if (answer.connected)
                LOG_WARNING("statistics: the service answered %ld; the events stay queued", answer.status);
            else
                LOG_WARNING("statistics: %s; the events stay queued", answer.error.c_str());
            EndRound();
            return;
        }
        {
            std::lock_guard<std::mutex> guard(m_queueLock);
            // Only the event that was answered is removed. If the queue was replaced meanwhile,
            // its new head is left in place.
            if (!m_queue.empty() && m_queue.front() == event)
                m_queue.erase(m_queue.begin());
        }
        SendFirst();
    });
    if (!sent)
        EndRound();  // no internet, or no address: the queue stays
}

// Returns what the HTTP client says about accepting the request; the outcome itself arrives
// through done. The code and key are copied so that g_logLock is not held during the send.
bool OmbrixStatAccessLog::sendData(const tStatParams& event, std::function<void(const sHttpResponse&)> done)
{
    std::string appCode, apiKey;
    {
        std::lock_guard<std::mutex> guard(g_logLock);
        appCode = g_appCode;
        apiKey = g_apiKey;
    }
    const std::string base = WithScheme(Setting("statistics.host"));
    sHttpRequest request;
    request.url = base.empty() ? std::string() : RequestUrl(base, appCode, apiKey, event);
    return cHttpClient::Shared().Send(request, std::move(done));
}

// Keeps what is left for a later run and gives the send lock back.  An
// event queued meanwhile by a sender that found the lock taken is sent by
// a new round.
void OmbrixStatAccessLog::EndRound()
{
    std::string stored;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        stored = EncodeQueue(m_queue);
    }
    cAppSettings& settings = cAppSettings::Shared();
    // The settings are saved only when the stored text differs. A round that sends everything
    // while nothing was stored therefore writes nothing.
    if (settings.GetText(kQueueKey) != stored) {
        if (stored.empty())
            settings.Erase(kQueueKey);
        else
            settings.Set(kQueueKey, stored);
        settings.Save();
    }
    // Must stay last: a new round may start and Restart may go on as soon as the flag falls, and
    // both count on the queue being stored by then.
    m_sending.store(false);
}

// The request's check value: the MD5 of "apiKey/appCode.log" in the URL form of base64. The 16
// digest bytes give 24 characters ending in "==", and without the padding 22 remain.
std::string OmbrixStatAccessLog::_hashRequest(const std::string& appCode, const std::string& apiKey)
{
    const std::string text = apiKey + "/" + appCode + ".log";
    const std::vector<unsigned char> digest = OmbrixAdditions::MD5Digest(text.data(), text.size());
    std::string hash = OmbrixAdditions::base64EncodedString(digest.data(), digest.size());
    std::string out;
    for (char c : hash) {
        if (c == '+')
            out += '-';
        else if (c == '/')
            out += '_';
        else if (c != '=')
            out += c;
    }
    return out;
}

std::string OmbrixStatAccessLog::RequestUrl(const std::string& base, const std::string& appCode,
                                            const std::string& apiKey, const tStatParams& event)
{
    tStatParams encoded;
    // Pairs without a valid value are left out of the request. Keys and values are encoded before
    // they are joined, so the separators themselves stay bare.
    for (const auto& p : event)
        if (isValidString(p.second))
            encoded.emplace_back(PercentEncode(p.first), PercentEncode(p.second));
    std::string address = base;
    // Trailing slashes go so that exactly one stands before the app code: "host//" becomes "host",
    // then "host/".
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address + "/" + PercentEncode(appCode) + ".log?" + OmbrixAdditions::implode(encoded, ":", ";") +
           "&md5=" + _hashRequest(appCode, apiKey);
}

// Writes the queue as one line: events parted by a space, pairs by '&', key and value by '='. Two
// events may read "event=a&plfm=linux event=b". The form depends on PercentEncode leaving none of
// these three characters bare.
std::string OmbrixStatAccessLog::EncodeQueue(const std::vector<tStatParams>& queue)
{
    std::string out;
    for (const tStatParams& event : queue) {
        if (!out.empty())
            out += ' ';
        std::string one;
        for (const auto& p : event) {
            if (!one.empty())
                one += '&';
            one += PercentEncode(p.first) + "=" + PercentEncode(p.second);
        }
        // An event without pairs still needs a word of its own, and a lone '&' serves as that;
        // DecodeQueue passes over it without counting it as damaged.
        out += one.empty() ? "&" : one;
    }
    return out;
}

// The reverse of EncodeQueue. One bad pair, with no '=', broken encoding or an empty key, discards
// its whole event, so no event is sent in part; the others are kept in order, and the discarded
// ones are counted for a single warning.
std::vector<tStatParams> OmbrixStatAccessLog::DecodeQueue(const std::string& text)
{
    std::vector<tStatParams> queue;
    std::istringstream words(text);
    std::string word;
    size_t skipped = 0;
    while (words >> word) {
        tStatParams event;
        bool ok = true;
        size_t start = 0;
        // For "a=1&b=2" the first '&' is at 3, giving "a=1" and start 4; no further '&' is found,
        // so the end 7 gives "b=2" and start 8, which ends the loop.
        while (ok && start <= word.size()) {
            size_t amp = word.find('&', start);
            if (amp == std::string::npos)
                amp = word.size();
            const std::string pair = word.substr(start, amp - start);
            start = amp + 1;
            if (pair.empty())
                continue;
            const size_t eq = pair.find('=');
            std::string key, value;
            if (eq == std::string::npos || !PercentDecode(pair.substr(0, eq), key) || !PercentDecode(pair.substr(eq + 1), value) ||
                key.empty())
                ok = false;
            else
                SetStatParam(event, key, value);
        }
        if (ok && !event.empty())
            queue.push_back(event);
        else if (word != "&")
            ++skipped;
    }
    if (skipped > 0)
        LOG_WARNING("statistics: %zu damaged entries of the stored queue were skipped", skipped);
    return queue;
}

// ---------------------------------------------------------------------------
// MobileAppTrackHelper
// ---------------------------------------------------------------------------

MobileAppTrackHelper& MobileAppTrackHelper::instance()
{
    static MobileAppTrackHelper* helper = new MobileAppTrackHelper();
    return *helper;
}

void MobileAppTrackHelper::ReportEvent(const std::string&) {}

// Takes the event's name from the "eventName" entry and logs the remaining entries as its
// parameters. A dictionary without that entry is ignored silently.
void MobileAppTrackHelper::ReportContagentEvent(const tStatParams& dictionary)
{
    bool found = false;
    const std::string name = GetStatParam(dictionary, "eventName", &found);
    if (dictionary.empty() || !found)
        return;
    tStatParams params;
    for (const auto& p : dictionary)
        if (p.first != "eventName")
            params.push_back(p);
    OmbrixStatistics::logEvent(name, params);
    LOG_MESSAGE("Contagent event %s, params %zu", name.c_str(), params.size());
}
