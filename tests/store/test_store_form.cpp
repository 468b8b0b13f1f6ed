// The store form: slots opening as the city grows, the story stepped once
// per visit and its dialog leaving with the store, leaving (the question about unused stars, the profile saved,
// the caps kept at Stop, the totem colours marked), the hints of the
// opening, and the small screens' scroller and description window.
#include "app_settings.h"
#include "game_message_box.h"
#include "game_scene.h"
#include "input.h"
#include "page_scroller.h"
#include "support_store.h"

namespace {

class StoreFormTest : public StoreTest {
protected:
    void TearDown() override
    {
        cAppSettings::Shared().Erase("target_platform");
        StoreTest::TearDown();
    }

    // The store stops (the caps it showed go into the profile) and goes.
    void Leave()
    {
        store->Stop();
        cGameObject::Delete(store);
        store = nullptr;
    }
    void Click(const char* button) { store->GetBackground()->children().FindChildRec(button)->CallAction("on_click"); }
    void CountActions()
    {
        store->SetAction("on_next", MakeCallback(this, &StoreFormTest::OnNext));
        store->SetAction("on_menu", MakeCallback(this, &StoreFormTest::OnMenu));
    }
    void OnNext(cGameObject*) { ++nexts; }
    void OnMenu(cGameObject*) { ++menus; }

    static std::string Slots(const ItemStarBar* bar)
    {
        std::string out;
        for (const ItemStarBar::sSlot& s : bar->GetSlots())
            out += s.filled->IsVisible() ? 'F' : s.opening->IsVisible() ? 'O' : s.highlight->IsVisible() ? 'H' : 'L';
        return out;
    }

    int nexts = 0;
    int menus = 0;
};

TEST_F(StoreFormTest, GrownCapsOpenTheirSlotsOneItemAfterTheOther)
{
    StartStore();
    SetBuilding("shrine", 1);  // red cap 1
    SetBuilding("forge", 2);   // dynamite cap 2; the first visit has seen nothing
    Open();
    // Items in key order: blue (no growth), dynamite, red.
    EXPECT_EQ(Slots(Bar("dynamite_bonus")), "OOLLLL");
    EXPECT_EQ(Slots(Bar("red_totem")), "LLLLLL");
    Frames(kOpeningTime / 2, kStep);
    EXPECT_EQ(Item("red_totem")->GetTopStars(), 0);  // waits while a slot opens
    Frames(kOpeningTime, kStep);
    EXPECT_EQ(Slots(Bar("dynamite_bonus")), "HHLLLL");
    EXPECT_EQ(Item("red_totem")->GetTopStars(), 1);
    EXPECT_FALSE(store->IsUnlockFinished());
    Frames(kOpeningTime + 0.1f, kStep);
    EXPECT_EQ(Slots(Bar("red_totem")), "HLLLLL");
    EXPECT_TRUE(store->IsUnlockFinished());
    EXPECT_TRUE(Bar("red_totem")->GetPlus()->IsEnabled() == false);  // no free star
    Leave();

    // The next visit opens nothing; a shrine raised by the story since then
    // opens the new slots once.
    Open();
    Frames(0.1f, kStep);
    EXPECT_EQ(Slots(Bar("red_totem")), "HLLLLL");
    EXPECT_TRUE(store->IsUnlockFinished());
    Leave();
    SetBuilding("shrine", 3);
    Open();
    EXPECT_EQ(Slots(Bar("red_totem")), "HOOOLL");
    Frames(kOpeningTime + 0.2f, kStep);
    EXPECT_EQ(Slots(Bar("red_totem")), "HHHHLL");
    Leave();
    Open();
    EXPECT_EQ(Slots(Bar("red_totem")), "HHHHLL");
}

TEST_F(StoreFormTest, ACapNeverPassesWhatTheBuildingNowCarries)
{
    // The story took a building back since the last visit (a section
    // rolled back at exit or when the player changed).
    const struct {
        int seen;     // the building's level at the last visit
        int now;      // its level now
        int stars;    // in the item
        int cap;      // what the item may hold
        int bought;   // stars the plus presses take
    } cases[] = {
        {2, 0, 0, 0, 0},
        {4, 1, 1, 1, 0},
        {3, 2, 0, 2, 2},
        {1, 2, 0, 2, 2},  // grown: its new slot opens
    };
    StartStore();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seen * 10 + c.now);
        SetBuilding("shrine", c.seen);
        Player().setBonusStars("red_totem", c.stars);
        SeeCity();
        SetBuilding("shrine", c.now);
        Player().SetFreeStars(5);
        Open();
        Frames(kOpeningTime + 0.2f, kStep);
        EXPECT_EQ(Item("red_totem")->GetTopStars(), c.cap);
        for (int i = 0; i < 3; ++i)
            Plus("red_totem");
        EXPECT_EQ(Player().bonusStars("red_totem"), c.stars + c.bought);
        EXPECT_EQ(Player().GetFreeStars(), 5 - c.bought);
        Frames(1.f, kStep);
        EXPECT_EQ(Item("red_totem")->GetStars(), c.stars + c.bought);
        Leave();
    }
}

