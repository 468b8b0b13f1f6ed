/*
 * Turns app start, activation and offer events into records for named service back ends, and
 * fetches install stamps from a rewards server. MarketingManager reads ids from the settings,
 * skips a service whose id is missing, and reports offer results to its delegate. FlurryHelper
 * keeps one reward callback and allows one HTTP request at a time. The answer's Date header and
 * XML body become a list of millisecond stamps, closed by an all-ones value and handed to the
 * callback through a posted reply. The callback must be kept before the app becomes active, or
 * activation sends no request.
 */
#include "marketing_manager.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app_settings.h"
#include "backend_internal.h"
#include "http_client.h"
#include "kg_utils.h"
#include "log.h"
#include "native_ui.h"
#include "platform.h"
#include "service_backends.h"
#include "service_replies.h"
#include "stream.h"
#include "utils.h"
#include "xml.h"

namespace {

// Set inside the one-time initialiser of init(), and nothing sets it back, so it stays true for
// the rest of the process.
std::atomic<bool> g_initCalled{false};
// Server time in milliseconds from an answer's Date header. 0 means not known yet, which makes the
// next answer read its header.
std::atomic<unsigned long long> g_lastInstallTime{0};

// End mark of a batch of stamps. AddStamp takes nothing above the signed 64-bit maximum, so a
// parsed stamp cannot be mistaken for it.
constexpr unsigned long long kAllOnes = ~0ull;

std::string Setting(const char* key) { return cAppSettings::Shared().GetText(key); }

// Only Log mode writes anything. In every other mode the call is dropped here, so callers need no
// check of their own.
void Record(const char* service, const char* call, const cServiceBackends::tFields& fields)
{
    if (cServiceBackends::Mode(service) == enServiceMode::Log)
        cServiceBackends::Log(service, call, fields);
}

// An install stamp of the answer: a decimal number of milliseconds since
// 1970.  Below 0 it is no time at all (and as an unsigned stamp it would
// pass every real one, or end the batch at -1): refused, like text that is
// not a number.
void AddStamp(const std::string& text, std::vector<unsigned long long>& out)
{
    char* end = nullptr;
    // strtoll reports overflow only through errno and never clears it, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Trailing text such as "12ab" leaves end short of the terminator. Empty text would pass that
    // test and count as 0, hence its own check.
    if (text.empty() || errno != 0 || end == nullptr || *end != '\0')
        return;
    if (value < 0) {
        LOG_WARNING("rewards: skipped the install stamp %lld (below 0)", value);
        return;
    }
    out.push_back(static_cast<unsigned long long>(value));
}

// Every "installTimestamp" under `root` (itself included), in document
// order, without recursion: an answer may nest deeper than the worker's
// stack allows.
void CollectStamps(const cXmlNode* root, std::vector<unsigned long long>& out)
{
    // For a root A with children B and D, where B holds C, the walk visits A, B, C and D, then
    // climbs back to A and ends.
    const cXmlNode* node = root;
    while (node != nullptr) {
        if (node->name == "installTimestamp")
            AddStamp(node->value, out);
        if (node->first_child() != nullptr) {
            node = node->first_child();
            continue;
        }
        // Climbs to the nearest ancestor that has a next sibling. The root is tested first, so the
        // walk never leaves the subtree for the root's own siblings.
        while (node != root && node->next() == nullptr)
            node = node->parent();
        node = node == root ? nullptr : node->next();
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// MarketingManager
// ---------------------------------------------------------------------------

MarketingManager& MarketingManager::init()
{
    // A local static is initialised once even when threads race. The object is never deleted, so
    // references stay valid through process exit.
    static MarketingManager* manager = [] {
        g_initCalled.store(true);
        LOG_MESSAGE("interstitial service set up");
        return new MarketingManager();
    }();
    return *manager;
}

bool MarketingManager::initCalled() { return g_initCalled.load(); }

// The integrations are independent: one with an empty id is skipped and the rest still run.
void MarketingManager::initOtherMarketingSystems()
{
    const std::string name = Setting("product_display_name");
    const std::string push = Setting("pushwoosh_id");
    if (!push.empty()) {
        LOG_MESSAGE("push service %s for %s", push.c_str(), name.c_str());
        Record("offers", "RegisterForPush", {{"types", "7"}, {"name", name}});
    }
    const float version = GetOsVersion();
    const std::string tapjoyId = Setting("tapjoy_id");
    const std::string tapjoyKey = Setting("tapjoy_key");
    // The version is cut to a whole number, so 3.9 counts as 3 and is refused, while 4.0 is the
    // first to pass. Both the id and the key are needed.
    if (static_cast<int>(version) > 3 && !tapjoyId.empty() && !tapjoyKey.empty())
        Record("offers", "ConnectOfferNetwork", {});
    const std::string sponsor = Setting("sponsor_pay_id");
    if (!sponsor.empty())
        Record("offers", "StartOfferWall", {{"app", sponsor}});
    if (!Setting("apps_flyer_id").empty())
        Record("attribution", "StartTracker", {{"app", KGUtils::GetAppID()}});
}

void MarketingManager::appDidBecomeActive()
{
    // This test covers the tracker only. StartCBSession checks its own two settings.
    if (!Setting("apps_flyer_id").empty()) {
        Record("attribution", "TrackAppLaunch", {});
        Record("attribution", "GetConversionData", {});
    }
    StartCBSession();
}

void MarketingManager::StartCBSession()
{
    if (Setting("chartboost_id").empty() || Setting("chartboost_signature").empty())
        return;
    // The session start is recorded ahead of the two cache calls that belong to it.
    Record("ads", "StartCBSession", {});
    CacheCBMoreApps();
    CacheCBInterstitial();
}

void MarketingManager::ShowCBInterstitial(const std::string& location)
{
    Record("ads", "ShowCBInterstitial", {{"placement", location}});
}

void MarketingManager::ShowInterstitial()
{
    // A set flag blocks the call. It is set before the show, so a repeat does nothing while it
    // stays set.
    if (m_canShow)
        return;
    m_canShow = true;
    ShowCBInterstitial(std::string());
}

void MarketingManager::ShowCBMoreApps() { Record("ads", "ShowCBMoreApps", {}); }
void MarketingManager::CacheCBInterstitial() { Record("ads", "CacheCBInterstitial", {}); }
void MarketingManager::CacheCBMoreApps() { Record("ads", "CacheCBMoreApps", {}); }

void MarketingManager::StartSponsorPay(const std::vector<std::string>& args)
{
    if (args.empty())
        return;
    // Kept for the delegate: the wall and currency results below report this id, not one passed
    // with them.
    m_currentSPAppID = args[0];
    // User and token count only as a pair. With two arguments the user is recorded as empty and
    // has_token as "0".
    const bool credentials = args.size() >= 3;
    // The record says whether there is a token but never holds the token itself.
    Record("offers", "StartOfferWall",
           {{"app", args[0]}, {"user", credentials ? args[1] : ""}, {"has_token", credentials && !args[2].empty() ? "1" : "0"}});
}

void MarketingManager::ShowSponsorPayOfferwall(const std::vector<std::string>& args)
{
    // Needs at least three arguments. With fewer, nothing is recorded and the delegate hears
    // nothing.
    if (args.size() <= 2)
        return;
    LOG_MESSAGE("show sponsorpay offerwall %s", args[0].c_str());
    Record("offers", "ShowOfferWall", {{"app", args[0]}, {"user", args[1]}});
    // No wall is drawn here: it closes at once.
    offerWallFinished(0);
}

void MarketingManager::requestSponsorPayCurrency(const std::vector<std::string>& args)
{
    if (args.size() <= 2)
        return;
    LOG_MESSAGE("sponsorpay request currency %s", args[0].c_str());
    // Comes first because it stores the app id that currencyFailed or currencyReceived passes on.
    StartSponsorPay(args);
    Record("offers", "RequestCurrency", {{"app", args[0]}});
    // The delegate is called before this method returns: with a failure when the service is off,
    // otherwise with a success of 0 coins.
    if (cServiceBackends::Mode("offers") == enServiceMode::Off)
        currencyFailed();
    else
        currencyReceived(0.0);
}

// The pointer is not owned. The delegate must outlive its use here or be replaced, and null is
// allowed because each report tests for it.
void MarketingManager::setDelegate(SponsorpayDelegate* delegate)
{
    LOG_MESSAGE("set sponsorpay delegate");
    m_delegate = delegate;
}

// The status reaches only the log; the delegate is told just that the wall closed.
void MarketingManager::offerWallFinished(int status)
{
    LOG_MESSAGE("offerWallViewController isFinishedWithStatus %d, is delegate %d", status, m_delegate != nullptr ? 1 : 0);
    if (m_delegate != nullptr)
        m_delegate->OnOfferWallClosed(m_currentSPAppID);
}

void MarketingManager::currencyReceived(double coins)
{
    LOG_MESSAGE("sponsorpay request currency success %f", coins);
    // The first argument is the result code: 0 here for success, 1 in currencyFailed.
    if (m_delegate != nullptr)
        m_delegate->OnCurrencyResult(0, m_currentSPAppID, coins);
}

void MarketingManager::currencyFailed()
{
    LOG_MESSAGE("sponsorpay request currency failed");
    if (m_delegate != nullptr)
        m_delegate->OnCurrencyResult(1, m_currentSPAppID, 0.0);
}

// ---------------------------------------------------------------------------
// FlurryHelper
// ---------------------------------------------------------------------------

FlurryHelper& FlurryHelper::instance()
{
    static FlurryHelper* helper = new FlurryHelper();
    return *helper;
}

// Forgets the callback, the outstanding request and the server time, so the next answer reads its
// Date header again.
void FlurryHelper::Restart()
{
    FlurryHelper& f = instance();
    std::lock_guard<std::mutex> guard(f.m_lock);
    f.m_callback.reset();
    f.m_connection = false;
    g_lastInstallTime.store(0);
}

void FlurryHelper::KeepRewardCallback(const cCallback<unsigned long long>& callback)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_callback = callback;
}

// Returns a copy so that the caller runs it without holding m_lock. The mutex is not recursive,
// and a callback that called KeepRewardCallback under it would block itself.
cCallback<unsigned long long> FlurryHelper::RewardCallback()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_callback;
}

bool FlurryHelper::checkAnyOffersAvailable(const std::string&) { return false; }

void FlurryHelper::ShowOffer(const std::vector<std::string>& args)
{
    // The result is not used: the check is false for any name, so the apology is shown every time.
    checkAnyOffersAvailable(args.empty() ? std::string() : args[0]);
    sNativeAlert alert;
    alert.message = "Sorry, no rewards are currently available.";
    alert.cancel = "OK";
    // A negative button means that ShowNativeAlert presses nothing when no UI can show the alert.
    alert.headless_button = -1;
    ShowNativeAlert(alert);
}

void FlurryHelper::SetFlurryUserId(const std::string& id)
{
    // The id goes only to the log, and not even there when this feature is supported.
    if (!isFeaturesSupported("ZVQ_GAME"))
        LOG_MESSAGE("set flurry user id %s", id.c_str());
}

std::string FlurryHelper::getOrientationString(int orientation)
{
    switch (orientation) {
    case 1: return "portrait";
    case 2: return "portraitUpsideDown";
    case 4: return "landscapeLeft";
    // 3 and every unlisted number end here, so the result is never empty.
    default: return "landscapeRight";
    }
}

void FlurryHelper::onAppBecomeActive()
{
    // Without a callback nobody would receive the stamps, so no request is made.
    if (!RewardCallback().empty())
        RequestRewards();
}

bool FlurryHelper::IsRequestOutstanding()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_connection;
}

