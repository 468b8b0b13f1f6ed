// The shipped store and mini game: every item of the store has its city
// building, its looks, its bar and its texts; the store drawn as it opens
// with stars rising and while a bought star flies, in front of a level's
// backdrop, with the story's characters and a hint over the bank beside
// what they must not hide; the mini game drawn ready, turning, at rest and
// with its question in front of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "game_core_hooks.h"
#include "dialog_form.h"
#include "game_message_box.h"
#include "help_manager.h"
#include "level_background.h"
#include "minigame.h"
#include "scene_resource.h"
#include "screenplay_manager.h"
#include "screenplay_start_up.h"
#include "sound_resource.h"
#include "star_transaction.h"
#include "store_form.h"
#include "store_item.h"
#include "support_game_player.h"
#include "text_manager.h"

namespace {

class GameStoreTest : public GamePlayerTest {
protected:
    void SetUp() override
    {
        GamePlayerTest::SetUp();
        InstallScreenplayServices();
        SelectPlayer();
    }
    // The story has told everything: no dialog over the store.
    void EndTheStory()
    {
        for (const auto& section : Singletone<cScreenplayManager>::instance()->GetSections())
            Player().GetPlayedSections().push_back(section.first);
    }
    bool HasText(const std::string& id) { return !Singletone<cTextManager>::instance()->get_text(id).empty(); }
    // How many pixels of the square of `half` around (x, y) are near a colour.
    int NearAround(const sViewImage& frame, float x, float y, float half, const sRGBA& colour, int tolerance = 40)
    {
        int n = 0;
        for (float dy = -half; dy <= half; dy += 1.f)
            n += Near(frame, y + dy, x - half, x + half, colour, tolerance);
        return n;
    }
};

const sRGBA kStar = {242, 192, 51, 255};    // a star's gold
const sRGBA kFrame = {233, 214, 164, 255};  // an item's parchment frame
const sRGBA kCream = {255, 244, 214, 255};  // a window's text
const sRGBA kTitle = {255, 210, 122, 255};  // the store's title

TEST_F(GameStoreTest, EveryItemHasItsBuildingLooksBarAndTexts)
{
    res_ptr<cSceneResource> scene("store_totem_anim");
    ASSERT_FALSE(scene.empty());
    const sSceneData& data = *scene->data();
    const sObjectTemplate& top = data.objects[0];
    std::set<std::string> keys;
    for (uint32_t i = top.child_first; i < top.child_end; ++i) {
        const std::string name = data.name(data.objects[i].name);
        if (name.compare(0, 5, "item_") != 0)
            continue;
        const std::string key = name.substr(5);
        SCOPED_TRACE(key);
        keys.insert(key);
        EXPECT_FALSE(Profile::bonusNameToBuildingName(key).empty());
        for (const char* path : {"box/box", "bar", "lev_0", "lev_1", "lev_2", "lev_3", "lev_4"})
            EXPECT_NE(scene->get_by_name(path, &data.objects[i]), nullptr) << path;
        for (const char* level : {"_1", "_2", "_3", "_4", "_add_1", "_unavailable"})
            EXPECT_TRUE(HasText("desc_" + key + level)) << level;
    }
    std::vector<sCityBuildingInfo> buildings;
    GetGameCoreHooks().city_buildings(buildings);
    ASSERT_FALSE(buildings.empty());
    for (const sCityBuildingInfo& b : buildings)
        EXPECT_EQ(keys.count(b.bonus), 1u) << b.name << " sells " << b.bonus << " nowhere";

    for (const char* id : {"store_title", "store_next", "store_menu", "notify_unused_stars_text", "start", "stop",
                           "minigame_restart_text", "tutor_bonus_upgrade"})
        EXPECT_TRUE(HasText(id)) << id;
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    for (const char* sound : {"bonusdrop", "bonusstar", "chainout", "minigame_bar_spin", "minigame_bar_stop",
                              "minigame_win", "store"})
        EXPECT_TRUE(resources->IsExists<cSoundResource>(sound)) << sound;
}

TEST_F(GameStoreTest, TheStoreOpensWithRisingStarsAndSellsALevel)
{
    EndTheStory();
    Player().SetFreeStars(6);
    Player().SetNewStars(2);
    Player().setBuildingStars("red_shrine", 3);    // red totem cap 4
    Player().setBuildingStars("powder_store", 2);  // dynamite cap 2
    Player().setBonusStars("red_totem", 1);
    StoreForm* store = new StoreForm("store_form", m_scene->GetCamera());
    store->Run();
    Frames(0.5f);
    sViewImage frame;
    Draw(frame, "store_opening.png");
    EXPECT_GT(NearAround(frame, 0.f, 0.f, 30.f, kStar), 200) << "a star rising in the middle";
    EXPECT_EQ(store->GetStarBoard()->GetShown(), 4);

    Frames(4.f);
    ASSERT_TRUE(store->IsUnlockFinished());
    Draw(frame, "store.png");
    // Six stars in the bank's first six hollows, the seventh empty.
    for (int n = 0; n < 6; ++n)
        EXPECT_GT(NearAround(frame, -225.f + 50.f * n, -262.f, 8.f, kStar), 60) << "bank star " << n;
    EXPECT_LT(NearAround(frame, -225.f + 50.f * 6, -262.f, 8.f, kStar), 10);
    // The red totem's frame and its one star on the bar.
    EXPECT_GT(NearAround(frame, -360.f - 50.f, 215.f, 8.f, kFrame), 60) << "the red totem's frame";
    EXPECT_GT(NearAround(frame, -360.f - 45.f, 153.f, 5.f, kStar), 30) << "the red totem's star";

    StoreItem* red = store->FindItem("red_totem");
    ASSERT_NE(red, nullptr);
    red->GetBar()->OnButtonClicked(red->GetBar()->GetPlus());
    Frames(0.2f);
    Draw(frame, "store_buying.png");
    Frames(1.f);
    EXPECT_EQ(red->GetStars(), 2);
    EXPECT_EQ(Player().bonusStars("red_totem"), 2);
    Draw(frame, "store_bought.png");
    EXPECT_GT(NearAround(frame, -360.f - 27.f, 153.f, 5.f, kStar), 30) << "the red totem's second star";
}

// Points of the screen (origin at the centre, y up) that two frames show
// alike, one message per point that differs.
struct sScreenPoint {
    float x, y;
    std::string what;
};

TEST_F(GameStoreTest, ThePanelAndItsTitleStandInFrontOfALevelsBackdrop)
{
    EndTheStory();
    StoreForm* store = new StoreForm("store_form", m_scene->GetCamera());
    store->Run();
    Frames(1.f);
    sViewImage alone;
    Draw(alone, "store_alone.png");
    // Reached from a level's results, the store opens over the level's
    // backdrop.
    LevelBackground* backdrop = new LevelBackground("level_background", m_scene->GetCamera());
    backdrop->Run();
    Frames(1.f);
    sViewImage over;
    Draw(over, "store_over_backdrop.png");
    const sScreenPoint points[] = {{470.f, 120.f, "the panel right of the items"},
                                   {-470.f, -100.f, "the panel left of the items"},
                                   {0.f, -300.f, "the panel below the bank"},
                                   {-300.f, 300.f, "the title's plaque"}};
    for (const sScreenPoint& p : points) {
        const sRGBA a = ScreenPixel(alone, p.x, p.y);
        const sRGBA b = ScreenPixel(over, p.x, p.y);
        EXPECT_TRUE(RgbNear(a, b, 8)) << p.what << ": " << RgbText(a) << " alone, " << RgbText(b) << " over the backdrop";
    }
    EXPECT_GT(NearAround(over, 0.f, 332.f, 16.f, kTitle, 30), 40) << "the title \"Star Store\"";
}

TEST_F(GameStoreTest, TheStorysCharactersLeaveTheItemsBesideThemInSight)
{
    EndTheStory();
    StoreForm* store = new StoreForm("store_form", m_scene->GetCamera());
    store->Run();
    Frames(1.f);
    sViewImage bare;
    Draw(bare);
    cDialogForm* dialog = Singletone<cScreenplayManager>::instance()->GetDialogForm();
    ASSERT_NE(dialog, nullptr);
    dialog->Run();
    dialog->Say("elder_moku", "story_arrival_1", "", "");
    dialog->Say("scout_tala", "story_arrival_2", "", "");
    Frames(1.5f);
    sViewImage spoken;
    Draw(spoken, "store_characters.png");
    ASSERT_TRUE(dialog->GetCharacters().at("elder_moku").m_object->IsVisible());
    ASSERT_TRUE(dialog->GetCharacters().at("scout_tala").m_object->IsVisible());
    // The items of the corners: their pictures, buttons and bars.
    for (const char* key : {"purple_totem", "color_discard_bonus", "time_adder_bonus", "score_frenzy"}) {
        StoreItem* item = store->FindItem(key);
        ASSERT_NE(item, nullptr) << key;
        const cVector3d at = item->GetObject()->geometry().GetCurrentWorld().GetTranslation();
        const sScreenPoint points[] = {{0.f, 12.f, "picture"},     {-45.f, 12.f, "picture's left"},
                                       {45.f, 12.f, "picture's right"}, {-72.f, -62.f, "minus"},
                                       {72.f, -62.f, "plus"},      {-40.f, -62.f, "bar's left"},
                                       {40.f, -62.f, "bar's right"}};
        for (const sScreenPoint& p : points) {
            const sRGBA a = ScreenPixel(bare, at.x + p.x, at.y + p.y);
            const sRGBA b = ScreenPixel(spoken, at.x + p.x, at.y + p.y);
            EXPECT_TRUE(RgbNear(a, b, 8)) << key << "'s " << p.what << ": " << RgbText(a) << " alone, " << RgbText(b)
                                          << " with the characters";
        }
    }
}

TEST_F(GameStoreTest, TheBanksHintLeavesTheStorysCloudInSight)
{
    // A new player's first visit: the elder's first line, and a star that
    // lands in the bank brings the hint over it.
    Player().SetFreeStars(4);
    Player().SetNewStars(1);
    HelpManager* help = new HelpManager(m_scene->GetCamera());
    StoreForm* store = new StoreForm("store_form", m_scene->GetCamera());
    store->SetHelpManager(help);
    store->Run();
    Frames(0.9f);
    cDialogForm* dialog = Singletone<cScreenplayManager>::instance()->GetDialogForm();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GetCharacters().count("elder_moku"), 1u);
    cGameObject* bubble = dialog->GetCharacters().at("elder_moku").m_object->children().FindChildRec("bubble");
    ASSERT_NE(bubble, nullptr);
    ASSERT_EQ(help->children().FindChild(StoreForm::BONUS_UPGRADE_HELP_ID), nullptr);
    sViewImage line;
    Draw(line, "store_line.png");
    Frames(2.5f);
    ASSERT_NE(help->children().FindChild(StoreForm::BONUS_UPGRADE_HELP_ID), nullptr);
    sViewImage hinted;
    Draw(hinted, "store_line_and_hint.png");
    const cVector3d at = bubble->geometry().GetCurrentWorld().GetTranslation();
    const sScreenPoint points[] = {{0.f, 0.f, "middle"},       {-150.f, 0.f, "left"},      {150.f, 0.f, "right"},
                                   {0.f, -70.f, "bottom"},     {-150.f, -60.f, "bottom left"},
                                   {150.f, -60.f, "bottom right"}, {0.f, 70.f, "top"}};
    for (const sScreenPoint& p : points) {
        const sRGBA a = ScreenPixel(line, at.x + p.x, at.y + p.y);
        const sRGBA b = ScreenPixel(hinted, at.x + p.x, at.y + p.y);
        EXPECT_TRUE(RgbNear(a, b, 8)) << "the cloud's " << p.what << ": " << RgbText(a) << " before the hint, "
                                      << RgbText(b) << " with it";
    }
}