TEST_F(StoreFormTest, EachVisitStepsTheStoryOnce)
{
    Script(Section("a", {When(""), Command("#build well"), Command("#build well"), Command("#build well")}));
    StartStore();
    Open();
    EXPECT_EQ(Player().buildingLevel("well"), 1);
    Frames(0.5f, kStep);
    EXPECT_EQ(Player().buildingLevel("well"), 1);
    Leave();
    Open();
    EXPECT_EQ(Player().buildingLevel("well"), 2);
}

TEST_F(StoreFormTest, TheStorysDialogLeavesWithTheStoreAndComesBackWhereTheStoryStands)
{
    Script(Section("a", {When(""), Command("#set $story.visit=1"), Line("elder", "story_hello"),
                         Line("scout", "story_scout")}));
    StartStore();
    Open();
    Frames(kAppearTime + kMainTime, kStep);
    cDialogForm* dialog = Dialog();
    ASSERT_TRUE(dialog->IsWaitingForTap());
    ASSERT_TRUE(dialog->IsVisible());

    // Leaving before the line is tapped away: the dialog leaves with the
    // store and stays off the screen over what follows; taps there are not
    // its own.
    Leave();
    EXPECT_FALSE(dialog->IsVisible());
    Tap();
    EXPECT_TRUE(dialog->IsWaitingForTap());
    EXPECT_EQ(Manager()->GetCurrentSection(), "a");
    EXPECT_EQ(Player().GetVariable("story.visit"), "1");

    // The next visit brings it back with the same line, still waiting,
    // fading in with the store.
    Open();
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_TRUE(dialog->IsWaitingForTap());
    EXPECT_TRUE(Character("elder")->IsVisible());
    EXPECT_LT(dialog->GetAlpha(), 0.1f);
    Frames(store->m_fadeTime, kStep);
    EXPECT_FLOAT_EQ(dialog->GetAlpha(), 1.f);
    Tap();  // the cloud closes: the scout's line follows at the next visit
    EXPECT_FALSE(dialog->IsWaitingForTap());
    Frames(0.5f, kStep);
    EXPECT_TRUE(dialog->IsReady());
    Leave();
    Open();
    Frames(store->m_fadeTime + kAppearTime + kMainTime, kStep);
    ASSERT_NE(Character("scout"), nullptr);
    EXPECT_TRUE(Character("scout")->IsVisible());
    EXPECT_TRUE(dialog->IsWaitingForTap());

    // Left open, the section is still taken back when the program ends.
    Leave();
    SingletoneManager::process().DeleteAll();
    EXPECT_EQ(Saved(L"Ann")->GetVariable("story.visit"), "");
}

TEST_F(StoreFormTest, LeavingSavesTheProfileAndStopKeepsTheCapsShown)
{
    StartStore();
    Player().SetFreeStars(3);
    SetBuilding("shrine", 3);
    SeeCity();                 // red cap 4 seen
    SetBuilding("shrine", 4);  // and 6 now
    Open();
    CountActions();
    Frames(kOpeningTime + 0.2f, kStep);
    EXPECT_EQ(Item("red_totem")->GetTopStars(), 6);
    Plus("red_totem");
    Click("menu");
    EXPECT_EQ(menus, 1);
    {
        std::unique_ptr<Profile> saved = Saved(L"Ann");
        EXPECT_EQ(saved->GetFreeStars(), 2);
        EXPECT_EQ(saved->bonusStars("red_totem"), 1);
        EXPECT_EQ(saved->GetStoreState().caps.at("red_totem"), 4);  // not before Stop
        // The red totem rose a level: its colour is marked for the chip dealer.
        EXPECT_EQ(saved->GetVariable("global.spawnSpecificColor0"), "true");
        EXPECT_EQ(saved->GetVariable("global.spawnSpecificColorUsed0"), "true");
        EXPECT_EQ(saved->GetVariable("global.spawnSpecificColor2"), Player().GetVariable("global.spawnSpecificColor2"));
        EXPECT_NE(saved->GetVariable("global.spawnSpecificColor2"), "true");
    }
    Leave();
    EXPECT_EQ(Player().GetStoreState().caps.at("red_totem"), 6);
    Player().Save();
    EXPECT_EQ(Saved(L"Ann")->GetStoreState().caps.at("red_totem"), 6);

    // Once per profile: a later rise leaves the marks as they are.
    Player().SetVariable("global.spawnSpecificColor0", "");
    Open();
    Plus("red_totem");
    Click("menu");
    EXPECT_EQ(Saved(L"Ann")->GetVariable("global.spawnSpecificColor0"), "");
    EXPECT_EQ(Saved(L"Ann")->bonusStars("red_totem"), 2);
}

