// The small screens of the road to a level on their shipped scenes: the
// stage backdrop by form name and stage, the difficulty window and the
// options' difficulty object, the tips window's pages, counter and
// thumbnails with the tab control, the credits and their trophy, and the
// trophies window's markers, texts and statistics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "achievement_window.h"
#include "credits_window.h"
#include "difficulty_window.h"
#include "game_help_window.h"
#include "graphics_material.h"
#include "level_background.h"
#include "model_controller.h"
#include "object_render.h"
#include "object_text.h"
#include "converter.h"
#include "reporting_api.h"
#include "service_backends.h"
#include "scene_resource.h"
#include "screen_tools.h"
#include "support_screens.h"
#include "texture_resource.h"

namespace {

// Drives the small windows between menu and level with simulated touches and frames, then checks
// what the player sees and what the profile keeps. A test usually writes profile variables first,
// hangs a form in the scene, plays its appear phase through Open and then taps or calls handlers.
// The profile and the list of won trophies come from the base fixture and last for the whole test,
// so loops over several cases reset what they check and delete their window before the next pass.
// Scene objects are looked up by name, and texts are compared with the localised strings of the
// same ids.
class WindowsTest : public ScreensTest {
protected:
    // A form's appear phase played out.
    void Open(cGameForm* form)
    {
        // Run only begins the appear phase; the frames after it carry the form to its working
        // state. A fatal failure in here returns from this helper alone, so the calling test still
        // goes on to its next line.
        form->Run();
        ASSERT_TRUE(FramesUntil([&] { return form->GetState() == FORM_STATE_WORKING; }));
    }
    // Gives the flag as the text "true" or "false", which is why the tables hold strings. The
    // named child must exist below root, as the lookup's result is used at once.
    static std::string Checked(cGameObject* root, const char* name)
    {
        std::string value;
        root->children().FindChildRec(name)->properties().GetVariable("checked", value);
        return value;
    }
    static std::wstring Text(cGameObject* root, const char* name)
    {
        return GetObjectText(root->children().FindChildRec(name));
    }
    // An entry is the trophy's id, a colon and a number, such as "credits_viewed:1", and has to
    // match as a whole. Entries stay in the list until a test clears it.
    bool Won(const std::string& entry) const
    {
        return std::find(trophies.won.begin(), trophies.won.end(), entry) != trophies.won.end();
    }

};

// --- The stage backdrop ------------------------------------------------------

std::string TextureOf(cGameObject* form)
{
    // Follows the chain from the "background" object through its model, first material and first
    // sampler to the texture's name. A missing link gives an empty string, so the caller's
    // comparison fails with a readable message instead of a null access. The form itself must not
    // be null.
    cGameObject* background = form->children().FindChildRec("background");
    cModelControllerBase* model = background != nullptr && background->GetRender() != nullptr
                                      ? background->GetRender()->model()
                                      : nullptr;
    if (model == nullptr || model->materials().empty())
        return std::string();
    const GraphicsMaterial* material = model->materials().front().material();
    if (material == nullptr || material->m_samplers.empty() || !material->m_samplers[0].m_textureRes)
        return std::string();
    return material->m_samplers[0].m_textureRes->GetName();
}

// The stage is counted from 0 and the pictures from 1, so stage "4" expects match3_back_5. A "low"
// form adds "_blurred", and a portrait form adds "_portrait" after that: "low_portrait" at stage
// "2" gives match3_back_3_blurred_portrait.
TEST_F(WindowsTest, TheBackdropShowsTheStagesPictureForItsForm)
{
    const struct {
        const char* name;
        const char* stage;  // "global.currentStage"
        const char* scene;
        const char* texture;
    } cases[] = {
        {"hi", "4", "back_landscape", "match3_back_5"},
        {"low", "0", "back_landscape", "match3_back_1_blurred"},
        {"low_portrait", "2", "back_portrait", "match3_back_3_blurred_portrait"},
        {"hi_portrait", "1", "back_portrait", "match3_back_2_portrait"},
        {"hi", "5", "back_landscape", "match3_back_1"},     // a sixth stage: picture 1 again
        {"hi", "", "back_landscape", "match3_back_1"},      // no stage yet: the first
        {"low", "abc", "back_landscape", "match3_back_1_blurred"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.stage);
        // Must be set before the form is built: the texture is read right after construction,
        // without running the form.
        profile->SetVariable("global.currentStage", c.stage);
        EXPECT_EQ(LevelBackground::SceneName(c.name), c.scene);
        LevelBackground* back = Hang(new LevelBackground(c.name, nullptr));
        EXPECT_EQ(TextureOf(back), c.texture);
        // In front of nothing, behind every screen.
        EXPECT_FLOAT_EQ(back->geometry().GetLocalMatrix().GetTranslation().z, 10.f);
        cGameObject::Delete(back);
    }
}

TEST_F(WindowsTest, TheSharpBackdropOnScreen)
{
    // Index 2 is the third stage, hence the "stage3" in the picture's name.
    profile->SetVariable("global.currentStage", "2");
    LevelBackground* back = Hang(new LevelBackground("hi", nullptr));
    Open(back);
    sViewImage frame;
    Draw(frame, "backdrop_stage3.png");
    // Stage 3's sky: dusky purple at the top, warm near the hills.
    const sRGBA top = ScreenPixel(frame, 0, 370);
    const sRGBA low = ScreenPixel(frame, -450, 0);
    // Only loose relations are tested, red above green at the top and red over 150 lower down, so
    // small changes in drawing do not break the test.
    EXPECT_GT(top.r, top.g) << RgbText(top);
    EXPECT_GT(low.r, 150) << RgbText(low);
}

// --- The difficulty ---------------------------------------------------------------

TEST_F(WindowsTest, TheDifficultyWindowStoresTheChoiceAndCloses)
{
    for (const char* button : {"casual", "expert"}) {
        SCOPED_TRACE(button);
        // Put back to "false" on each pass, so the "true" found after the tap was written in that
        // same pass.
        profile->SetVariable("global.difficultyLevelChoosed", "false");
        DifficultyWindow* window = Hang(new DifficultyWindow("difficultytWindow", nullptr));
        Open(window);
        // One picture is enough, since both buttons stand in the same window whichever is tapped
        // later. The samples lie 90 units outward from the button positions at -170 and 170, at x
        // = -260 and x = 260.
        if (std::string(button) == "casual") {
            sViewImage frame;
            Draw(frame, "difficulty.png");
            // Both answers on their buttons.
            EXPECT_TRUE(RgbNear(ScreenPixel(frame, -170 - 90, -130), {222, 148, 51, 255}, 40));
            EXPECT_TRUE(RgbNear(ScreenPixel(frame, 170 + 90, -130), {222, 148, 51, 255}, 40));
        }
        Tap(At(window->children().FindChildRec(button)));
        EXPECT_EQ(window->GetState(), FORM_STATE_DISAPPEAR);
        EXPECT_EQ(profile->GetVariable("global.difficultyLevelChoosed"), "true");
        // Casual is stored as 0 and expert as 1. The casual pass runs first and leaves 0, so the 1
        // in the second pass has to come from the tap on expert.
        EXPECT_EQ(profile->GetVariableInt("global.difficultyLevel"), std::string(button) == "expert" ? 1 : 0);
        cGameObject::Delete(window);
    }
}

TEST_F(WindowsTest, TheOptionsShowTheLevelAndSwitchItWithOneEventPerClick)
{
    // The boxes and the text follow different rules outside the range 0 to 1: level 2 checks
    // neither box but still shows the expert text, while -1 shows casual in both. The blank after
    // the underscore belongs to the text ids.
    const struct {
        int level;
        const char* casual;
        const char* expert;
        const char* text;
    } shown[] = {
        {1, "false", "true", "expert_ description"},
        {0, "true", "false", "casual_ description"},
        {2, "false", "false", "expert_ description"},  // beyond expert: neither box
        {-1, "true", "false", "casual_ description"},  // below casual counts as casual
    };
    res_ptr<cSceneResource> scene("options");
    ASSERT_FALSE(scene.empty());
    for (const auto& s : shown) {
        SCOPED_TRACE(s.level);
        // Written before the scene is instantiated, because the checks below run without a frame
        // in between and so see what the object showed on creation.
        profile->SetVariableInt("global.difficultyLevel", s.level);
        cGameObject* options = Instantiate("options", nullptr);
        ASSERT_NE(options, nullptr);
        auto* object = dynamic_cast<GameOptionsDifficulty*>(options->children().FindChildRec("options_difficulty"));
        ASSERT_NE(object, nullptr);
        // The level is reported as stored, not clamped: for -1 this stays -1 although the casual
        // box is the one checked.
        EXPECT_EQ(object->GetShownLevel(), s.level);
        EXPECT_EQ(Checked(object, "casual"), s.casual);
        EXPECT_EQ(Checked(object, "expert"), s.expert);
        EXPECT_EQ(Text(object, "difficulty_text"), LocalText(s.text));
        Delete(options);
    }

    // A click on "expert" at level 17: one event, the new level shown.
    profile->SetVariableInt("global.difficultyLevel", 0);
    profile->SetCurrentLevel(17);
    cGameObject* options = Instantiate("options", nullptr);
    auto* object = dynamic_cast<GameOptionsDifficulty*>(options->children().FindChildRec("options_difficulty"));
    // Reads the analytics log afresh on every call and keeps just the difficulty events, so the
    // size of the result counts them and its last element is the newest.
    auto events = [] {
        std::vector<std::string> values;
        for (const sServiceRecord& r : cServiceBackends::ReadLog("analytics"))
            if (r.call == "ReportToDuzirAPI" && r.Get("name") == "Difficulty level changed")
                values.push_back(r.Get("p:Difficulty changed from options"));
        return values;
    };
    Singletone<ReportingAPI>::instance();  // as the start-up makes it
    // The log may already hold such events, so the test compares against this count rather than
    // against 1.
    const std::size_t before = events().size();
    Tap(At(object->children().FindChildRec("expert")));
    // Fatal on purpose: back() on an empty list in the next check would be undefined. The expected
    // value joins the new difficulty's name and the current level, "Expert" and 17.
    ASSERT_EQ(events().size(), before + 1);
    EXPECT_EQ(events().back(), "Expert 17");
    EXPECT_EQ(profile->GetVariableInt("global.difficultyLevel"), 1);
    EXPECT_EQ(Text(object, "difficulty_text"), LocalText("expert_ description"));
    EXPECT_EQ(Checked(object, "casual"), "false");  // the radio pair switched itself

    // A level changed elsewhere (a new game) shows in the next frame,
    // without an event.
    profile->SetVariableInt("global.difficultyLevel", 0);
    // The object picks up the changed variable while a frame runs, so one frame has to pass before
    // the boxes are read.
    Frames(1);
    EXPECT_EQ(Checked(object, "casual"), "true");
    EXPECT_EQ(Checked(object, "expert"), "false");
    EXPECT_EQ(events().size(), before + 1);
}

// --- The tips and the tab control ---------------------------------------------------

TEST_F(WindowsTest, TheTipsTurnPagesByButtonsAndThumbnails)
{
    GameHelpWindow* help = Hang(new GameHelpWindow("gameHelpWindow", nullptr));
    ASSERT_EQ(help->GetPages().size(), 4u);
    // Cleared after the window is built and before it runs, which shows that running it, and not
    // constructing it, sets the flag.
    profile->SetVariable("global.helpWindowShowed", "false");
    Open(help);
    EXPECT_EQ(profile->GetVariable("global.helpWindowShowed"), "true");
    cGameObject* next = help->children().FindChildRec("next");
    cGameObject* prev = help->children().FindChildRec("prev");
    // Collects the numbers of all visible pages, counted from 1. Comparing the list with a single
    // number proves both that the right page shows and that the others are hidden.
    auto visiblePages = [&] {
        std::vector<int> shown;
        for (std::size_t i = 0; i < help->GetPages().size(); ++i)
            if (help->GetPages()[i]->IsVisible())
                shown.push_back(static_cast<int>(i) + 1);
        return shown;
    };
    // Each step starts from the page the step before left, so the order matters: "next" on page 4
    // stays there, and the "prev" after it gives 3. The empty action checks the state after
    // opening.
    const struct {
        const char* action;
        int page;  // counted from 1
        bool prevOn;
        bool nextOn;
    } steps[] = {
        {"", 1, false, true},  {"next", 2, true, true}, {"next", 3, true, true}, {"next", 4, true, false},
        {"next", 4, true, false},  // no page after the last
        {"prev", 3, true, true},   {"pic_1", 1, false, true}, {"pic_4", 4, true, false},
        {"prev", 3, true, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.action) + " " + std::to_string(s.page));
        const std::string action = s.action;
        if (action == "next" || action == "prev") {
            // The buttons of a page may be disabled: their handlers are
            // called as the button's click would.
            action == "next" ? help->OnNext(nullptr) : help->OnPrev(nullptr);
        } else if (!action.empty()) {
            Press(At(help->children().FindChildRec(action)));
            Release(At(help->children().FindChildRec(action)));
        }
        Frames(1);
        // The table counts pages from 1 and the window from 0, so page 4 is expected as index 3.
        EXPECT_EQ(help->GetCurrentPage(), s.page - 1);
        EXPECT_EQ(visiblePages(), std::vector<int>{s.page});
        EXPECT_EQ(prev->IsEnabled(), s.prevOn);
        EXPECT_EQ(next->IsEnabled(), s.nextOn);
        EXPECT_EQ(Text(help, "pagecount"), std::to_wstring(s.page) + L"/4");
    }
    // The last step left the window on page 3, which gives the picture its name and makes the
    // return to the first page below a real change.
    sViewImage frame;
    Draw(frame, "tips_page3.png");
    // A second run starts on the first page again.
    help->Stop();
    // Lets the window finish disappearing before it is run a second time.
    Frames(20);
    Open(help);
    EXPECT_EQ(help->GetCurrentPage(), 0);
    EXPECT_EQ(visiblePages(), std::vector<int>{1});