TEST_F(GameStoreTest, TheMiniGameTurnsStopsAndAsksInFrontOfItself)
{
    std::srand(7);
    Minigame* game = new Minigame("", m_scene->GetCamera());
    game->Run();
    Frames(0.5f);
    sViewImage frame;
    Draw(frame, "minigame_ready.png");
    // Each reel shows one symbol in the middle of its window.
    for (int n = 0; n < 6; ++n)
        EXPECT_LT(NearAround(frame, -250.f + 100.f * n, 5.f, 20.f, {248, 240, 220, 255}, 12), 1200) << "reel " << n;

    // Games until one is lost (most are).
    bool lost = false;
    for (int round = 0; round < 20 && !lost; ++round) {
        if (round > 0) {
            game->Run();
            Frames(0.5f);
        }
        game->OnButtonClicked(nullptr);
        Frames(1.5f);
        if (round == 0)
            Draw(frame, "minigame_turning.png");
        game->OnButtonClicked(nullptr);
        for (int i = 0; i < 200 && game->GetGameState() == 2; ++i)
            Frame();
        if (round == 0)
            Draw(frame, "minigame_rest.png");
        for (int i = 0; i < 200 && game->GetGameState() != 6; ++i)
            Frame();
        Frame();
        lost = game->GetWin() < 0;
    }
    ASSERT_TRUE(lost);
    Frames(0.5f);
    Draw(frame, "minigame_question.png");
    // The question's panel and its text stand in front of the machine.
    EXPECT_GT(NearAround(frame, 0.f, 20.f, 60.f, kCream, 30), 150);
    auto* question = dynamic_cast<cGameMessageBoxYesNo*>(m_scene->GetModalTop());
    ASSERT_NE(question, nullptr);
    question->OnNo(nullptr);
    Frames(1.f);
    EXPECT_FALSE(game->IsVisible());
}

}  // namespace
