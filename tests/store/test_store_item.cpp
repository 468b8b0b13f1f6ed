// A store item and its star bar: levels and step costs from the stars, the
// looks of the slots and of the item's level, landing stars, and the small
// screens' description window.
#include "game_scene.h"
#include "input.h"
#include "support_store.h"

namespace {

class StoreItemTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        StartStore();
        Open();  // no building: every cap stays 0 and nothing opens by itself
    }
};

// One letter per slot: F filled, H free (highlighted), O opening, D a star
// landing, L locked; '?' when not exactly one look is shown.
std::string Slots(const ItemStarBar* bar)
{
    std::string out;
    for (const ItemStarBar::sSlot& s : bar->GetSlots()) {
        const bool shown[] = {s.filled->IsVisible(), s.highlight->IsVisible(), s.opening->IsVisible(),
                              s.landing->IsVisible(), s.place->IsVisible()};
        const char letters[] = "FHODL";
        char c = '?';
        int count = 0;
        for (int i = 0; i < 5; ++i)
            if (shown[i]) {
                c = letters[i];
                ++count;
            }
        out += count == 1 ? c : '?';
    }
    return out;
}

TEST_F(StoreItemTest, LevelsAndStepCostsFollowTheRealStars)
{
    StoreItem* item = Item("red_totem");
    ASSERT_NE(item, nullptr);
    item->SetTopStars(10);
    const struct {
        int real;
        int level;
        int up;    // stars the next level costs
        int down;  // stars one level down gives back
    } cases[] = {{0, 0, 1, 1}, {1, 1, 1, 1}, {2, 2, 2, 1}, {3, 2, 2, 1}, {4, 3, 2, 2},
                 {5, 3, 2, 2}, {6, 4, 2, 2}, {7, 4, 2, 2}, {8, 4, 2, 2}};
    for (const auto& c : cases) {
        item->SetStars(c.real, 0);
        EXPECT_EQ(item->GetRealStars(), c.real);
        EXPECT_EQ(item->GetItemLevel(), c.level) << c.real;
        EXPECT_EQ(item->GetStarsToLevelUp(-1), c.up) << c.real;
        EXPECT_EQ(item->GetStarsToLevelDown(-1), c.down) << c.real;
    }
    // Stars on their way count: two shown and two more flying cost like four.
    item->SetStars(2, 0);
    item->GetBar()->SetRealStars(4);
    EXPECT_EQ(item->GetItemLevel(), 2);
    EXPECT_EQ(item->GetStarsToLevelDown(-1), 2);
    // A value of 0 or more is the step value itself.
    EXPECT_EQ(item->GetStarsToLevelUp(1), 1);
    EXPECT_EQ(item->GetStarsToLevelUp(2), 2);
    EXPECT_EQ(item->GetStarsToLevelDown(2), 1);
    EXPECT_EQ(item->GetStarsToLevelDown(3), 2);
}

TEST_F(StoreItemTest, TheSlotsShowFilledFreeOpeningAndLocked)
{
    ItemStarBar* bar = Bar("red_totem");
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetSlots().size(), 6u);
    bar->SetStars(1, 4, 2);
    EXPECT_EQ(Slots(bar), "FHOOLL");
    Frames(kOpeningTime / 2, kStep);
    EXPECT_EQ(Slots(bar), "FHOOLL");
    Frames(kOpeningTime, kStep);
    EXPECT_EQ(Slots(bar), "FHHHLL");  // opened: free now

    // A landing star ends as a filled star once "landing" has played.
    bar->DropStar();
    EXPECT_EQ(bar->GetShownStars(), 2);
    EXPECT_EQ(Slots(bar), "FDHHLL");
    Frames(kLandingTime + 2 * kStep, kStep);
    EXPECT_EQ(Slots(bar), "FFHHLL");
}

TEST_F(StoreItemTest, PlacesAreNeverBeyondTheLastSlot)
{
    ItemStarBar* bar = Bar("red_totem");
    ASSERT_NE(bar, nullptr);
    const std::vector<ItemStarBar::sSlot>& slots = bar->GetSlots();
    bar->SetStars(2, 4, 0);
    EXPECT_EQ(bar->GetLastStarPlaceholder(), slots[2].place);
    EXPECT_EQ(bar->GetFirstFreePlaceholder(), slots[2].place);
    bar->SetRealStars(3);
    EXPECT_EQ(bar->GetFirstFreePlaceholder(), slots[3].place);
    bar->SetStars(9, 9, 0);
    EXPECT_EQ(bar->GetLastStarPlaceholder(), slots[5].place);
    EXPECT_EQ(bar->GetFirstFreePlaceholder(), slots[5].place);
}

TEST_F(StoreItemTest, OnlyTheLookOfTheLevelStaysInTheScene)
{
    StoreItem* item = Item("red_totem");
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->GetLooks().size(), 5u);
    auto shownLook = [&]() {
        int found = -1;
        for (int j = 0; j < 5; ++j)
            if (item->GetLooks()[j]->GetParent() == item->GetObject())
                found = found == -1 ? j : 99;
        return found;
    };
    item->SetTopStars(6);
    item->SetStars(4, 0);
    EXPECT_EQ(shownLook(), 3);
    EXPECT_EQ(item->GetLooks()[2]->GetParent(), nullptr);
    // A lower cap cuts the stars on screen; the profile keeps its own.
    Player().setBonusStars("red_totem", 4);
    item->SetTopStars(2);
    EXPECT_EQ(item->GetStars(), 2);
    EXPECT_EQ(shownLook(), 2);
    EXPECT_EQ(Player().bonusStars("red_totem"), 4);
}

TEST_F(StoreItemTest, TheDescriptionWindowClosesOnThePressAfterItsFirstFrame)
{
    cInput* input = Singletone<cInput>::instance();
    for (bool pressInFirstFrame : {false, true}) {
        SCOPED_TRACE(pressInFirstFrame);
        StoreItemWindow* window = new StoreItemWindow("storeitemwnd", store);
        window->Run();
        if (pressInFirstFrame)
            input->HandleInputEvent(sInputEvent(MOUSE_DOWN, 0));
        Frame(kStep);
        if (pressInFirstFrame) {
            input->HandleInputEvent(sInputEvent(MOUSE_UP, 0));
            Frame(kStep);
        }
        EXPECT_EQ(window->GetState(), FORM_STATE_WORKING);
        input->HandleInputEvent(sInputEvent(MOUSE_DOWN, 0));
        Frame(kStep);
        EXPECT_NE(window->GetState(), FORM_STATE_WORKING);  // stopped: its disappear phase
        input->HandleInputEvent(sInputEvent(MOUSE_UP, 0));
        Frame(kStep);
        cGameObject::Delete(window);
    }
}

}  // namespace