unsigned long long FlurryHelper::LastInstallTime() { return g_lastInstallTime.load(); }

std::string FlurryHelper::RewardsUrl(const std::string& host, bool forLog)
{
    std::string base = WithScheme(host);
    // Trailing slashes go, because the path added below begins with its own.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    if (base.empty())
        return base;
    // The log variant puts stars in place of the access code, the key and the device id, so the
    // real values stay out of the log.
    const auto value = [forLog](const std::string& v) { return forLog ? std::string("***") : PercentEncode(v); };
    return base + "/rewards/Installs?apiAccessCode=" + value(Setting("flurry_access_code")) +
           "&apiKey=" + value(Setting("flurry_id")) + "&UDID=" + value(KGUtils::GetUdId()) +
           "&phoneIdPrefix=IPHONE";
}

// Gives seconds since 1970, or 0 for a date that cannot be read. "Sun, 06 Nov 1994 08:49:37 GMT"
// gives 784111777.
unsigned long long FlurryHelper::ParseDateHeader(const std::string& date)
{
    // "EEE, d MMM yyyy HH:mm:ss zzzz" in the "en_US" locale: the parts are
    // read by hand, so the process's locale plays no part.
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Each buffer is one larger than the width in its conversion below, which leaves room for the
    // terminator.
    char weekday[8] = {0}, month[8] = {0}, zone[16] = {0};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    // All eight parts must be present: a date without a zone yields seven and is refused. The
    // weekday is read but not compared with the date.
    if (std::sscanf(date.c_str(), "%7[A-Za-z], %d %7[A-Za-z] %d %d:%d:%d %15s", weekday, &day, month, &year, &hour,
                    &minute, &second, zone) != 8)
        return 0;
    int monthIndex = -1;
    for (int i = 0; i < 12; ++i)
        if (std::strcmp(month, kMonths[i]) == 0)
            monthIndex = i;
    // Second 60 is let through for a leap second; timegm carries it into the next minute.
    if (monthIndex < 0 || day < 1 || day > 31 || year < 1970 || year > 9999 || hour > 23 || minute > 59 ||
        second > 60 || hour < 0 || minute < 0 || second < 0)
        return 0;
    long offset = 0;  // seconds east of GMT
    const std::string z = zone;
    if (z == "GMT" || z == "UTC" || z == "Z") {
        offset = 0;
    } else {
        // The sign may follow "GMT", as in "GMT+02:00", or open the zone, as in "+0200". Other
        // zone names are refused.
        size_t at = z.compare(0, 3, "GMT") == 0 ? 3 : 0;
        if (at >= z.size() || (z[at] != '+' && z[at] != '-'))
            return 0;
        const int sign = z[at] == '-' ? -1 : 1;
        int hh = 0, mm = 0;
        const std::string digits = z.substr(at + 1);
        // "02:00" fits the first form. "0200" stops at the missing colon with one number, and the
        // second form then reads 2 and 0, giving 7200 seconds.
        if (std::sscanf(digits.c_str(), "%2d:%2d", &hh, &mm) == 2 || std::sscanf(digits.c_str(), "%2d%2d", &hh, &mm) == 2)
            offset = sign * (hh * 3600L + mm * 60L);
        else
            return 0;
    }
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = monthIndex;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm takes the fields as GMT whatever the process's time zone. 10:00 at +0200 becomes
    // 08:00 once the 7200 seconds are taken off.
    const long long seconds = static_cast<long long>(timegm(&t)) - offset;
    return seconds > 0 ? static_cast<unsigned long long>(seconds) : 0;
}