    // "credits" raises the window's own action, "continue" closes it.
    int credits = 0;
    // The callback keeps pointers to these locals, so they have to live as long as the window can
    // still raise the action.
    struct sCount {
        int* n;
        void On(cGameObject*) { ++*n; }
    } count{&credits};
    help->SetAction("on_credits", MakeCallback(&count, &sCount::On));
    Tap(At(help->children().FindChildRec("credits")));
    EXPECT_EQ(credits, 1);
    // Works only because "credits" left the window open: the same window must still take this tap
    // to begin closing.
    Tap(At(help->children().FindChildRec("continue")));
    EXPECT_EQ(help->GetState(), FORM_STATE_DISAPPEAR);
}

TEST_F(WindowsTest, OnThePhonesTheTipsPageScrollsUpAndDown)
{
    GameHelpWindow* phone = Hang(new GameHelpWindow("gameHelpWindow", nullptr));
    ASSERT_NE(phone->GetScroller(), nullptr);  // the game's own screen counts as a phone
    EXPECT_FLOAT_EQ(phone->GetScroller()->GetAxis().y, 1.f);
    // The object being scrolled is the parent of "page", so what hangs under that parent moves
    // with it.
    EXPECT_EQ(phone->GetScroller()->GetContent(), phone->children().FindChildRec("page")->GetParent());
}

