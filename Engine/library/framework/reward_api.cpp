/*
 * Shows reward offers and counts the rewards that come back. ShowOffers picks an offer kind,
 * passes OnReward as the callback and reports what was available. OnReward takes one stamp per
 * call, with a special stamp closing the batch, and counts only stamps newer than the latest one
 * it holds. That stamp and the counts go through Save and Load, so rewards counted before are not
 * counted again after a load.
 */
#include "reward_api.h"

#include <cstdio>
#include <cstdlib>

#include "callback.h"
#include "framework_hooks.h"
#include "log.h"
#include "platform.h"
#include "reporting_api.h"
#include "service_bridges.h"
#include "stream.h"
#include "text_manager.h"

namespace {

// Result codes of event 1000019 beyond the offer kinds 0 and 1.
constexpr int kResultUnavailable = 2;
constexpr int kResultOffline = 3;

std::string IntText(long long value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%lli", value);
    return text;
}

}  // namespace

RewardAPI::RewardAPI()
{
    if (ProfileManagerBase* registry = ProfileManagerBase::GetRegistry())
        registry->RegisterDataHolder(kHolderId, this, true, false, kHolderVersion);
}

RewardAPI::~RewardAPI() = default;

void RewardAPI::ShowOffers(const std::string& placement, RewardAPIType api)
{
    ShowOffers(placement, RewardAPIConsts::REWARD_ANY, std::string(), std::string(), api);
}

void RewardAPI::ShowOffers(const std::string& placement, RewardAPIConsts::RewardType type, const std::string& text1,
                           const std::string& text2, RewardAPIType api)
{
    if (api == REWARD_API_INTERSTITIAL) {
        ShowCBInterstitial(placement);
        return;
    }
    if (api != REWARD_API_OFFERS)
        return;
    // With both kinds available one is drawn at random. With neither, kind 0 is taken, and the
    // result below becomes kResultUnavailable when online.
    if (type == RewardAPIConsts::REWARD_ANY) {
        const bool kind0 = IsFlurryAdsAvailable(placement, RewardAPIConsts::REWARD_KIND_0);
        const bool kind1 = IsFlurryAdsAvailable(placement, RewardAPIConsts::REWARD_KIND_1);
        if (kind0 && kind1)
            type = static_cast<RewardAPIConsts::RewardType>(std::rand() % 2);
        else
            type = kind1 ? RewardAPIConsts::REWARD_KIND_1 : RewardAPIConsts::REWARD_KIND_0;
    }
    int result = kResultOffline;
    if (IsInternetConnection())
        result = IsFlurryAdsAvailable(placement, type) ? static_cast<int>(type) : kResultUnavailable;
    ShowFlurryOffers(placement, type, MakeCallback(this, &RewardAPI::OnReward), text1, text2);
    ReportingEvent event(ReportingAPIConsts::EVENT_OFFERS);
    event.SetValue(1, result);
}

void RewardAPI::OnReward(unsigned long long stamp)
{
    // However many rewards a batch brings, one message is shown, and none if nothing was counted.
    if (stamp == RewardAPIConsts::kEndOfBatch) {
        if (m_rewardPending)
            ShowFrameworkMessage(std::wstring(),
                                 Singletone<cTextManager>::instance()->get_text("nag_screen/earn_reward"));
        m_rewardPending = false;
        return;
    }
    // The first stamp only sets the starting point. If it is 100, a later 100 is ignored, 105
    // counts, and 103 after that is too old.
    if (m_latestStamp == 0) {
        m_latestStamp = stamp;  // the base line
        return;
    }
    if (stamp <= m_latestStamp)
        return;
    LOG_MESSAGE("RewardAPI::OnReward");
    m_latestStamp = stamp;
    ++m_rewardCount;
    ++m_secondRewardCount;
    m_rewardPending = true;
    ReportingEvent event(ReportingAPIConsts::EVENT_OFFERS);
    event.SetValue(2, 0);
    // Replaced before the next value is set, so parameter 3 can take a different number for its
    // own @N@.
    event.ReplaceString("N", IntText(m_rewardCount));
    event.SetValue(3, 0);
    event.ReplaceString("N", IntText(Singletone<ReportingAPI>::instance()->GetDiscreteGameTime()));
}

void RewardAPI::Load(const std::wstring& /*name*/, cStream* block, int version)
{
    if (block == nullptr || (version != 0 && version != 1))
        return;
    // Version 0 data has no m_reserved in front of the stamp.
    if (version == 1)
        m_reserved = block->get<uint32_t>();
    unsigned char stamp[8];
    m_latestStamp = 0;
    // Lowest byte first: hex bytes 34 12 and six zeros give 0x1234. A short read leaves 0, so the
    // next stamp becomes the base line.
    if (block->read(stamp, 8) == 8)
        for (int i = 7; i >= 0; --i)
            m_latestStamp = (m_latestStamp << 8) | stamp[i];
    m_rewardCount = block->get<uint32_t>();
    m_secondRewardCount = block->get<uint32_t>();
}

void RewardAPI::Save(const std::wstring& /*name*/, cStream* block)
{
    if (block == nullptr)
        return;
    // This is the layout Load reads for version 1, so m_reserved must come first.
    block->put(m_reserved);
    unsigned char stamp[8];
    for (int i = 0; i < 8; ++i)
        stamp[i] = static_cast<unsigned char>(m_latestStamp >> (8 * i));
    block->write(stamp, 8);
    block->put(m_rewardCount);
    block->put(m_secondRewardCount);
}

void RewardAPI::CreateNew(const std::wstring& /*name*/) { }
