#pragma once
// The app layer's glue to the outside marketing services:
//
//   MarketingManager  made by the app delegate at the end of its start-up:
//                     starts push notifications, the offer network, the
//                     offer wall and the install-attribution tracker from
//                     the settings' ids; at every activation reports the
//                     launch to the tracker and starts interstitials; shows
//                     interstitials by location; carries the offer wall's
//                     currency query.
//   FlurryHelper      the analytics service's offer prompt and its rewards
//                     query, which reads the install timestamp from the
//                     service.
//
// The outside services are the per-service back ends (service_backends.h):
// push and the offer network and wall are records of "offers", the
// tracker of "attribution", interstitials of "ads" (each only under "log";
// a missing or empty id skips its service).  The engine's bridges
// (ShowCBInterstitial, ShowFlurryOffers, IsFlurryAdsAvailable) go through
// here.
//
// The rewards query: a GET of
//
//     <rewards.host>/rewards/Installs?apiAccessCode=..&apiKey=..&UDID=..&phoneIdPrefix=IPHONE
//
// with "flurry_access_code", "flurry_id" and the device id, each encoded
// once; the log shows the address with those three values hidden.  The
// answer's "Date" header (the first answer of the run) gives milliseconds
// since 1970, every "installTimestamp" element of the whole body an install
// stamp (one below 0 is refused: it is no time, and as an unsigned stamp it
// would pass every later reward or end the batch), and the end of the request (or its failure) the all-ones value:
// each is handed to the stored reward callback on the game thread.
//
//     FlurryHelper::instance().KeepRewardCallback(callback);  // ShowFlurryOffers
//     FlurryHelper::instance().RequestRewards();
#include <mutex>
#include <string>
#include <vector>

#include "callback.h"

class eaglAppDelegate;

// The offer wall's results, for an engine-side receiver (none is set).
class SponsorpayDelegate {
public:
    virtual ~SponsorpayDelegate() = default;
    virtual void OnOfferWallClosed(std::string& appId) = 0;
    virtual void OnCurrencyResult(int status, std::string& appId, double coins) = 0;
};

class MarketingManager {
public:
    // On its first call only: the process-wide manager.  Later calls answer
    // the same one.
    static MarketingManager& init();
    static bool initCalled();

    // Keeps the app delegate (not owned).
    void setEaglDelegate(eaglAppDelegate* delegate) { m_eaglDelegate = delegate; }
    eaglAppDelegate* eaglDelegate() const { return m_eaglDelegate; }
    void initOtherMarketingSystems();
    void appDidBecomeActive();
    void StartCBSession();
    void ShowCBInterstitial(const std::string& location);
    // One interstitial per process.
    void ShowInterstitial();
    void ShowCBMoreApps();
    void CacheCBInterstitial();
    void CacheCBMoreApps();
    // {app id[, user id, security token]}.
    void StartSponsorPay(const std::vector<std::string>& args);
    void ShowSponsorPayOfferwall(const std::vector<std::string>& args);
    void requestSponsorPayCurrency(const std::vector<std::string>& args);
    void setDelegate(SponsorpayDelegate* delegate);

    // The offer wall's answers.
    void offerWallFinished(int status);
    void currencyReceived(double coins);
    void currencyFailed();

    const std::string& currentSPAppID() const { return m_currentSPAppID; }

private:
    MarketingManager() = default;
    SponsorpayDelegate* m_delegate = nullptr;
    eaglAppDelegate* m_eaglDelegate = nullptr;
    std::string m_currentSPAppID;
    bool m_canShow = false;
};

class FlurryHelper {
public:
    static FlurryHelper& instance();

    // The stored reward callback (replaced by every ShowFlurryOffers).
    void KeepRewardCallback(const cCallback<unsigned long long>& callback);
    cCallback<unsigned long long> RewardCallback();

    // {placement, type, text1, text2}: no offer is ever available here, so
    // the alert "Sorry, no rewards are currently available." is shown.
    void ShowOffer(const std::vector<std::string>& args);
    bool checkAnyOffersAvailable(const std::string& placement);
    void SetFlurryUserId(const std::string& id);
    void ReportToFlurryFull() {}
    // 1 "portrait", 2 "portraitUpsideDown", 4 "landscapeLeft", else "landscapeRight".
    static std::string getOrientationString(int orientation);
    // When a reward callback is kept: RequestRewards.
    void onAppBecomeActive();
    // Nothing while a request is outstanding or without "rewards.host".
    void RequestRewards();
    void videoDidFinish();

    // The rewards answer (what the request's answer is read with; tests and
    // the fuzz harness call them directly): the "Date" header as seconds
    // since 1970 (0 when it does not parse), and the install stamps of the
    // body, in document order (a stamp below 0 or not a number is skipped).
    static unsigned long long ParseDateHeader(const std::string& date);
    static std::vector<unsigned long long> ParseInstallTimestamps(const std::string& body);
    // The request's address, and the same with the secrets hidden.
    static std::string RewardsUrl(const std::string& host, bool forLog);

    static unsigned long long LastInstallTime();
    bool IsRequestOutstanding();
    // Forgets the run's state (tests).
    static void Restart();

private:
    FlurryHelper() = default;
    void Deliver(const std::vector<unsigned long long>& values);

    std::mutex m_lock;
    cCallback<unsigned long long> m_callback;
    bool m_connection = false;
};