TEST_F(WindowsTest, TheTabControlShowsOneTabAndHidesItsButton)
{
    // The bare scene is enough here: the tab control is created with it, so no AchievementWindow
    // is needed.
    cGameObject* window = Instantiate("achievement_window", nullptr);
    ASSERT_NE(window, nullptr);
    auto* tabs = dynamic_cast<GameTabControl*>(window->children().FindChildRec("tabs"));
    ASSERT_NE(tabs, nullptr);
    cGameObject* tab[2] = {tabs->children().FindChild("tab_1"), tabs->children().FindChild("tab_2")};
    cGameObject* button[2] = {tabs->children().FindChild("tab_button_1"), tabs->children().FindChild("tab_button_2")};
    // Clicking button 2 twice checks that a click on the tab already shown changes nothing. Step 0
    // looks at the tabs before any click; the buttons are compared only after one.
    const struct {
        int clicked;  // 0: none, else the button's number
        int shown;
    } steps[] = {{0, 1}, {2, 2}, {2, 2}, {1, 1}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.clicked);
        if (s.clicked != 0)
            tabs->OnTabClicked(button[s.clicked - 1]);
        EXPECT_EQ(tabs->GetCurrentTab(), s.shown - 1);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(tab[i]->IsVisible(), i == s.shown - 1);
            if (s.clicked != 0) {
                EXPECT_EQ(button[i]->IsVisible(), i != s.shown - 1);
            }
        }
    }
    // Something that is not one of its buttons changes nothing.
    tabs->OnTabClicked(tab[0]);
    EXPECT_EQ(tabs->GetCurrentTab(), 0);
}

