// Sharing a level's total from the results (mail, the social network, a
// short message) with the "Sharing stats" event, and the level's analytics
// event when the results close, as the services' logs record them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_settings.h"
#include "browser_api.h"
#include "facebook_mng.h"
#include "game_core_hooks.h"
#include "game_message_box.h"
#include "game_stat.h"
#include "profile.h"
#include "reporting_api.h"
#include "service_backends.h"
#include "support_level_screens.h"
#include "text_manager.h"
#include "timed_stats_form.h"

namespace {

// Drives the results form of one level and checks what it sends through the records that the
// service backends log. The fixture points the mail, social and short-message services at that
// log, and the tests then press share buttons or close the form and read the records back in call
// order. The log keeps growing within a test, so later reads also return the earlier records and
// the expected sizes are running totals. Medal and star values are in thousands of points: 15000
// reaches the medal at 10, and 45000 passes the star at 40.
const char kLevels[] =
    "<levels><level id=\"5\"><medal value=\"10\"/><medal value=\"20\"/><medal value=\"30\"/>"
    "<star value=\"40\"/></level></levels>";

class ResultSharingTest : public LevelScreensTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first. The settings below are written before Restart, so that the
        // backends come up with them.
        LevelScreensTest::SetUp();
        LoadLevelList(kLevels);
        for (const char* service : {"service.mail", "service.social", "service.short_messages"})
            cAppSettings::Shared().Set(service, "log");
        cAppSettings::Shared().Set("links.share_picture", "https://pictures.example/level.jpg");
        cServiceBackends::Restart();
        Singletone<ReportingAPI>::instance();  // the start-up's analytics
        cTextManager* texts = Singletone<cTextManager>::instance();
        // Two markers in one text let a test show that only the first is replaced.
        texts->add_text("default", "default", "tellafriend_1", L"I scored %score% points! (%score%)");
        texts->add_text("default", "default", "twitter", L"%score% in the jungle");
        texts->add_text("default", "default", "twitter_not_sent", L"The message was not sent.");
    }
    // The settings are shared by the whole process, so they are put back here and the backends
    // restarted before the base fixture goes. The length limit is restored because one test lowers
    // it to 5.
    void TearDown() override
    {
        for (const char* service : {"service.mail", "service.social", "service.short_messages"})
            cAppSettings::Shared().Set(service, "off");
        cAppSettings::Shared().Set("links.share_picture", "");
        cAppSettings::Shared().Set("short_messages.max_length", "280");
        cServiceBackends::Restart();
        LevelScreensTest::TearDown();
    }
    // The player's level and score must be set before the form is made and run. The caller deletes
    // the returned form.
    TimedStatsForm* Results(int score)
    {
        Player(5, score);
        TimedStatsForm* form = MakeResults();
        form->Run();
        return form;
    }
    static cGameObject* Child(TimedStatsForm* form, const char* name) { return form->children().FindChildRec(name); }
    // The analytics records named `name`.
    static std::vector<sServiceRecord> Events(const std::string& name)
    {
        // Keeps the log's order, so an index into the result follows the order of sending.
        std::vector<sServiceRecord> found;
        for (const sServiceRecord& r : cServiceBackends::ReadLog("analytics"))
            if (r.call == "ReportToDuzirAPI" && r.Get("name") == name)
                found.push_back(r);
        return found;
    }
};

TEST_F(ResultSharingTest, TheShareTextsCarryTheTotalWithDigitGroupsInTheFirstMarker)
{
    // Digits are grouped in threes from the right: 1234567 becomes 1 234 567.
    TimedStatsForm* form = Results(1234567);
    EXPECT_EQ(form->ShareText("tellafriend_1"), "I scored 1 234 567 points! (%score%)");
    EXPECT_EQ(form->ShareText("twitter"), "1 234 567 in the jungle");
    Singletone<cTextManager>::instance()->add_text("default", "default", "plain", L"No marker");
    EXPECT_EQ(form->ShareText("plain"), "No marker");
    cGameObject::Delete(form);
}

TEST_F(ResultSharingTest, EachShareButtonReachesItsServiceAndIsCounted)
{
    TimedStatsForm* form = Results(15000);
    const std::string text = "I scored 15 000 points! (%score%)";

    EXPECT_TRUE(form->Share(Child(form, "tellafriend")));
    const std::vector<sServiceRecord> mail = cServiceBackends::ReadLog("mail");
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].call, "OpenSendMessageWindow");
    EXPECT_EQ(mail[0].Get("text"), text);

    // Not logged in: the post follows the login, in a later frame, also
    // when the results have gone by then.
    EXPECT_TRUE(form->Share(Child(form, "facebook")));
    // The form is deleted before the update that sends the post, so the waiting post must hold its
    // own text and not reach back into the form.
    cGameObject::Delete(form);
    fb::FacebookMng::instance()->Update(0.f);
    std::vector<sServiceRecord> social = cServiceBackends::ReadLog("social");
    ASSERT_EQ(social.size(), 2u);
    EXPECT_EQ(social[0].call, "Login");
    EXPECT_EQ(social[1].call, "ShowFeedMessageDialog");
    EXPECT_EQ(social[1].Get("description"), text);
    EXPECT_EQ(social[1].Get("picture"), "https://pictures.example/level.jpg");
    EXPECT_EQ(social[1].Get("link"), BrowserAPI::instance()->GetUrl(BrowserAPI::URL_GAME_LINK));
    EXPECT_EQ(social[1].Get("posted"), "1");
    // Logged in, it posts at once.
    form = Results(15000);
    EXPECT_TRUE(form->Share(Child(form, "facebook")));
    social = cServiceBackends::ReadLog("social");
    // One record more than before: the dialog alone, with no second login.
    ASSERT_EQ(social.size(), 3u);
    EXPECT_EQ(social[2].call, "ShowFeedMessageDialog");

    EXPECT_TRUE(form->Share(Child(form, "twitter")));
    const std::vector<sServiceRecord> messages = cServiceBackends::ReadLog("short_messages");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Get("text"), "15 000 in the jungle");
    // A child that is not a share button is turned down and adds no event, which the count of four
    // below relies on.
    EXPECT_FALSE(form->Share(Child(form, "center")));

    const std::vector<sServiceRecord> shares = Events("Sharing stats");
    ASSERT_EQ(shares.size(), 4u);
    // In the order of the presses above; the social button was pressed twice, once before and once
    // after the login.
    const char* labels[] = {"Email percentage", "Facebook percentage", "Facebook percentage", "Twitter percentage"};
    for (std::size_t i = 0; i < shares.size(); ++i)
        EXPECT_EQ(shares[i].Get(std::string("p:") + labels[i]), "Pressed from the Level 5") << i;
    cGameObject::Delete(form);
}

