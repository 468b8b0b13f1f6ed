// Offers and interstitials: the reward stamps (a base line first, growing
// stamps, the end of a batch with its message), the request and its
// analytics result code, the local offer service reading its rewards file
// and asking again when the app becomes active, and the saved block.
#include <gtest/gtest.h>

#include <string>

#include "base_app.h"
#include "data_store.h"
#include "reward_api.h"
#include "stream.h"
#include "support_services.h"
#include "support_templates.h"
#include "text_manager.h"

namespace {

using namespace service_templates;

constexpr unsigned long long kEnd = RewardAPIConsts::kEndOfBatch;

class RewardTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        UseTemplates(kEngineEvents, kGameEvents);
        rewards = RewardAPI::instance();
    }
    void WriteRewards(const std::string& xml) { dir.Write("services/offer_rewards.xml", xml); }
    RewardAPI* rewards = nullptr;
};

TEST_F(RewardTest, TheFirstStampIsABaseLineAndOnlyGrowingStampsAreRewards)
{
    const struct {
        unsigned long long stamp;
        unsigned long long latest;
        uint32_t count;
        bool pending;
        size_t messages;
    } steps[] = {
        {1000, 1000, 0, false, 0},  // the base line
        {1000, 1000, 0, false, 0},  // not newer
        {999, 1000, 0, false, 0},   // older
        {1500, 1500, 1, true, 0},   // one reward
        {kEnd, 1500, 1, false, 1},  // the batch ends: the message once
        {kEnd, 1500, 1, false, 1},  // a second end shows nothing
        {0x100000000ull, 0x100000000ull, 2, true, 1},  // compared as 64-bit values
        {1600, 0x100000000ull, 2, true, 1},
        {kEnd, 0x100000000ull, 2, false, 2},
    };
    ClearLog("analytics");
    for (const auto& s : steps) {
        rewards->OnReward(s.stamp);
        EXPECT_EQ(rewards->GetLatestStamp(), s.latest) << s.stamp;
        EXPECT_EQ(rewards->GetRewardCount(), s.count) << s.stamp;
        EXPECT_EQ(rewards->GetSecondRewardCount(), s.count) << s.stamp;
        EXPECT_EQ(rewards->IsRewardPending(), s.pending) << s.stamp;
        EXPECT_EQ(Messages().size(), s.messages) << s.stamp;
    }
    EXPECT_EQ(Messages().front(), "|");  // an empty title; the text of "nag_screen/earn_reward" (none loaded)
    // Each reward is reported with its count and the game-time step.
    EXPECT_EQ(Records("analytics"), (Lines{"ReportToDuzirAPI api=0 name=offers timed=0 p:reward=reward 1 p:time=at 1",
                                           "ReportToDuzirAPI api=0 name=offers timed=0 p:reward=reward 2 p:time=at 1"}));
}

TEST_F(RewardTest, ShowingOffersReportsWhetherTheyCouldBeShown)
{
    Set("service.offers", "log");
    Set("service.ads", "log");
    const struct {
        const char* what;
        bool online;
        bool local_file;
        RewardAPIConsts::RewardType type;
        const char* result;
        const char* shown_type;
    } cases[] = {
        {"offline", false, false, RewardAPIConsts::REWARD_ANY, "offline", "0"},
        {"online, none available", true, false, RewardAPIConsts::REWARD_ANY, "unavailable", "0"},
        {"online, a kind asked for", true, false, RewardAPIConsts::REWARD_KIND_1, "unavailable", "1"},
    };
    for (const auto& c : cases) {
        ClearLog("analytics");
        ClearLog("offers");
        Set("internet", c.online ? "1" : "0");
        rewards->ShowOffers("store", c.type, "a", "b", REWARD_API_OFFERS);
        EXPECT_EQ(Records("offers"),
                  Lines{std::string("ShowFlurryOffers placement=store type=") + c.shown_type + " text1=a text2=b"})
            << c.what;
        EXPECT_EQ(Records("analytics"), Lines{std::string("ReportToDuzirAPI api=0 name=offers timed=0 p:result=") + c.result})
            << c.what;
        // The request ends its batch at the next frame even without offers.
        EXPECT_EQ(NextFrame(), 1u);
    }
    // Kinds available on the local service: both, so one of them is chosen.
    Set("service.offers", "local");
    WriteRewards("<rewards/>");
    ClearLog("analytics");
    rewards->ShowOffers("menu", REWARD_API_OFFERS);
    const Lines sent = Records("analytics");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0] == "ReportToDuzirAPI api=0 name=offers timed=0 p:result=kind0" ||
                sent[0] == "ReportToDuzirAPI api=0 name=offers timed=0 p:result=kind1")
        << sent[0];

    // Interstitials go to the advertising service only; other kinds to none.
    ClearLog("analytics");
    rewards->ShowOffers("level 3", REWARD_API_INTERSTITIAL);
    rewards->ShowOffers("nowhere", static_cast<RewardAPIType>(7));
    EXPECT_EQ(Records("ads"), Lines{"ShowCBInterstitial placement=level 3"});
    EXPECT_EQ(Records("analytics"), Lines{});
}