// --- The credits --------------------------------------------------------------------

TEST_F(WindowsTest, CreditsWatchedToTheEndEarnTheirTrophyATapDoesNot)
{
    for (bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "tapped");
        // The watched pass wins the trophy first; without clearing the list, its entry would make
        // the tapped pass fail.
        trophies.won.clear();
        CreditsWindow* credits = Hang(new CreditsWindow("credits", nullptr));
        // Started with Run instead of Open, as the tap below has to land while the window is still
        // appearing.
        credits->Run();
        EXPECT_TRUE(IsPlayingName(credits, "credits"));
        // A tap while it appears is ignored.
        Tap(cVector3d(0.f, 0.f, 0.f));
        ASSERT_TRUE(FramesUntil([&] { return credits->GetState() == FORM_STATE_WORKING; }));
        if (watched) {
            // The roll is long, more than 10 by the check below, so the wait gets a limit of its
            // own, 2000, in place of the default.
            ASSERT_TRUE(FramesUntil([&] { return credits->GetState() != FORM_STATE_WORKING; }, 2000));
            EXPECT_GT(credits->motion().length("credits"), 10.f);
            EXPECT_TRUE(Won("credits_viewed:1"));
        } else {
            Frames(300);
            sViewImage frame;
            Draw(frame, "credits.png");
            Tap(cVector3d(0.f, 0.f, 0.f));
            EXPECT_EQ(credits->GetState(), FORM_STATE_DISAPPEAR);
            // Gives the closing window time to run, so a trophy awarded during the disappear phase
            // would be noticed too.
            Frames(30);
            EXPECT_FALSE(Won("credits_viewed:1"));
        }
        cGameObject::Delete(credits);
    }
}