TEST_F(ResultSharingTest, ARefusedShortMessageSaysSo)
{
    cGameMessageBox::Create();
    // The message "15 000 in the jungle" has 20 characters, so a limit of 5 refuses it. The new
    // limit counts without restarting the backends.
    cAppSettings::Shared().Set("short_messages.max_length", "5");
    TimedStatsForm* form = Results(15000);
    form->SendTwitter();
    ASSERT_NE(cGameMessageBox::m_pMB_OK, nullptr);
    // Still appearing, because no frame has been updated since the box was opened.
    EXPECT_EQ(cGameMessageBox::m_pMB_OK->GetState(), FORM_STATE_APPEAR);
    cGameObject::Delete(form);
}

TEST_F(ResultSharingTest, TheLevelEventGoesOutOncePerRunWhenTheResultsClose)
{
    // Indexed by chip colour, so the order of the names must match the chip constants.
    static const char* const kChips[] = {"red", "green", "blue", "orange", "yellow", "purple", "white"};
    GetGameCoreHooks().chip_name = [](int c) { return std::string(kChips[c]); };
    GetGameCoreHooks().bonus_names = [](std::vector<std::string>& out) { out = {"dynamite_bonus", "hint_bonus"}; };
    MarketingStats* stats = Singletone<MarketingStats>::instance();
    stats->OnTotemUsed(CHIP_RED);
    stats->OnTotemUsed(CHIP_RED);
    stats->OnTotemUsed(CHIP_WHITE);
    stats->OnComboEnded(7);
    Profile& p = Player(5, 12345);
    p.SetVariable("global.difficultyLevel", "1");
    p.SetVariableInt("global.levelsWithoutMedalsMarketing", 4);
    p.SetVariableInt("global.starAttempt5", 2);
    // Medals 2 and 1 are already held. The score of 12345 gives 12 thousands, enough for the medal
    // at 10, so this run adds the last one.
    p.GetTimedLevelSaveData(5).AddMedal(2);
    p.GetTimedLevelSaveData(5).AddMedal(1);
    TimedStatsForm* form = MakeResults();
    form->Run();  // medal 0 completes the level
    form->Stop();
    // The second Stop must not send the event again.
    form->Stop();
    const std::vector<sServiceRecord> events = Events("Level 5, difficulty 1");
    ASSERT_EQ(events.size(), 1u);
    const sServiceRecord& e = events[0];
    // One count per chip colour in each half: red used twice comes first, white used once comes
    // last.
    const std::string totems = " 2 0 0 0 0 0 1 | 0 0 0 0 0 0 0";
    EXPECT_EQ(e.Get("p:Totems usage vs Level Score"), "12" + totems);
    EXPECT_EQ(e.Get("p:Totems usage vs Gems Score"), "0" + totems);
    EXPECT_EQ(e.Get("p:Score vs bonuses"), "12 0 0 0 0 0");
    EXPECT_EQ(e.Get("p:Level Score vs Gems"), "12 0");
    EXPECT_EQ(e.Get("p:Level Score vs Best Combos"), "12 7");
    EXPECT_EQ(e.Get("p:Chest opening stats: general"), "2 1 0 X X 4 0");
    EXPECT_EQ(e.Get("p:Chest opening stats: last medal attempt"), "1");
    EXPECT_EQ(e.Get("p:Chest opening stats: bonus star attempt"), "4");
    EXPECT_EQ(e.Get("p:Chest opening stats: auto balance"), "0");
    // The chest was still closed when this run began, so the event carries the opening stats; the
    // replay below carries the opened-chest entry instead.
    EXPECT_FALSE(e.Has("p:Opened chest stats"));
    // Winning a medal sets the count of levels without one back from 4 to 0.
    EXPECT_EQ(p.GetVariable("global.levelsWithoutMedalsMarketing"), "0");

    // A replay of the open chest that wins the star, in the next run.
    p.GetLevel().m_score = 45000;
    // Running the same form again starts a new run, which may send its own event.
    form->Run();
    form->OnOk(nullptr);
    const std::vector<sServiceRecord> again = Events("Level 5, difficulty 1");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].Get("p:Opened chest stats"), "1 1");
    EXPECT_FALSE(again[1].Has("p:Chest opening stats: general"));
    cGameObject::Delete(form);
}

}  // namespace
