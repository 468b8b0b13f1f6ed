// Stars on the move: the bank's places, stars bought and given back (one
// launch every 0.2 s, flights at 1024 units per second, arrivals in
// order), single flights, and the stars earned since the last visit rising
// into the bank.
#include <cmath>
#include <limits>

#include "game_scene.h"
#include "profile_record.h"
#include "screen_tools.h"
#include "support_store.h"

namespace {

// The tests read two sets of numbers: the profile, which changes at the press, and the store's
// bank and bars, which follow as stars launch and land. Frames are stepped by hand with kStep, so
// times are exact to about a frame. Prepare must run before Open, and growth made after Prepare is
// what opens slots.
class StarTransactionTest : public StoreTest {
protected:
    // The player owns `free` stars and `red` in the red totem, whose shrine
    // stands at `shrine`; she has seen the city as it stands.
    void Prepare(int free, int red, int shrine)
    {
        // The order matters: the store's world must exist before the profile is filled, and
        // SeeCity comes last so that the shrine's level counts as already seen and no slot opens
        // on its own.
        StartStore();
        Player().SetFreeStars(free);
        SetBuilding("shrine", shrine);
        Player().setBonusStars("red_totem", red);
        SeeCity();
    }

    // World positions make objects comparable whatever parents they hang under; the local matrix
    // would only fit siblings.
    static cVector3d World(const cGameObject* object) { return object->geometry().GetCurrentWorld().GetTranslation(); }
    // Depth is dropped, so the result is the way across the screen, which divided by 1024 gives
    // the expected flight time.
    static float Distance(const cGameObject* a, const cGameObject* b)
    {
        cVector3d d = World(b) - World(a);
        d.z = 0.f;
        return d.Length();
    }
    // Looks at the front transaction only, so it fits a test with a single press. A drop in this
    // number marks a launch; with no transaction it is 0.
    int Remaining() const
    {
        const auto& t = store->GetTransactions();
        return t.empty() ? 0 : t.front()->GetCount();
    }
};

// Counts callback calls, so a test can tell one arrival from none or two. The callback keeps this
// object's address, so the counter has to outlive the star that calls it.
struct sCounter {
    int calls = 0;
    void On(cGameObject*) { ++calls; }
};

// Covers the three ranges of the bank's count: fewer stars than places, none, and more than the
// eight places.
TEST_F(StarTransactionTest, TheBankPlacesItsStarsAndAnswersItsPlaces)
{
    Prepare(0, 0, 0);
    Open();
    StarBoardController* bank = store->GetStarBoard();
    ASSERT_EQ(bank->GetPlaces().size(), 8u);
    const std::vector<cGameObject*>& stars = bank->GetStars();

    bank->SetStars(3);
    EXPECT_EQ(bank->GetLastPlaceholder(), stars[2]);
    EXPECT_EQ(bank->GetFirstEmptyPlaceholder(), stars[3]);  // where the next star lands, hidden
    EXPECT_FALSE(stars[3]->IsVisible());
    EXPECT_TRUE(stars[2]->IsVisible());
    EXPECT_FLOAT_EQ(stars[2]->geometry().GetLocalMatrix().GetTranslation().x, bank->GetPlaces()[2].x);

    // With no star there is no last one, so the first picture answers and callers still get an
    // object.
    bank->SetStars(0);
    EXPECT_EQ(bank->GetLastPlaceholder(), stars[0]);

    // More stars than places: one row from the first place to the last,
    // later stars nearer.
    bank->SetStars(10);
    ASSERT_EQ(stars.size(), 10u);
    const cVector3d first = bank->GetPlaces().front();
    const float span = bank->GetPlaces().back().x - first.x;
    for (int k = 0; k < 10; ++k) {
        const cVector3d at = stars[k]->geometry().GetLocalMatrix().GetTranslation();
        // The step is the span divided by the count, so star 9 stands at nine tenths of the row,
        // short of the last place.
        EXPECT_FLOAT_EQ(at.x, first.x + span / 10 * k) << k;
        EXPECT_FLOAT_EQ(at.y, first.y) << k;
        // Depth rises with the index so that the overlapping pictures stack in order: star 0 at
        // -400, star 5 at -300, star 9 at -220.
        EXPECT_FLOAT_EQ(at.z, -400.f + 200.f * k / 10) << k;
        EXPECT_TRUE(stars[k]->IsVisible()) << k;
    }
    // No hidden picture is left in a crowded bank, so the last star also answers for the first
    // empty place.
    EXPECT_EQ(bank->GetLastPlaceholder(), stars.back());
    EXPECT_EQ(bank->GetFirstEmptyPlaceholder(), stars.back());
}

TEST_F(StarTransactionTest, BoughtStarsLeave0_2sApartAndLandInOrder)
{
    Prepare(5, 2, 4);  // cap 6
    Open();
    ItemStarBar* bar = Bar("red_totem");
    StarBoardController* bank = store->GetStarBoard();
    // The ways are measured before the press, while the bank still shows five stars: the last one,
    // index 4, goes to the first free slot, index 2, and the next, index 3, to slot 3.
    const float way1 = Distance(bank->GetStars()[4], bar->GetSlots()[2].place);
    const float way2 = Distance(bank->GetStars()[3], bar->GetSlots()[3].place);

    Plus("red_totem");
    // The profile holds the purchase at once: the level costs 2.
    EXPECT_EQ(Player().GetFreeStars(), 3);
    EXPECT_EQ(Player().bonusStars("red_totem"), 4);
    EXPECT_EQ(store->GetFreeStars(), 3);
    EXPECT_EQ(bank->GetShown(), 3);
    // The real count includes stars still in the bank or in the air, the shown count only the
    // landed ones: 4 against 2 right after the press.
    EXPECT_EQ(bar->GetRealStars(), 4);
    EXPECT_EQ(bar->GetShownStars(), 2);
    EXPECT_EQ(Remaining(), 2);

    std::vector<float> launches, landings;
    int remaining = 2, shown = 2;
    for (float t = kStep; t < 2.f && landings.size() < 2; t += kStep) {
        Frame(kStep);
        // Stepping one star at a time records a time for every star, even if two changes fall in
        // the same frame.
        for (int r = Remaining(); remaining > r; --remaining)
            launches.push_back(t);
        for (; shown < bar->GetShownStars(); ++shown)
            landings.push_back(t);
    }
    ASSERT_EQ(launches.size(), 2u);
    ASSERT_EQ(landings.size(), 2u);
    EXPECT_FLOAT_EQ(launches[0], kStep);  // the first update after the press
    // The lower bound leaves room for float error only; the upper one allows two frames, since a
    // launch can only happen on an update.
    EXPECT_GE(launches[1] - launches[0], 0.2f - 1e-4f);
    EXPECT_LE(launches[1] - launches[0], 0.2f + 2 * kStep);
    EXPECT_NEAR(landings[0] - launches[0], way1 / 1024.f, kStep * 1.01f);
    EXPECT_NEAR(landings[1] - launches[1], way2 / 1024.f, kStep * 1.01f);
    EXPECT_EQ(Item("red_totem")->GetStars(), 4);
    EXPECT_EQ(Item("red_totem")->GetItemLevel(), 3);
    EXPECT_EQ(bar->GetRealStars(), 4);

    // The pictures go once their effect has played out.
    Frames(kEffectTime + 0.1f, kStep);
    EXPECT_EQ(CountChildren("star_red_totem"), 0);
    EXPECT_EQ(CountChildren("star"), 0);
}

TEST_F(StarTransactionTest, GivenBackStarsRaiseTheBankAsTheyLand)
{
    Prepare(1, 4, 3);  // 4 stars under cap 4
    Open();
    StoreItem* item = Item("red_totem");
    // Plus is off because the bar is full, 4 stars of 4. Giving back two leaves room for a level
    // that costs 2, and 3 free stars can pay for it, so it is on again at the end.
    EXPECT_FALSE(item->GetBar()->GetPlus()->IsEnabled());
    EXPECT_TRUE(item->GetBar()->GetMinus()->IsEnabled());

    Minus("red_totem");
    EXPECT_EQ(Player().GetFreeStars(), 3);
    EXPECT_EQ(Player().bonusStars("red_totem"), 2);
    EXPECT_EQ(item->GetStars(), 2);        // taken off the bar at once
    EXPECT_EQ(store->GetFreeStars(), 1);   // the bank counts them as they land
    std::vector<float> landings;
    int free = 1;
    for (float t = kStep; t < 2.f && landings.size() < 2; t += kStep) {
        Frame(kStep);
        for (; free < store->GetFreeStars(); ++free)
            landings.push_back(t);
    }
    ASSERT_EQ(landings.size(), 2u);
    // Landings are noticed only at frame ends, so the gap may look up to one frame shorter than
    // the 0.2 s between launches.
    EXPECT_GE(landings[1] - landings[0], 0.2f - kStep);
    EXPECT_EQ(store->GetStarBoard()->GetShown(), 3);
    EXPECT_TRUE(item->GetBar()->GetPlus()->IsEnabled());
}

TEST_F(StarTransactionTest, PressesCountTheStarsStillFlying)
{
    Prepare(5, 0, 4);
    Open();
    StoreItem* item = Item("red_totem");
    // Three quick presses: 1, then 1 (one star on its way), then 2.
    Plus("red_totem");
    Plus("red_totem");
    Plus("red_totem");
    // The prices are 1 + 1 + 2 = 4 of the 5 free stars. Priced by the landed stars alone, the
    // third press would have cost 1.
    EXPECT_EQ(item->GetRealStars(), 4);
    EXPECT_EQ(item->GetStars(), 0);
    EXPECT_EQ(Player().GetFreeStars(), 1);
    EXPECT_EQ(Player().bonusStars("red_totem"), 4);
    // A level cannot come back before its stars have landed: the bar's
    // count would lose step with the profile.
    EXPECT_FALSE(item->GetBar()->GetMinus()->IsEnabled());
    // The press is made on the disabled button on purpose: neither the item's stars nor the free
    // stars may move.
    Minus("red_totem");
    EXPECT_EQ(Player().bonusStars("red_totem"), 4);
    EXPECT_EQ(Player().GetFreeStars(), 1);

    Frames(1.5f, kStep);
    EXPECT_EQ(item->GetStars(), 4);
    EXPECT_EQ(item->GetRealStars(), 4);
    EXPECT_TRUE(item->GetBar()->GetMinus()->IsEnabled());
    // With everything landed, one level down from 4 stars gives back 2, so the free stars go from
    // 1 to 3.
    Minus("red_totem");
    EXPECT_EQ(Player().bonusStars("red_totem"), 2);
    EXPECT_EQ(Player().GetFreeStars(), 3);
    EXPECT_EQ(item->GetRealStars(), 2);
}

// The expected time is way over speed: 512 / 1024 is half a second. A way of zero must still
// report its arrival, exactly once.
TEST_F(StarTransactionTest, AFlightTakesItsDistanceOverTheSpeed)
{
    StartStore();
    cGameObject* camera = Singletone<cGameScene>::instance()->GetCamera();
    res_ptr<cSceneResource> bars("bar_stars");
    const struct {
        float way;
        float seconds;  // until the arrival
    } cases[] = {{512.f, 0.5f}, {1024.f, 1.f}, {0.f, 0.f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        FlyingStar* star = new FlyingStar("fstar", camera);
        cGameObject* picture = CreateFromScene(bars, "star_active", "star", camera);
        ASSERT_NE(picture, nullptr);
        star->TakeObject(picture);
        star->m_deleteWhenDone = true;
        sCounter arrivals;
        star->m_onArrival = MakeCallback(&arrivals, &sCounter::On);
        star->FlyToWithSpeed(cVector3d(c.way, 0.f, 0.f), 1024.f);
        float t = 0.f;
        // The 3 s limit turns an arrival that never comes into a failed check instead of an
        // endless loop.
        while (arrivals.calls == 0 && t < 3.f) {
            Frame(kStep);
            t += kStep;
        }
        EXPECT_EQ(arrivals.calls, 1);
        // Arrival is seen at the end of a frame at the earliest, so the zero way is expected after
        // one step rather than at 0.
        EXPECT_NEAR(t, std::max(c.seconds, kStep), kStep * 1.01f);
        EXPECT_FLOAT_EQ(picture->geometry().GetLocalMatrix().GetTranslation().x, c.way);
        // On arrival the inner star hides while the picture itself stays for its effect, so these
        // checks must come before the frames that remove it.
        EXPECT_FALSE(picture->children().FindChild("star")->IsVisible());
        Frames(kEffectTime + 0.1f, kStep);  // the effect ends, both go
        EXPECT_EQ(camera->children().FindChild("fstar"), nullptr);
        EXPECT_EQ(camera->children().FindChild("star"), nullptr);
        EXPECT_EQ(arrivals.calls, 1);
    }
}

TEST_F(StarTransactionTest, ANewStarCompletesAfterItsFlightAndItsShrink)
{
    StartStore();
    cGameObject* camera = Singletone<cGameScene>::instance()->GetCamera();
    // The two lengths decide which part finishes last: after the 0.3 s of appearing, a shrink of
    // 0.5 s is outlasted by the full second, giving 1.3 s, while a shrink of 2 s gives 2.3 s.
    for (float shrink : {kShrinkTime, 2.f}) {
        SCOPED_TRACE(shrink);
        NewStar* star = new NewStar("new_star", camera);
        ASSERT_NE(star->GetFlying(), nullptr);
        ASSERT_NE(star->GetRaising(), nullptr);
        // Overrides the length of the motion "star_shrink" on this star, which lets the second
        // case outlast the one-second part.
        SetNameLength(star->GetFlying(), "star_shrink", shrink);
        star->m_target = cVector3d(300.f, 200.f, 0.f);
        star->m_deleteWhenDone = true;
        sCounter done;
        star->SetAction("on_completed", MakeCallback(&done, &sCounter::On));
        Frames(0.2f, kStep);
        EXPECT_EQ(star->GetStarState(), 0);  // waits until started
        star->m_started = true;
        float t = 0.f;
        while (done.calls == 0 && t < 5.f) {
            Frame(kStep);
            t += kStep;
        }
        EXPECT_EQ(done.calls, 1);
        EXPECT_GE(t, kAppearStarTime + std::max(1.f, shrink));
        EXPECT_LE(t, kAppearStarTime + std::max(1.f, shrink) + 4 * kStep);
        // The position is read before the next frame, because that frame deletes the star.
        EXPECT_FLOAT_EQ(star->GetFlying()->geometry().GetLocalMatrix().GetTranslation().x, 300.f);
        Frame(kStep);
        EXPECT_EQ(camera->children().FindChild("new_star"), nullptr);
        EXPECT_EQ(done.calls, 1);
    }
}

TEST_F(StarTransactionTest, NewStarsRiseIntoTheBankBeforeSlotsOpen)
{
    Prepare(7, 0, 0);
    // The new stars are part of the 7 free ones, not extra: the bank opens with 5 and the other 2
    // rise into it.
    Player().SetNewStars(2);
    SetBuilding("shrine", 1);  // a slot to open once the stars are in
    Open();
    StarBoardController* bank = store->GetStarBoard();
    // Opening the store uses up the count of new stars at once, before they have landed.
    EXPECT_EQ(Player().GetStoreState().value, 0);
    EXPECT_EQ(bank->GetShown(), 5);
    EXPECT_EQ(store->GetNewStarsInFlight(), 2);
    EXPECT_FALSE(store->IsNothingUnlocked());  // the bank takes no input
    ASSERT_EQ(CountChildren("new_star"), 2);
    std::vector<cVector3d> targets;
    for (cGameObject* child : store->children().GetChildren())
        if (child->GetName() == "new_star")
            targets.push_back(static_cast<NewStar*>(child)->m_target);
    // Each star aims at its own picture: with 5 shown, the two rising ones take indexes 5 and 6.
    EXPECT_FLOAT_EQ(targets[0].x, World(bank->GetStars()[5]).x);
    EXPECT_FLOAT_EQ(targets[1].x, World(bank->GetStars()[6]).x);

    Frames(1.f, kStep);
    EXPECT_EQ(Item("red_totem")->GetTopStars(), 0);  // waits for the landings
    Frames(0.5f, kStep);
    EXPECT_EQ(store->GetNewStarsInFlight(), 0);
    EXPECT_EQ(store->GetFreeStars(), 7);
    EXPECT_EQ(bank->GetShown(), 7);
    // The slot starts to open on a frame after the last landing, so one more step is needed before
    // the cap shows.
    Frame(kStep);
    EXPECT_EQ(Item("red_totem")->GetTopStars(), 1);
    Frames(kOpeningTime + 0.1f, kStep);
    EXPECT_TRUE(store->IsUnlockFinished());
    EXPECT_TRUE(store->IsNothingUnlocked());
}

// Picture counts are held to 100 while the star counts stay exact, so a picture cannot be taken
// for one star here.
TEST_F(StarTransactionTest, ARecordOfAMillionStarsOpensABankOfAFewPicturesAndKeepsEveryStar)
{
    const struct {
        int free;
        int newStars;
    } cases[] = {{1000000, 0}, {1000000, 1000000}, {2000000000, 7}};
    StartStore();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newStars);
        sProfileGameRecord record;
        record.freeStars = c.free;
        record.storeState.value = c.newStars;
        record.buildings["shrine"] = sBuilding{"shrine", 2, 0};
        // The cap already seen equals what a shrine of level 2 carries, so no slot opens and only
        // the bank is under test.
        record.storeState.caps["red_totem"] = 2;
        cMemoryStream bytes;
        WriteGameRecord(&bytes, record);
        // Writing leaves the stream at its end; without going back to the start, Load would have
        // nothing to read.
        bytes.seek(0, SEEK_OFFSET_BEGIN);
        Player().Load(&bytes, 0);
        ASSERT_EQ(Player().GetFreeStars(), c.free);

        Open();
        StarBoardController* bank = store->GetStarBoard();
        EXPECT_LE(bank->GetStars().size(), 100u);
        EXPECT_LE(CountChildren("new_star"), 100);
        // Stars in the bank and stars in flight add up to the free stars at any split: all in the
        // bank in the first case, all in flight at first in the second.
        EXPECT_EQ(store->GetFreeStars() + store->GetNewStarsInFlight(), c.free);
        Frames(2.f, kStep);
        EXPECT_EQ(store->GetFreeStars(), c.free);
        EXPECT_EQ(bank->GetShown(), c.free);
        EXPECT_TRUE(store->IsUnlockFinished());

        // Every star still counts: one bought, then given back.
        Plus("red_totem");
        Frames(1.f, kStep);
        EXPECT_EQ(Player().GetFreeStars(), c.free - 1);
        EXPECT_EQ(store->GetFreeStars(), c.free - 1);
        EXPECT_EQ(Item("red_totem")->GetStars(), 1);
        Minus("red_totem");
        Frames(1.f, kStep);
        EXPECT_EQ(Player().GetFreeStars(), c.free);
        EXPECT_EQ(store->GetFreeStars(), c.free);
        EXPECT_EQ(Player().bonusStars("red_totem"), 0);
        EXPECT_LE(bank->GetStars().size(), 100u);
        store->Stop();
        cGameObject::Delete(store);
        // The fixture's pointer is cleared so that nothing uses the deleted store before the next
        // Open sets it again.
        store = nullptr;
        Frame(kStep);
    }
}