std::vector<unsigned long long> FlurryHelper::ParseInstallTimestamps(const std::string& body)
{
    std::vector<unsigned long long> stamps;
    cMemoryStream stream;
    stream.write(body.data(), static_cast<unsigned long>(body.size()));
    // The write moved the position to the end, so it is set back for the load to start at the
    // first byte.
    stream.seek(0, SEEK_OFFSET_BEGIN);
    cXmlFile file;
    // An unreadable body gives an empty list, so the caller still closes its batch with the end
    // mark.
    if (!file.Load(&stream)) {
        LOG_WARNING("rewards: the answer is not XML");
        return stamps;
    }
    CollectStamps(file.root(), stamps);
    return stamps;
}

void FlurryHelper::Deliver(const std::vector<unsigned long long>& values)
{
    // Game thread: the callback as it is at the time of delivery.
    PostServiceReply([values] {
        // Fetched once per batch, so all its values go to the same callback even if another one is
        // kept meanwhile.
        cCallback<unsigned long long> callback = FlurryHelper::instance().RewardCallback();
        for (unsigned long long v : values)
            callback(v);
    });
}

void FlurryHelper::RequestRewards()
{
    const std::string host = Setting("rewards.host");
    {
        // The flag is tested and set under one lock, so two callers cannot both send. With no host
        // set, nothing is sent or delivered.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_connection || host.empty())
            return;
        m_connection = true;
    }
    sHttpRequest request;
    request.url = RewardsUrl(host, false);
    request.headers.push_back("Accept: application/xml");
    LOG_MESSAGE("request flurry rewards %s", RewardsUrl(host, true).c_str());
    const bool sent = cHttpClient::Shared().Send(request, [this](const sHttpResponse& answer) {
        std::vector<unsigned long long> values;
        // A failed connection adds no stamps, but the batch is still delivered with its end mark.
        if (!answer.connected) {
            LOG_MESSAGE("flurry connection error!!!!");
        } else {
            // Only while no server time is known. That time then goes ahead of the stamps:
            // 784111777 seconds are delivered as 784111777000.
            if (g_lastInstallTime.load() == 0) {
                LOG_MESSAGE("rsponse %ld, %zu headers", answer.status, answer.headers.size());
                const std::string date = answer.Header("Date");
                LOG_MESSAGE("response date %s", date.c_str());
                const unsigned long long seconds = ParseDateHeader(date);
                LOG_MESSAGE("formatted date %s, %f", date.c_str(), static_cast<double>(seconds));
                g_lastInstallTime.store(seconds * 1000ull);
                values.push_back(seconds * 1000ull);
            }
            // The whole body, read once.
            for (unsigned long long stamp : ParseInstallTimestamps(answer.body))
                values.push_back(stamp);
        }
        // Goes in last, after the stamps, so the receiver can tell that the batch is complete.
        values.push_back(kAllOnes);
        {
            // Cleared before delivery, so a callback that asks for rewards again is not turned
            // away by the old request.
            std::lock_guard<std::mutex> guard(m_lock);
            m_connection = false;
        }
        Deliver(values);
    });
    // Nothing was sent, so this branch clears the flag and delivers the lone end mark itself.
    if (!sent) {
        LOG_MESSAGE("Flurry connection creation failed!");
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_connection = false;
        }
        Deliver({kAllOnes});
    }
}

// One value without an end mark, just above the known server time: 784111777000 gives
// 784111777001.
void FlurryHelper::videoDidFinish() { Deliver({g_lastInstallTime.load() + 1}); }
