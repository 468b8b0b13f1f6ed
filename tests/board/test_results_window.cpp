// The results of a timed level on the shipped packs, over the level form:
// a play of level 3 that wins its last medal and the extra star goes
// through the star hint, the counting, the bar, the star, the medal and the
// chest to the buttons; a frame of each phase is saved for a look
// (results_<phase>.png under the test output folder).  The level
// statistics window is drawn as well (levelstat.png).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "chest_object.h"
#include "game_core_hooks.h"
#include "levels.h"
#include "match3_stats_form.h"
#include "support_board.h"
#include "timed_stats_form.h"
#include "xml_parameters.h"

namespace {

class ResultsWindowTest : public BoardTest {
protected:
    // Frames of 1/30 s until `done` holds (false after `seconds`).
    bool RunUntil(const std::function<bool()>& done, float seconds)
    {
        for (float t = 0.f; t < seconds; t += 1.f / 30.f) {
            if (done())
                return true;
            m_scene->Update(1.f / 30.f);
        }
        return done();
    }
};

const sRGBA kStarGold = {242, 192, 51, 255};
const sRGBA kPanelFrame = {227, 176, 75, 255};

TEST_F(ResultsWindowTest, ALevelWonWithItsStarFromTheHintToTheButtons)
{
    Singletone<XmlParameters>::instance()->Load("game_params", "");
    GetGameCoreHooks().crystal_multiplier = [](int crystals) { return crystals >= 5 ? 2 : 1; };
    const TimedLevelDesc* level = Singletone<Levels>::instance()->FindTimedById(3);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->medals.size(), 3u);
    Match3Level& record = profile->GetLevel();
    record.SetUpTimed(3);
    // The two higher medals were won before; this play adds the first one
    // and passes the star.
    record.m_score = level->star * 1000 - 1500;
    record.m_collectedColors.assign(6, CHIP_BLUE);
    profile->GetTimedLevelSaveData(3).AddMedal(2);
    profile->GetTimedLevelSaveData(3).AddMedal(1);
    profile->SetCurrentLevel(3);

    TimedStatsForm* form = new TimedStatsForm("timed_stats", m_scene->GetCamera());
    form->SetHelpManager(help);
    form->Run();
    ASSERT_EQ(form->m_newMedal, 0);
    ASSERT_TRUE(form->m_starWonNow);
    ASSERT_FALSE(form->m_notComplete);
    EXPECT_EQ(form->m_total, record.m_score + 200 * 6 * 2);
    ASSERT_NE(form->GetChest(), nullptr);
    ASSERT_EQ(form->GetChest()->GetMedalCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(form->GetMedals()[static_cast<std::size_t>(i)].object, nullptr) << i;

    sViewImage frame;
    // The star's hint holds the counting until it is closed.
    ASSERT_TRUE(RunUntil([&] { return help->IsHelpVisible(); }, 1.f));
    RunUntil([] { return false; }, 0.4f);
    Draw(frame, "results_hint.png");
    EXPECT_EQ(form->GetAnimState(), TimedStatsForm::asReset);
    help->StopSmooth();

    ASSERT_TRUE(RunUntil([&] { return form->GetAnimState() == TimedStatsForm::asScore; }, 1.f));
    RunUntil([] { return false; }, 0.6f);
    Draw(frame, "results_count.png");
    // The panel's frame on the left, the counting score.
    EXPECT_TRUE(RgbNear(ScreenPixel(frame, -468, 0), kPanelFrame, 40)) << RgbText(ScreenPixel(frame, -468, 0));
    EXPECT_GT(form->m_scoreCounter.m_shown, 0.f);
    EXPECT_LT(form->m_scoreCounter.m_shown, static_cast<float>(record.m_score));

    ASSERT_TRUE(RunUntil([&] { return form->GetAnimState() == TimedStatsForm::asProgress; }, 6.f));
    RunUntil([] { return false; }, 1.5f);
    Draw(frame, "results_bar.png");

    ASSERT_TRUE(RunUntil([&] { return form->GetAnimState() == TimedStatsForm::asExtraStar; }, 4.f));
    RunUntil([] { return false; }, 0.5f);
    Draw(frame, "results_star.png");
    // The star at the bar's end is lit.
    EXPECT_TRUE(RgbNear(ScreenPixel(frame, 290, -30), kStarGold, 60)) << RgbText(ScreenPixel(frame, 290, -30));

    ASSERT_TRUE(RunUntil([&] { return form->GetAnimState() == TimedStatsForm::asMedal; }, 2.f));
    RunUntil([] { return false; }, 0.2f);
    Draw(frame, "results_medal.png");

    ASSERT_TRUE(RunUntil([&] { return form->GetAnimState() == TimedStatsForm::asChest; }, 2.f));
    RunUntil([] { return false; }, 0.9f);
    Draw(frame, "results_chest.png");

    ASSERT_TRUE(RunUntil([&] { return form->GetAnimState() == TimedStatsForm::asDone; }, 3.f));
    RunUntil([] { return false; }, 0.5f);
    Draw(frame, "results_done.png");
    EXPECT_FALSE(form->children().FindChildRec("left")->IsVisible());
    EXPECT_EQ(profile->GetCurrentLevel(), 4);
    EXPECT_EQ(profile->GetFreeStars(), 2);
    cGameObject::Delete(form);
}

TEST_F(ResultsWindowTest, TheLevelStatisticsOverTheLevel)
{
    Match3Level& record = profile->GetLevel();
    record.m_score = 23456;
    record.m_elapsedTime = 125.9f;
    record.m_longestCombo = 7;
    record.m_chipsDestroyed = 214;
    record.m_bonusesCollected = 5;
    record.m_totemsActivated = 3;
    cMatch3StatsForm* form = new cMatch3StatsForm("level_stats", m_scene->GetCamera());
    form->Run();
    ASSERT_TRUE(RunUntil([&] { return form->GetState() == FORM_STATE_WORKING; }, 1.f));
    sViewImage frame;
    Draw(frame, "levelstat.png");
    EXPECT_TRUE(RgbNear(ScreenPixel(frame, -278, 0), kPanelFrame, 40)) << RgbText(ScreenPixel(frame, -278, 0));
    cGameObject::Delete(form);
}

}  // namespace
