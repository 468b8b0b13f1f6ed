// The stage map on the main menu's shipped scene: the doors that stand open
// for the player's progress, the light under the finger (and its mirrored
// turn back), taps on locked doors and their trophy count, the unlock
// sequence of a door after a finished stage, the start of a stage, the
// description text, and the restart window and question after the last
// stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game_form.h"
#include "game_message_box.h"
#include "object_text.h"
#include "rate_api.h"
#include "screen_tools.h"
#include "sound_manager.h"
#include "sound_resource.h"
#include "stage_screen.h"
#include "support_screens.h"
#include "text_manager.h"

namespace {

struct sCounter {
    int calls = 0;
    void On(cGameObject*) { ++calls; }
};

class StageScreenTest : public ScreensTest {
protected:
    // The menu's scene with the map built on it, as the main menu builds
    // it; the menu stands shown at its stage map.
    StageScreen* MakeMap()
    {
        menu = Instantiate("mainmenu", nullptr);
        if (menu == nullptr)
            return nullptr;
        SetEndPose(menu, "main");
        SetEndPose(menu, "switch_to_stage_screen");
        map = new StageScreen("stage_screen_root", menu);
        map->Load(menu->children().FindChildRec("stage_screen"), menu);
        map->SetSharedData(help);
        map->SetAction("on_level_screen", MakeCallback(&levelScreen, &sCounter::On));
        map->Reset();
        map->SetEnable(true);
        m_scene->Update(0.f);
        return map;
    }
    void SetProgress(int currentLevel, int animateToStage)
    {
        profile->SetCurrentLevel(currentLevel);
        profile->SetVariableInt("global.animateProgressToStage", animateToStage);
    }
    // Whether stage n's door rests open.
    bool DoorOpen(int n)
    {
        cGameObject* door = map->GetStages()[n - 1]->children().FindChild("door");
        const std::string name = Numbered("door_open_", n);
        return door->motion().IsSelected(name) && door->motion().time(name) >= door->motion().length(name) - 1e-4f;
    }
    cVector3d StageAt(int n) { return At(map->GetStages()[n - 1]); }
    std::wstring Description() { return GetObjectText(menu->children().FindChildRec("stage_screen_text")); }
    static bool Heard(const char* sound)
    {
        return Singletone<cSoundManager>::instance()->IsNotStoppingExist(res_ptr<cSoundResource>(sound));
    }
    cGameMessageBoxYesNo* Question()
    {
        for (cGameObject* child : m_scene->GetCamera()->children().GetChildren())
            if (auto* box = dynamic_cast<cGameMessageBoxYesNo*>(child))
                if (box->GetState() == FORM_STATE_APPEAR || box->GetState() == FORM_STATE_WORKING)
                    return box;
        return nullptr;
    }