TEST_F(RewardTest, TheLocalServiceAnswersFromItsFileAndAsksAgainOnActivation)
{
    Set("service.offers", "local");
    WriteRewards("<rewards server_time=\"1000\"><reward stamp=\"1500\"/><reward stamp=\"900\"/>"
                 "<reward stamp=\"oops\"/><reward stamp=\"1500\"/></rewards>");
    rewards->ShowOffers("store", REWARD_API_OFFERS);
    EXPECT_EQ(rewards->GetLatestStamp(), 0u);  // nothing inside the call
    NextFrame();
    // Base line 1000, then 900 (older, ignored) and 1500 (one reward), then
    // the end of the batch with its message.
    EXPECT_EQ(rewards->GetLatestStamp(), 1500u);
    EXPECT_EQ(rewards->GetRewardCount(), 1u);
    EXPECT_EQ(Messages().size(), 1u);

    // The app goes away and comes back: the rewards are asked again (no
    // new base line); a newly completed offer is one more reward.  Without
    // the file a request only ends its batch.
    WriteRewards("<rewards server_time=\"5000\"><reward stamp=\"1500\"/><reward stamp=\"2500\"/></rewards>");
    BaseApp* app = GetApplication();
    const auto pauseAndResume = [app] {
        app->SetActivatedInternal(false);
        app->SetActivatedInternal(true);
    };
    std::vector<std::pair<unsigned long long, uint32_t>> seen;
    RunFrames([&](int frame) {
        seen.emplace_back(rewards->GetLatestStamp(), rewards->GetRewardCount());
        if (frame == 1)
            pauseAndResume();
        if (frame == 3) {
            std::remove(dir.Abs("services/offer_rewards.xml").c_str());
            pauseAndResume();
        }
        return frame < 5;
    });
    const std::vector<std::pair<unsigned long long, uint32_t>> expected{
        {1500, 1}, {2500, 2}, {2500, 2}, {2500, 2}, {2500, 2}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Messages().size(), 2u);

    // A file cut short is not read as far as it goes: its rewards come once
    // it is whole.
    const std::string whole = "<rewards server_time=\"5000\"><reward stamp=\"3500\"/><reward stamp=\"4500\"/></rewards>";
    WriteRewards(whole.substr(0, whole.size() - 3));
    rewards->ShowOffers("store", REWARD_API_OFFERS);
    NextFrame();
    EXPECT_EQ(rewards->GetLatestStamp(), 2500u);
    EXPECT_EQ(rewards->GetRewardCount(), 2u);
    WriteRewards(whole);
    rewards->ShowOffers("store", REWARD_API_OFFERS);
    NextFrame();
    EXPECT_EQ(rewards->GetLatestStamp(), 4500u);
    EXPECT_EQ(rewards->GetRewardCount(), 4u);
}

TEST_F(RewardTest, TheBlockHasAReservedWordFromVersion1)
{
    rewards->OnReward(10);
    rewards->OnReward(0x123456789ull);
    cMemoryStream block;
    rewards->Save(L"", &block);
    ASSERT_EQ(block.size(), 20u);
    const std::string bytes(reinterpret_cast<const char*>(block.data()), block.size());
    EXPECT_EQ(bytes, std::string("\0\0\0\0" "\x89\x67\x45\x23\x01\0\0\0" "\x01\0\0\0" "\x01\0\0\0", 20));

    const struct {
        int version;
        std::string data;
        unsigned long long latest;
        uint32_t count;
    } cases[] = {
        {1, bytes, 0x123456789ull, 1},
        {0, bytes.substr(4), 0x123456789ull, 1},
        {1, std::string("\x07\0\0\0" "\x05\0\0\0", 8), 0, 0},  // a cut stamp reads 0
        {2, bytes, 77, 7},                                     // not read: the fields stay
    };
    for (const auto& c : cases) {
        cMemoryStream preset;
        preset.put(uint32_t(0));
        preset.write("\x4D\0\0\0\0\0\0\0", 8);
        preset.put(uint32_t(7));
        preset.put(uint32_t(7));
        preset.seek(0, SEEK_OFFSET_BEGIN);
        rewards->Load(L"", &preset, 1);  // 77 and 7, 7
        cMemoryStream in;
        in.write(c.data.data(), c.data.size());
        in.seek(0, SEEK_OFFSET_BEGIN);
        rewards->Load(L"", &in, c.version);
        EXPECT_EQ(rewards->GetLatestStamp(), c.latest) << c.version;
        EXPECT_EQ(rewards->GetRewardCount(), c.count) << c.version;
    }
    // A loaded reserved word is written back as it was.
    cMemoryStream reserved;
    reserved.write("\xAB\xCD\0\0", 4);
    reserved.write(bytes.data() + 4, 16);
    reserved.seek(0, SEEK_OFFSET_BEGIN);
    rewards->Load(L"", &reserved, 1);
    cMemoryStream again;
    rewards->Save(L"", &again);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.data()), 4), std::string("\xAB\xCD\0\0", 4));
}

}  // namespace

namespace {

using FacadeHolders = ServiceTest;

TEST_F(FacadeHolders, TheProfilesMakeTheFacadesWhichSaveTheirBlocksWithTheGlobalStore)
{
    ProfileManagerBase registry;
    registry.InitHolders();
    std::vector<std::pair<int, int>> holders;
    for (const auto& h : registry.GetHolders(L""))
        holders.emplace_back(h.first, h.second.version);
    EXPECT_EQ(holders, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {3, 0}}));
    EXPECT_TRUE(registry.GetHolders(L"anna").empty());

    RewardAPI::instance()->OnReward(100);
    RewardAPI::instance()->OnReward(200);
    cMemoryStream store;
    registry.SaveHoldersData(L"", &store);
    RewardAPI::instance()->OnReward(300);
    store.seek(0, SEEK_OFFSET_BEGIN);
    registry.LoadHoldersData(L"", &store, ProfileManagerBase::kProfileDataVersion);
    EXPECT_EQ(RewardAPI::instance()->GetLatestStamp(), 200u);
    EXPECT_EQ(RewardAPI::instance()->GetRewardCount(), 1u);
}

}  // namespace