TEST_F(WindowsTest, ACreditsSceneWithoutItsAnimationEndsAtOnceWithTheTrophy)
{
    CreditsWindow* credits = Hang(new CreditsWindow("no_such_scene", nullptr));
    Open(credits);
    Frames(1);
    // Compares by the order of the state values: with nothing to animate, the form may already be
    // past the disappear phase after this one frame.
    EXPECT_GE(credits->GetState(), FORM_STATE_DISAPPEAR);
    EXPECT_TRUE(Won("credits_viewed:1"));
}

// --- The trophies ---------------------------------------------------------------------

TEST_F(WindowsTest, TheTrophiesShowTheirLevelsTextsAndCounters)
{
    AchievementWindow* window = Hang(new AchievementWindow("achievementWindow", nullptr));
    ASSERT_GE(window->GetAchievements().size(), 20u);
    // Works on a copy of the award, so the changes count only once setAward writes it back.
    sAward crystals = profile->getAward("total_crystals");
    crystals.level = 2;
    crystals.value = 12345;
    crystals.third = 100000;
    profile->setAward("total_crystals", crystals);
    // Set after the window is built but before it opens, so opening has to refresh the trophies.
    profile->setAwardLevel("score_per_level", 0);
    profile->setAwardLevel("crystal_per_combo", 3);
    Open(window);
    auto trophy = [&](const char* id) { return window->children().FindChildRec(id); };
    // Level 0 uses the plain id "score_per_level_0", while reached levels put "mini" before the
    // number, as in "total_crystals_mini_2".
    const struct {
        const char* id;
        int level;
        std::string textId;
    } cases[] = {
        {"score_per_level", 0, "achievements/score_per_level_0"},
        {"total_crystals", 2, "achievements/total_crystals_mini_2"},
        {"crystal_per_combo", 3, "achievements/crystal_per_combo_mini_3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        cGameObject* t = trophy(c.id);
        ASSERT_NE(t, nullptr);
        // Each of these trophies has markers level_0 to level_3, and only the one equal to the
        // award's level may show.
        for (int l = 0; l <= 3; ++l)
            EXPECT_EQ(t->children().FindChild(Numbered("level_", l))->IsVisible(), l == c.level) << l;
        EXPECT_EQ(Text(t, "text"), LocalText(c.textId));
    }
    // The total trophy's title carries its progress: at level 2 the value 12345 stands against the
    // third threshold, 100000, both with grouped digits. The trophy checked next shows its bare
    // name.
    EXPECT_EQ(Text(trophy("total_crystals"), "title"),
              LocalText("achievements/total_crystals_name") + L" (12 345/100 000)");
    EXPECT_EQ(Text(trophy("score_per_level"), "title"), LocalText("achievements/score_per_level_name"));
    EXPECT_FALSE(window->children().FindChildRec("of")->IsVisible());
    EXPECT_FALSE(Won("all_gold_achievement:1"));
}

TEST_F(WindowsTest, EveryFourLevelTrophyInGoldEarnsTheGoldTrophy)
{
    AchievementWindow* window = Hang(new AchievementWindow("achievementWindow", nullptr));
    for (cGameObject* t : window->GetAchievements()) {
        std::vector<cGameObject*> markers;
        t->children().FindChildren(markers, "level_", 0);
        // Awards are keyed by the object's name, and level 3 is gold. Trophies with another number
        // of markers keep their level and must not hold back the gold trophy.
        if (markers.size() == 4)
            profile->setAwardLevel(t->GetName(), 3);
    }
    Open(window);
    EXPECT_TRUE(Won("all_gold_achievement:1"));
}

TEST_F(WindowsTest, TheStatisticsAddUpTheScoreAndTheDiamondOnlyAfterTheGame)
{
    profile->SetScore(1234567);
    profile->SetFreeStars(10);
    // A reference into the profile, so the values below reach the window without being written
    // back.
    sGameStat& stat = profile->GetStat();
    stat.m_bestLevelScore = 45678;
    stat.m_longestCombo = 12;
    stat.m_bestLevel[sGameStat::KIND_CRYSTALS] = 31;
    stat.m_total[sGameStat::KIND_CHIPS] = 1234;
    stat.m_total[sGameStat::KIND_SCORE_FRENZY] = 5;
    AchievementWindow* window = Hang(new AchievementWindow("achievementWindow", nullptr));
    cGameObject* panel = window->children().FindChildRec("credit_parent");
    const int perStar = 20000;
    const int diamond = 2500000;
    // With ten free stars the score is 1234567 + 10 * 20000 = 1434567; once the game is completed
    // the diamond's 2500000 brings it to 3934567.
    for (int completed : {0, 1}) {
        SCOPED_TRACE(completed);
        profile->SetVariableInt("global.gameCompletedCount", completed);
        // Called directly, so the texts are refilled for the changed variable without opening the
        // window.
        window->UpdateData();
        EXPECT_EQ(Text(panel, "score"),
                  converter::to_wide(GroupDigits(1234567 + 10 * perStar + (completed ? diamond : 0))));
    }
    EXPECT_EQ(Text(panel, "best_level_score"), L"45 678");
    EXPECT_EQ(Text(panel, "best_combo"), L"12");
    EXPECT_EQ(Text(panel, "res_crystals_per_level"), L"31");
    EXPECT_EQ(Text(panel, "res_chips_total"), L"1 234");
    EXPECT_EQ(Text(panel, "res_super_mode_total"), L"5");
}

// The same drag is made on both tabs: on the first it must move the list, on the second it must
// leave it exactly in place.
TEST_F(WindowsTest, TheTrophyListScrollsOnlyWhileItsTabIsShown)
{
    AchievementWindow* window = Hang(new AchievementWindow("achievementWindow", nullptr));
    Open(window);
    cGameObject* content = window->GetPager()->GetContent();
    ASSERT_NE(content, nullptr);
    const float y0 = content->geometry().GetLocalMatrix().GetTranslation().y;
    // A drag up the list moves it.
    Press(cVector3d(0.f, -150.f, 0.f));
    // Ten steps of 20 take the finger from -150 up to 50, 200 in all. The check asks for more than
    // 50 of movement, not for an exact distance.
    for (int i = 1; i <= 10; ++i)
        Hold(cVector3d(0.f, -150.f + 20.f * i, 0.f));
    Release(cVector3d(0.f, 50.f, 0.f));
    // The list has to come to rest before y1 is read; any movement left over would break the exact
    // comparison at the end.
    Frames(30);
    const float y1 = content->geometry().GetLocalMatrix().GetTranslation().y;
    EXPECT_GT(y1, y0 + 50.f);
    sViewImage frame;
    Draw(frame, "trophies.png");

    // The statistics' tab: the list stays where it is.
    auto* tabs = dynamic_cast<GameTabControl*>(window->children().FindChildRec("tabs"));
    tabs->OnTabClicked(tabs->children().FindChild("tab_button_2"));
    Frames(1);
    Press(cVector3d(0.f, -150.f, 0.f));
    for (int i = 1; i <= 10; ++i)
        Hold(cVector3d(0.f, -150.f + 20.f * i, 0.f));
    Release(cVector3d(0.f, 50.f, 0.f));
    Frames(30);
    EXPECT_FLOAT_EQ(content->geometry().GetLocalMatrix().GetTranslation().y, y1);
    Draw(frame, "trophies_statistics.png");
}

}  // namespace
