// The leaderboard manager: scores and achievements held until the player
// is signed in and sent then, each entry leaving the lists once the
// service took it; progress clamped to 0-100; what is never sent; a failed
// sign-in; the name conversion; the style window.
#include <gtest/gtest.h>

#include "of_manager.h"
#include "service_replies.h"
#include "stderr_capture.h"
#include "support_outside.h"

namespace {

// A local player whose sign-in answers when the test says so, and whose
// service takes what `taking` allows.
class SlowPlayer : public cLocalPlayer {
public:
    void authenticate(const std::function<void(bool, const std::string&)>& done) override
    {
        ++asked;
        pending = done;
    }
    bool isAuthenticated() override { return m_authenticated; }
    bool reportScore(const std::string& id, long long score) override
    {
        sent.push_back("score " + id + " " + std::to_string(score));
        return taking;
    }
    bool reportAchievement(const std::string& id, float percent) override
    {
        sent.push_back("achievement " + id + " " + std::to_string(static_cast<int>(percent)));
        return taking;
    }
    void Answer(bool ok)
    {
        m_authenticated = ok;
        auto done = pending;
        pending = nullptr;
        if (done)
            done(ok, ok ? "" : "no player");
    }
    std::function<void(bool, const std::string&)> pending;
    Lines sent;
    bool taking = true;
    int asked = 0;
};

class LeaderboardManagerTest : public OutsideTest {
protected:
    void SetUp() override
    {
        OutsideTest::SetUp();
        cLocalPlayer::SetShared(&player);
    }
    void TearDown() override
    {
        cLocalPlayer::SetShared(nullptr);
        OutsideTest::TearDown();
    }
    tOFSubmitDone Note(const std::string& what)
    {
        return [this, what](bool taken) { answers.push_back(what + (taken ? " taken" : " not taken")); };
    }
    SlowPlayer player;
    OFManager of;
    Lines answers;
};

TEST_F(LeaderboardManagerTest, WhatComesBeforeTheSignInIsHeldAndSentThen)
{
    of.SubmitOFHighscore("best", 1200, Note("best"));
    of.SubmitOFHighscore("best", 900, Note("best 900"));   // the higher one stays
    of.SubmitOFHighscore("zero", 0, Note("zero"));         // never sent
    of.SubmitOFAchieve("first", Note("first"));
    of.SubmitOFAchieve("first", Note("first again"));      // held once
    of.SubmitOFAchieve("half", 40.f);
    of.SubmitOFAchieve("over", 150.f);                     // 100
    of.SubmitOFAchieve("under", -5.f);                     // 0: the default, not held
    EXPECT_EQ(player.asked, 1);                            // one sign-in under way
    DeliverServiceReplies();
    EXPECT_EQ(answers, Lines{"zero taken"});
    EXPECT_TRUE(player.sent.empty());
    EXPECT_EQ(of.HeldScores(), (std::vector<std::pair<std::string, int>>{{"best", 1200}}));
    EXPECT_EQ(of.HeldAchievements(), Lines{"first"});
    EXPECT_EQ(of.HeldProgress(), (std::map<std::string, float>{{"half", 40.f}, {"over", 100.f}}));

    // Signed in: everything goes, and each entry the service took leaves.
    player.Answer(true);
    EXPECT_EQ(player.sent, (Lines{"achievement first 100", "achievement half 40", "achievement over 100", "score best 1200"}));
    EXPECT_TRUE(of.GCInitialized());
    EXPECT_TRUE(of.HeldScores().empty());
    EXPECT_TRUE(of.HeldAchievements().empty());
    EXPECT_TRUE(of.HeldProgress().empty());
    answers.clear();
    DeliverServiceReplies();
    EXPECT_EQ(answers, (Lines{"first taken", "first again taken", "best taken", "best 900 taken"}));

    // A later notification sends nothing again; later entries go at once,
    // progress clamped to 0-100.
    player.sent.clear();
    of.authenticationChanged();
    EXPECT_TRUE(player.sent.empty());
    of.SubmitOFAchieve("late", 250.f);
    of.SubmitOFAchieve("low", -5.f);
    of.SubmitOFHighscore("best", 5);
    of.SubmitOFHighscore("best", -3);
    EXPECT_EQ(player.sent, (Lines{"achievement late 100", "achievement low 0", "score best 5"}));
}

TEST_F(LeaderboardManagerTest, WhatTheServiceRefusesStaysHeldAndAFailedSignInGivesItBack)
{
    of.SubmitOFAchieve("a", Note("a"));
    of.SubmitOFHighscore("b", 7, Note("b"));
    player.taking = false;
    player.Answer(true);
    DeliverServiceReplies();
    EXPECT_EQ(answers, (Lines{"a not taken", "b not taken"}));
    EXPECT_EQ(of.HeldAchievements(), Lines{"a"});
    EXPECT_EQ(of.HeldScores().size(), 1u);
    player.taking = true;
    player.sent.clear();
    of.authenticationChanged();
    EXPECT_EQ(player.sent, (Lines{"achievement a 100", "score b 7"}));
    EXPECT_TRUE(of.HeldAchievements().empty());

    // A failed sign-in: the held entries go back as not taken (the engine
    // keeps and resends them), and the failure is remembered.
    OFManager other;
    SlowPlayer refusing;
    cLocalPlayer::SetShared(&refusing);
    answers.clear();
    other.SubmitOFHighscore("c", 3, Note("c"));
    StderrCapture log;
    refusing.Answer(false);
    EXPECT_NE(log.Text().find("GC login ERROR no player"), std::string::npos);
    DeliverServiceReplies();
    EXPECT_EQ(answers, Lines{"c not taken"});
    EXPECT_TRUE(other.HeldScores().empty());
    EXPECT_TRUE(OFManager::GCCannotLogin());
    EXPECT_FALSE(OFManager::IsGameCenterAvaible());
    // The usable test leaves the failure out: the next submission asks again.
    other.SubmitOFHighscore("c", 3, Note("c again"));
    EXPECT_EQ(refusing.asked, 2);
    // A failed score download gives the held scores back as well.
    answers.clear();
    {
        StderrCapture downloadLog;
        other.hscoresDownloadFailed("offline");
        EXPECT_NE(downloadLog.Text().find("download scores failed"), std::string::npos);
    }
    DeliverServiceReplies();
    EXPECT_EQ(answers, Lines{"c again not taken"});
    EXPECT_TRUE(other.HeldScores().empty());
    cLocalPlayer::SetShared(&player);
}

TEST_F(LeaderboardManagerTest, NamesMapThroughTheConversionFileAndBack)
{
    ASSERT_TRUE(of.ReadConversion("<conversion><Leaderboards><entry key=\"best\" value=\"com.x.best\"/></Leaderboards>"
                                  "<Achievements><entry key=\"first\" value=\"com.x.first\"/></Achievements></conversion>"));
    EXPECT_EQ(of.MapName("best", "Leaderboards"), "com.x.best");
    EXPECT_EQ(of.MapName("other", "Leaderboards"), "other");
    EXPECT_EQ(of.MapName("best", "Achievements"), "best");
    EXPECT_EQ(of.checkOFID("com.x.first", "Achievements"), "first");
    EXPECT_EQ(of.checkOFID("first", "Achievements"), "first");
    EXPECT_EQ(of.checkOFID("nope", "Achievements"), "nope");
    player.Answer(true);
    of.authenticationChanged();
    of.SubmitOFHighscore("best", 10);
    of.SubmitOFAchieve("first");
    EXPECT_EQ(player.sent, (Lines{"score com.x.best 10", "achievement com.x.first 100"}));
    // A damaged file: names are the ids.
    EXPECT_FALSE(of.ReadConversion("<conversion><a></b></conversion>"));
    EXPECT_FALSE(of.ReadConversion("<rewards/>"));
    EXPECT_EQ(of.MapName("best", "Leaderboards"), "best");
}

TEST_F(LeaderboardManagerTest, TheStyleWindowAndTheScreens)
{
    // Window 3 without the setting shows nothing; with it, an alert that
    // a run without a player answers with its first button.
    {
        StderrCapture log;
        of.showWindow(3);
        EXPECT_EQ(log.Text().find("alert"), std::string::npos);
    }
    Set("showOnlineWindowStyleChooseWindow", "1");
    StderrCapture log;
    of.showWindow(3);
    DeliverServiceReplies();
    EXPECT_NE(log.Text().find("ofgc_message"), std::string::npos);
    EXPECT_FALSE(of.interfaceStyleGC());
    EXPECT_EQ(Setting("leaderboards.dashboard_style"), "0");

    // Not signed in: the window asks for the sign-in.
    Set("leaderboards.dashboard_style", "1");
    of.showWindow(2);
    EXPECT_EQ(player.asked, 1);
    // On the first phones the service is never used.
    Set("device.machine", "iPhone1,2");
    EXPECT_FALSE(OFManager::IsGameCenterUsable());
    EXPECT_FALSE(testDeviceForGCAvaiblity());
}

// With this machine's back end the player signs in at once under "log":
// the bridges answer as before.
TEST_F(OutsideTest, ThisMachinesPlayerSignsInUnderLogAndLocalOnly)
{
    const struct {
        const char* mode;
        bool ok;
    } cases[] = {{"log", true}, {"local", true}, {"off", false}};
    for (const auto& c : cases) {
        Set("service.leaderboards", c.mode);
        bool answered = false, result = false;
        cLocalPlayer::Shared().authenticate([&](bool ok, const std::string&) {
            answered = true;
            result = ok;
        });
        EXPECT_TRUE(answered) << c.mode;
        EXPECT_EQ(result, c.ok) << c.mode;
        EXPECT_EQ(cLocalPlayer::Shared().isAuthenticated(), c.ok) << c.mode;
    }
}

// Under "off" (the default) there is no local player: nothing asks for a
// sign-in, so no sign-in fails and no error is logged; what comes goes
// back as not taken (the engine keeps it).
TEST_F(OutsideTest, WithTheServiceOffThereIsNoLocalPlayerAndNoSignIn)
{
    const struct {
        const char* mode;
        bool usable;
    } cases[] = {{"off", false}, {"log", true}, {"local", true}};
    for (const auto& c : cases) {
        cServiceBackends::Restart();
        Set("service.leaderboards", c.mode);
        Set("leaderboards.dashboard_style", "1");
        EXPECT_EQ(cLocalPlayer::Exists(), c.usable) << c.mode;
        EXPECT_EQ(OFManager::IsGameCenterUsable(), c.usable) << c.mode;
        OFManager of;
        StderrCapture log;
        Lines answers;
        of.initialize();
        of.SubmitOFAchieve("first", [&answers](bool taken) { answers.push_back(taken ? "taken" : "not taken"); });
        of.SubmitOFHighscore("best", 10);
        of.showWindow(2);
        DeliverServiceReplies();
        const std::string text = log.Text();
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << c.mode << "\n" << text;
        EXPECT_EQ(text.find("Error"), std::string::npos) << c.mode << "\n" << text;
        EXPECT_FALSE(OFManager::GCCannotLogin()) << c.mode;
        EXPECT_EQ(of.GCInitialized(), c.usable) << c.mode;
        EXPECT_TRUE(of.HeldAchievements().empty()) << c.mode;
        EXPECT_EQ(answers, Lines{c.usable ? "taken" : "not taken"}) << c.mode;
    }
}

}  // namespace