TEST_F(StarTransactionTest, ABankAtTheTopOfItsCountTakesNoStarBack)
{
    const int top = std::numeric_limits<int>::max();
    // Two stars in the totem give back 1 and four give back 2. From top - 1, one star just fits,
    // while two would pass the largest int, so nothing is given back at all, not even a part.
    const struct {
        int free;
        int red;         // stars in the red totem
        int givenBack;   // by one minus press
    } cases[] = {{top, 2, 0}, {top - 1, 4, 0}, {top - 1, 2, 1}, {top - 2, 4, 2}};
    StartStore();
    SetBuilding("shrine", 4);
    SeeCity();
    for (const auto& c : cases) {
        // The difference from the top keeps the trace short: 0, -1, -1 and -2.
        SCOPED_TRACE(c.free - top);
        Player().SetFreeStars(c.free);
        Player().setBonusStars("red_totem", c.red);
        Open();
        Frames(0.2f, kStep);
        EXPECT_EQ(Bar("red_totem")->GetMinus()->IsEnabled(), c.givenBack > 0);
        // Pressed in every case, so the refusing cases also show that a disabled minus changes
        // nothing.
        Minus("red_totem");
        Frames(1.f, kStep);
        EXPECT_EQ(Player().GetFreeStars(), c.free + c.givenBack);
        EXPECT_EQ(Player().bonusStars("red_totem"), c.red - c.givenBack);
        EXPECT_EQ(store->GetFreeStars(), c.free + c.givenBack);
        EXPECT_EQ(Item("red_totem")->GetStars(), c.red - c.givenBack);
        store->Stop();
        cGameObject::Delete(store);
        store = nullptr;
        Frame(kStep);
    }
}