    cGameObject* menu = nullptr;
    StageScreen* map = nullptr;
    sCounter levelScreen;
};

TEST_F(StageScreenTest, TheDoorsOfTheStagesReachedStandOpen)
{
    const struct {
        int level;
        int animateToStage;
        std::vector<int> open;  // doors resting open after Reset
        bool blocked;           // a door's unlock waits
    } cases[] = {
        {1, 0, {}, true},  // a new game: door 1 opens by animation
        {1, -1, {1}, false},
        {9, 1, {1}, true},  // stage 1 just finished: door 2 waits
        {20, -1, {1, 2, 3}, false},
        {41, -1, {1, 2, 3, 4, 5}, false},  // every stage done
        {41, 4, {1, 2, 3, 4}, false},      // the last door is not animated after the last stage
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        SetProgress(c.level, c.animateToStage);
        MakeMap();
        ASSERT_EQ(map->GetStages().size(), 5u);
        for (int n = 1; n <= 5; ++n) {
            const bool open = std::find(c.open.begin(), c.open.end(), n) != c.open.end();
            EXPECT_EQ(DoorOpen(n), open) << "door " << n;
        }
        EXPECT_EQ(map->IsBlocked(), c.blocked);
        Delete(menu);
    }
}

TEST_F(StageScreenTest, AFinishedStageUnlocksTheNextDoorWithTheKeyFirst)
{
    SetProgress(9, 1);
    profile->SetVariableInt("global.levelsWithoutMedalsPerStage", 0);
    MakeMap();
    // Finished without a level left without medals: the first-time trophy.
    EXPECT_NE(std::find(trophies.won.begin(), trophies.won.end(), "stage_complete_in_first_time:1"),
              trophies.won.end());
    EXPECT_NE(std::find(trophies.checked.begin(), trophies.checked.end(), "stage_complete:1"), trophies.checked.end());

    Frames(1);
    EXPECT_EQ(map->GetBlockState(), StageScreen::BLOCK_KEY_UNLOCKING);
    EXPECT_TRUE(IsPlayingName(map, "key_unlock2"));
    EXPECT_TRUE(Heard("key_door_unlock"));
    // A touch on an open stage while the map is busy starts nothing.
    Tap(StageAt(1));
    EXPECT_EQ(map->GetBlockState(), StageScreen::BLOCK_KEY_UNLOCKING);

    // The door starts once the key has turned for 2.8 seconds, before the
    // key's own motion has ended.
    ASSERT_TRUE(FramesUntil([&] { return map->GetBlockState() == StageScreen::BLOCK_DOOR_OPENING; }));
    EXPECT_GT(NameTime(map, "key_unlock2"), 2.8f);
    EXPECT_TRUE(IsPlayingName(map, "key_unlock2"));
    EXPECT_TRUE(IsPlayingName(map, "door_open_2"));
    EXPECT_TRUE(Heard("side_door_open"));

    ASSERT_TRUE(FramesUntil([&] { return map->GetBlockState() == StageScreen::BLOCK_NONE; }));
    EXPECT_TRUE(DoorOpen(2));
    EXPECT_FALSE(DoorOpen(3));
    EXPECT_EQ(profile->GetVariableInt("global.animateProgressToStage"), -1);
    EXPECT_EQ(Singletone<RateAPI>::instance()->GetLastIndexShown(), 2);  // offered after door 2
    // The map's hint points at the first stage once nothing blocks it.
    Frames(1);
    EXPECT_TRUE(help->IsHelpShown("tutor_stage_screen"));
}

TEST_F(StageScreenTest, TheLastStagesCentralDoorOpensWithItsOwnSound)
{
    SetProgress(33, 4);
    MakeMap();
    ASSERT_TRUE(FramesUntil([&] { return map->GetBlockState() == StageScreen::BLOCK_DOOR_OPENING; }));
    EXPECT_TRUE(Heard("central_door_open"));
    EXPECT_FALSE(Heard("side_door_open"));
    ASSERT_TRUE(FramesUntil([&] { return !map->IsBlocked(); }));
    EXPECT_TRUE(DoorOpen(5));
}

TEST_F(StageScreenTest, ALockedDoorCountsItsTapsAndNeverOpens)
{
    SetProgress(1, -1);
    help->SetHelpShown("tutor_stage_screen", true);
    MakeMap();
    Press(StageAt(3));
    EXPECT_EQ(profile->GetVariableInt("global.doorClickCount"), 1);
    EXPECT_EQ(trophies.checked.back(), "door_click_count:1");
    EXPECT_TRUE(IsPlayingName(map->GetStageRoot(), "locked_door3"));
    EXPECT_TRUE(Heard("closed_door_click"));
    EXPECT_EQ(Description(), LocalText("stage_closed"));
    Release(StageAt(3));
    Tap(StageAt(3));
    EXPECT_EQ(profile->GetVariableInt("global.doorClickCount"), 2);
    EXPECT_EQ(trophies.checked.back(), "door_click_count:2");
    Frames(30);
    EXPECT_EQ(map->GetBlockState(), StageScreen::BLOCK_NONE);
    EXPECT_EQ(levelScreen.calls, 0);
}

TEST_F(StageScreenTest, AnOpenStageStartsAndLeadsToTheLevelScreenOnce)
{
    SetProgress(12, -1);
    help->SetHelpShown("tutor_stage_screen", true);
    MakeMap();
    Press(StageAt(2));
    EXPECT_EQ(map->GetBlockState(), StageScreen::BLOCK_STAGE_STARTING);
    EXPECT_EQ(profile->GetVariableInt("global.currentStage"), 1);
    EXPECT_TRUE(IsPlayingName(map, "start_stage2"));
    EXPECT_TRUE(IsPlayingName(menu, "hide_stage_screen_panel"));
    Release(StageAt(2));
    ASSERT_TRUE(FramesUntil([&] { return levelScreen.calls > 0; }));
    Frames(30);
    EXPECT_EQ(levelScreen.calls, 1);
    EXPECT_FALSE(map->IsBlocked());
}

TEST_F(StageScreenTest, TheContinueButtonOpensTheCurrentStageOrTheLastOne)
{
    const struct {
        int level;
        int stage;
    } cases[] = {{12, 1}, {41, 4}};
    for (const auto& c : cases) {
        SetProgress(c.level, -1);
        help->SetHelpShown("tutor_stage_screen", true);
        MakeMap();
        Press(At(menu->children().FindChildRec("continue")));
        EXPECT_EQ(profile->GetVariableInt("global.currentStage"), c.stage) << c.level;
        EXPECT_EQ(map->GetBlockState(), StageScreen::BLOCK_STAGE_STARTING);
        Release(cVector3d(0.f, -500.f, 0.f));
        Delete(menu);
    }
}

TEST_F(StageScreenTest, TheLightFollowsTheFingerAndTurnsBackFromWhereItWas)
{
    SetProgress(20, -1);
    help->SetHelpShown("tutor_stage_screen", true);
    MakeMap();
    // The finger over stage 2 (open): its light comes up, the description
    // follows.
    Hold(StageAt(2));
    EXPECT_TRUE(map->motion().IsSelected("light_up_stage_2"));
    EXPECT_NE(Description().find(L"2"), std::wstring::npos);
    Frames(4);  // part of the way up
    const float q = NameProgress(map, "light_up_stage_2");
    ASSERT_GT(q, 0.f);
    ASSERT_LT(q, 1.f);
    // Moved straight on to stage 3: stage 2's light turns back from the
    // mirrored point, not from its beginning.
    Hold(StageAt(3));
    EXPECT_TRUE(map->motion().IsSelected("light_up_stage_3"));
    EXPECT_TRUE(map->motion().IsSelected("light_down_stage_2"));
    EXPECT_NEAR(NameProgress(map, "light_down_stage_2"), 1.f - q + 1.f / 30.f / 0.3f, 0.05f);
    // Once a light is all the way up, the way down starts at its beginning.
    Frames(20);
    Hold(cVector3d(0.f, -250.f, 0.f));
    EXPECT_TRUE(map->motion().IsSelected("light_down_stage_3"));
    EXPECT_LT(NameProgress(map, "light_down_stage_3"), 0.2f);
}

TEST_F(StageScreenTest, TheDescriptionTellsTheLevelsDoneInAStage)
{
    auto text = [](int stage, int done) {
        return LocalText("stage_description_1") + std::to_wstring(stage) + L"\n" + LocalText("stage_description_2") +
               L" " + std::to_wstring(done) + L" " + LocalText("stage_description_3") + L" 8";
    };
    const struct {
        int level;
        int stage;
        std::wstring shown;
    } cases[] = {
        {12, 0, text(1, 8)},  // a stage passed
        {12, 1, text(2, 3)},  // the current stage: levels 9 to 11 done
        {12, -1, text(2, 3)}, // no stage: the current one
        {12, 2, LocalText("stage_closed")},
        {41, 5, std::wstring()},  // all done, no stage of that index
    };
    for (const auto& c : cases) {
        profile->SetCurrentLevel(c.level);
        EXPECT_EQ(StageScreen::StageDescription(c.stage), c.shown) << c.level << " " << c.stage;
    }
}

TEST_F(StageScreenTest, AfterTheLastStageTheRestartWindowShowsRankAndScore)
{
    SetProgress(41, -1);
    profile->SetVariableInt("global.playerRank", 3);
    profile->SetVariable("global.playerScore", "12345678");
    MakeMap();
    map->Run(false);  // the menu opened straight on its map
    cGameObject* window = menu->children().FindChildRec("restart_window");
    EXPECT_TRUE(window->motion().IsSelected("show_restart_window"));
    EXPECT_FALSE(IsPlayingName(menu, "show_restart_window"));  // snapped to its end
    const std::wstring shown = GetObjectText(menu->children().FindChildRec("chain_window_text"));
    EXPECT_EQ(shown, LocalText("chain_window_1") + L" " + LocalText("player_rank_3") + L"\n" +
                         LocalText("chain_window_2") + L" 12 345 678\n" + LocalText("chain_window_3"));
    map->HideSmallScreenWindow();
    EXPECT_TRUE(IsPlayingName(menu, "game_completed"));
    map->Stop();
    EXPECT_TRUE(IsPlayingName(menu, "hide_restart_window"));

    // Its button starts a new game on the same profile.
    map->OnRestartGame(nullptr);
    EXPECT_EQ(profile->GetCurrentLevel(), 1);
    EXPECT_EQ(profile->GetVariableInt("global.gameCompletedCount"), 1);
    EXPECT_EQ(profile->GetVariableInt("global.playerRank"), 3);
}

TEST_F(StageScreenTest, JustAfterTheLastStageTheQuestionComesOnce)
{
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        SetProgress(41, 4);
        MakeMap();
        ASSERT_TRUE(FramesUntil([&] { return Question() != nullptr; }));
        cGameMessageBoxYesNo* box = Question();
        EXPECT_EQ(profile->GetVariableInt("global.animateProgressToStage"), -1);
        EXPECT_EQ(profile->GetVariableInt("global.animateProgressToLevel"), 0);
        Frames(30);
        if (yes) {
            box->OnYes(nullptr);
            EXPECT_EQ(profile->GetCurrentLevel(), 1);  // a new game
        } else {
            box->OnNo(nullptr);
            EXPECT_TRUE(IsPlayingName(menu, "show_restart_window"));
            EXPECT_EQ(profile->GetCurrentLevel(), 41);
        }
        Frames(30);
        EXPECT_EQ(Question(), nullptr);  // not asked again
        Delete(menu);
        m_scene->Update(0.f);
    }
}

TEST_F(StageScreenTest, TheMapOnScreen)
{
    SetProgress(20, -1);
    MakeMap();
    Hold(StageAt(3));
    Frames(15);
    sViewImage frame;
    Draw(frame, "stage_map.png");
    // The lit gate of stage 3 glows beside it, the closed gate of stage 4
    // does not; the hint points at the first stage.
    const sRGBA lit = ScreenPixel(frame, StageAt(3).x + 105, StageAt(3).y);
    const sRGBA dark = ScreenPixel(frame, StageAt(4).x + 105, StageAt(4).y);
    EXPECT_GT(lit.r + lit.g, dark.r + dark.g + 60) << RgbText(lit) << " " << RgbText(dark);
    EXPECT_TRUE(help->IsHelpVisible());
}

}  // namespace