TEST_F(StoreFormTest, NextAsksFirstOnlyWhenTheBankCouldStillBuy)
{
    const struct {
        int free;
        bool asks;
    } cases[] = {{1, false}, {2, true}};
    StartStore();
    SetBuilding("shrine", 4);
    SeeCity();
    Player().setBonusStars("red_totem", 2);  // its next level costs 2; the others are closed
    Player().Save();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        Player().SetFreeStars(c.free);
        const int savedBefore = Saved(L"Ann")->GetFreeStars();
        nexts = 0;
        Open();
        CountActions();
        Click("next");
        cGameMessageBoxYesNo* question = Question();
        EXPECT_EQ(question != nullptr, c.asks);
        if (question != nullptr) {
            question->OnNo(nullptr);  // stays, nothing saved
            Frames(0.5f, kStep);
            EXPECT_EQ(nexts, 0);
            EXPECT_EQ(Saved(L"Ann")->GetFreeStars(), savedBefore);
            Click("next");
            ASSERT_NE(Question(), nullptr);
            Question()->OnYes(nullptr);
            Frames(0.5f, kStep);
        }
        EXPECT_EQ(nexts, 1);
        EXPECT_EQ(Saved(L"Ann")->GetFreeStars(), c.free);
        Leave();
    }
}

TEST_F(StoreFormTest, TheOpeningShowsTheBankHintThenTheUpgradeHint)
{
    StartStore();
    Player().SetFreeStars(1);
    Player().SetNewStars(1);
    SetBuilding("shrine", 1);  // the red totem can take a star: its hint applies
    Open(true);
    EXPECT_EQ(store->GetPendingTutorial(), StoreForm::REDTOTEM_UPGRADE_HELP_ID);
    Frames(1.5f, kStep);  // the new star lands
    EXPECT_NE(help->children().FindChild(StoreForm::BONUS_UPGRADE_HELP_ID), nullptr);
    EXPECT_TRUE(Player().IsHelpShown(StoreForm::BONUS_UPGRADE_HELP_ID));
    EXPECT_EQ(Item("red_totem")->GetTopStars(), 0);  // slots wait while the hint is up
    help->Stop();
    Frames(kOpeningTime + 0.2f, kStep);
    EXPECT_EQ(Item("red_totem")->GetTopStars(), 1);
    EXPECT_TRUE(store->IsUnlockFinished());
    HelpWindow* hint = dynamic_cast<HelpWindow*>(help->children().FindChild(StoreForm::REDTOTEM_UPGRADE_HELP_ID));
    ASSERT_NE(hint, nullptr);
    ASSERT_EQ(hint->m_stages.size(), 1u);
    EXPECT_EQ(hint->m_stages[0].target, Bar("red_totem")->GetPlus());
    EXPECT_TRUE(store->GetPendingTutorial().empty());
    // While the hint holds the input the buttons do nothing.
    Plus("red_totem");
    EXPECT_EQ(Player().bonusStars("red_totem"), 0);
}

TEST_F(StoreFormTest, SmallScreensScrollToTheGrownItemAndOpenDescriptions)
{
    cAppSettings::Shared().Set("target_platform", "1");
    StartStore();
    SetBuilding("well", 1);  // the blue item, low on the panel, opens a slot
    Open();
    PageScroller* scroller = store->GetScroller();
    ASSERT_NE(scroller, nullptr);
    cGameObject* panel = store->GetBackground()->children().FindChildRec("panel");
    EXPECT_EQ(Item("blue_totem")->GetObject()->GetParent(), panel);
    const cBoundingBox& view = store->GetBackground()->children().FindChildRec("panel_view")->geometry().GetWorldBBox();
    const float plusY = Bar("blue_totem")->GetPlus()->geometry().GetCurrentWorld().GetTranslation().y;
    EXPECT_GT(plusY, view.min.y);
    EXPECT_LT(plusY, view.max.y);
    Frames(kOpeningTime + 0.2f, kStep);
    EXPECT_TRUE(store->IsUnlockFinished());  // one frame's pass, the next ends it

    // A touch released on a picture opens its description.
    const cVector3d at = Item("red_totem")->GetObject()->children().FindChildEx("box/box")->geometry().GetCurrentWorld().GetTranslation();
    PointAt(at.x, at.y);
    Tap();
    cGameObject* window = store->children().FindChild("storeitemwnd");
    ASSERT_NE(window, nullptr);
    std::string id;
    window->children().FindChildRec("text")->properties().GetVariable("text_id", id);
    EXPECT_EQ(id, "desc_red_totem_unavailable");
    EXPECT_FALSE(scroller->IsEnabled());
    Tap();  // closes it, and its release opens nothing; the scroller works again
    Frames(0.5f, kStep);
    EXPECT_TRUE(scroller->IsEnabled());
    EXPECT_EQ(store->children().FindChild("storeitemwnd"), nullptr);
}

TEST_F(StoreFormTest, DescriptionTextIdsFollowStarsAndCap)
{
    const struct {
        int stars;
        int cap;
        const char* id;
    } cases[] = {{3, 4, "desc_red_totem_2"}, {1, 1, "desc_red_totem_1"}, {6, 6, "desc_red_totem_4"},
                 {0, 2, "desc_red_totem_add_1"}, {0, 0, "desc_red_totem_unavailable"}};
    for (const auto& c : cases)
        EXPECT_EQ(StoreForm::DescriptionTextId("red_totem", c.stars, c.cap), c.id) << c.stars << " " << c.cap;
}

}  // namespace