// The stars that rise are the smaller of the new and the free ones: 5 new with 3 free gives 3, 4
// new with none free gives 0.
struct sNewStarsCase {
    int newStars;
    int free;
    int rising;
};

class TooManyNewStarsTest : public StarTransactionTest, public ::testing::WithParamInterface<sNewStarsCase> {};

TEST_P(TooManyNewStarsTest, OnlyTheFreeStarsRiseAndTheOpeningSettles)
{
    const sNewStarsCase& c = GetParam();
    Prepare(c.free, 0, 0);
    Player().SetNewStars(c.newStars);
    Open();
    EXPECT_EQ(CountChildren("new_star"), c.rising);
    // The bank starts with what does not rise, which is 0 in all three cases and must never go
    // below that.
    EXPECT_EQ(store->GetStarBoard()->GetShown(), c.free - c.rising);
    Frames(2.f, kStep);
    EXPECT_EQ(store->GetFreeStars(), c.free);
    EXPECT_TRUE(store->IsUnlockFinished());
    EXPECT_TRUE(store->IsNothingUnlocked());  // bank and scroller take input again
    // The count of new stars is cleared even when it named more than could rise, so the surplus
    // does not wait for a later visit.
    EXPECT_EQ(Player().GetStoreState().value, 0);
}

INSTANTIATE_TEST_SUITE_P(Store, TooManyNewStarsTest,
                         ::testing::Values(sNewStarsCase{5, 3, 3}, sNewStarsCase{4, 0, 0}, sNewStarsCase{2, 2, 2}));

}  // namespace
