// Interstitials and the offer wall.  Interstitials are records of the "ads"
// log.  The offer wall in "local" mode answers from "offer_rewards.xml":
// offers are available while the file exists, and every request (and every
// activation of the app while a callback is kept) answers the service's
// clock as a base line at the first answer of the run, then each reward
// stamp, then the end of the batch.  Without the file, and in "off" and
// "log" mode, a request only ends its batch.
#include <chrono>
#include <mutex>
#include <vector>

#include "backend_internal.h"
#include "base_app.h"
#include "file.h"
#include "marketing_manager.h"
#include "service_backends.h"
#include "service_bridges.h"
#include "service_replies.h"

namespace {

const char kRewardsFile[] = "offer_rewards.xml";

class cOfferService {
public:
    void Keep(const cCallback<unsigned long long>& callback)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_kept = callback;
        }
        // Rewards are asked again whenever the app becomes active; the
        // application drops its handlers when it ends, so it is added again
        // with every request (an equal handler is not added twice).
        if (BaseApp* app = GetApplication())
            app->AddActivateHandler(MakeCallback(this, &cOfferService::OnActivate));
    }

    // Answers one rewards request (any thread).
    void Request()
    {
        std::vector<unsigned long long> stamps;
        sLocalRewards rewards;
        if (cServiceBackends::Mode("offers") == enServiceMode::Local &&
            rewards.Read(cServiceBackends::DataPath(kRewardsFile))) {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_answered) {
                stamps.push_back(rewards.has_server_time ? rewards.server_time : NowMilliseconds());
                m_answered = true;
            }
            stamps.insert(stamps.end(), rewards.stamps.begin(), rewards.stamps.end());
        }
        stamps.push_back(RewardAPIConsts::kEndOfBatch);
        PostServiceReply([this, stamps] { Deliver(stamps); });
    }

    void Restart()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_kept.reset();
        m_answered = false;
    }

private:
    void OnActivate(bool active)
    {
        bool kept = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            kept = !m_kept.empty();
        }
        if (active && kept)
            Request();
    }

    void Deliver(const std::vector<unsigned long long>& stamps)
    {
        cCallback<unsigned long long> callback;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            callback = m_kept;
        }
        for (unsigned long long stamp : stamps)
            callback(stamp);
    }

    static unsigned long long NowMilliseconds()
    {
        using namespace std::chrono;
        return static_cast<unsigned long long>(
            duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    }

    std::mutex m_lock;
    cCallback<unsigned long long> m_kept;
    bool m_answered = false;  // the base line went out in this run
};

// Never destroyed: answers may still be queued at exit.
cOfferService& Offers()
{
    static cOfferService* service = new cOfferService();
    return *service;
}

}  // namespace

void service_backend::RestartOffers()
{
    Offers().Restart();
    FlurryHelper::Restart();
}

void ShowCBInterstitial(const std::string& placement) { MarketingManager::init().ShowCBInterstitial(placement); }

bool IsFlurryAdsAvailable(const std::string& /*placement*/, RewardAPIConsts::RewardType /*type*/)
{
    return cServiceBackends::Mode("offers") == enServiceMode::Local &&
           cFileSystem::IsFileExists(cServiceBackends::DataPath(kRewardsFile));
}

void ShowFlurryOffers(const std::string& placement, RewardAPIConsts::RewardType type,
                      const cCallback<unsigned long long>& on_reward, const std::string& text1,
                      const std::string& text2)
{
    if (cServiceBackends::Mode("offers") == enServiceMode::Log)
        cServiceBackends::Log("offers", "ShowFlurryOffers",
                              {{"placement", placement}, {"type", service_backend::Number(type)}, {"text1", text1},
                               {"text2", text2}});
    Offers().Keep(on_reward);
    FlurryHelper::instance().KeepRewardCallback(on_reward);
    if (!IsFlurryAdsAvailable(placement, type))
        FlurryHelper::instance().ShowOffer({placement, service_backend::Number(type), text1, text2});
    Offers().Request();
}
