#pragma once
// Advertising and the offer wall: interstitials at named placements, and the
// offer wall whose completed offers come back as rewards.  Its bookkeeping
// is a global data block (id 2).
//
//     RewardAPI::instance()->ShowOffers("main_menu", REWARD_API_INTERSTITIAL);
//     RewardAPI::instance()->ShowOffers("store", REWARD_API_OFFERS);
//
// Rewards arrive as growing 64-bit stamps through OnReward, on the game
// thread: the first stamp ever is only a base line, each larger stamp is one
// reward, RewardAPIConsts::kEndOfBatch ends a batch (and shows the shared
// message "nag_screen/earn_reward" when a reward came in it).
//
// Block (version 1): u32 reserved (kept as loaded), u64 latest stamp,
// u32 reward count, u32 second reward count; version 0 lacks the reserved
// word, other versions are not read.
#include <cstdint>
#include <string>

#include "data_store.h"
#include "service_consts.h"
#include "singleton.h"

class RewardAPI : public Singletone<RewardAPI>, public IDataHolder {
public:
    static constexpr int kHolderId = 2;
    static constexpr int kHolderVersion = 1;

    RewardAPI();
    ~RewardAPI() override;

    void ShowOffers(const std::string& placement, RewardAPIConsts::RewardType type, const std::string& text1,
                    const std::string& text2, RewardAPIType api);
    // Type 2 (let availability choose) and no texts.
    void ShowOffers(const std::string& placement, RewardAPIType api);
    // A stamp from the offer service.
    void OnReward(unsigned long long stamp);

    unsigned long long GetLatestStamp() const { return m_latestStamp; }
    uint32_t GetRewardCount() const { return m_rewardCount; }
    uint32_t GetSecondRewardCount() const { return m_secondRewardCount; }
    bool IsRewardPending() const { return m_rewardPending; }

    void Load(const std::wstring& name, cStream* block, int version) override;
    void Save(const std::wstring& name, cStream* block) override;
    void CreateNew(const std::wstring& name) override;

private:
    unsigned long long m_latestStamp = 0;
    uint32_t m_rewardCount = 0;
    uint32_t m_secondRewardCount = 0;
    uint32_t m_reserved = 0;
    bool m_rewardPending = false;
};
