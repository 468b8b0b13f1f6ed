// The flight effect of the totems: flights spawned once after the delay,
// their speed (540 units a second by default, a flight's own time or
// speed), the path's bow, the end once every flight has arrived and let go
// (also with nothing to fly: a missing scene), an object an arrival keeps,
// and arrivals after the effect stopped reaching nobody.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "green_totem_effect.h"
#include "support_board.h"

namespace {

// What a test effect went through; kept by the test, since a stopped
// effect is deleted by the scene's next pass.
struct sFlightLog {
    std::vector<int> arrivals;  // the flights' numbers, in arrival order
    int spawns = 0;
    int stops = 0;
    bool keep = false;          // arrivals keep their objects
    cGameObject* kept = nullptr;
};

// A flight effect whose Spawn launches the flights a test gives it.
class cTestFlights : public cGreenTotemEffect {
public:
    cTestFlights(cBoard* board, sFlightLog& log) : cGreenTotemEffect(board), m_log(log) { }

    void Spawn() override
    {
        ++m_log.spawns;
        for (const sGreenEffectFlying& f : toSpawn)
            AddFlying(f);
    }
    void OnArrive(sFlyObjectDesc& desc) override
    {
        sGreenEffectFlying* f = FindFlying(desc);
        m_log.arrivals.push_back(f != nullptr ? static_cast<int>(f - GetFlights().data()) : -1);
        if (m_log.keep && desc.object != nullptr) {
            m_log.kept = desc.object;
            desc.object = nullptr;
        }
    }
    void DoStop() override
    {
        ++m_log.stops;
        cGreenTotemEffect::DoStop();
    }

    std::vector<sGreenEffectFlying> toSpawn;

private:
    sFlightLog& m_log;
};

class FlightEffectTest : public BoardTest {
protected:
    // An effect from `start` whose flights are `flights`, started on the
    // board and in its first frame.
    cTestFlights* Start(const cVector3d& start, float delay, const std::vector<sGreenEffectFlying>& flights,
                        sFlightLog& log)
    {
        cTestFlights* e = new cTestFlights(board, log);
        e->toSpawn = flights;
        e->Load(start, delay);
        e->DoStart(board);
        return e;
    }
    cGameObject* Comet(const std::string& name) { return new cGameObject(name, board->GetEffectRoot()); }
    sGreenEffectFlying To(int x, int y, cGameObject* object)
    {
        sGreenEffectFlying f;
        f.cell = Field().GetCell(x, y);
        f.object = object;
        return f;
    }
    // Whether the effect is in the field's list (compared by address only:
    // a stopped effect may be gone).
    // A log that outlives every effect of the case (the board goes in the
    // tear-down, effects still flying with it).
    sFlightLog& NewLog()
    {
        logs.emplace_back();
        return logs.back();
    }
    std::list<sFlightLog> logs;

    bool Live(const cGameEffect* e)
    {
        cInterfaceHandler<cGameEffect>& live = Field().GetLiveEffects();
        for (cGameEffect* l = live.First(); l != nullptr; l = live.Next(l))
            if (l == e)
                return true;
        return false;
    }
};

TEST_F(FlightEffectTest, FlightsTakeTheirDistanceAtTheirSpeed)
{
    // From the centre of (0, 0), 80 units a cell.
    const cVector3d from = CellCenter(0, 0);
    struct Case {
        const char* what;
        int x, y;
        float flightTime, speed;
        float seconds;  // the flight's length
    } cases[] = {
        {"default speed: 540 units a second", 7, 0, 0.f, 0.f, 560.f / 540.f},
        {"default speed along a diagonal", 3, 4, 0.f, 0.f, 400.f / 540.f},
        {"its own time", 7, 0, 0.5f, 0.f, 0.5f},
        {"its own speed wins over its time", 2, 0, 0.5f, 80.f, 2.f},
        {"a timed flight of no length", 0, 0, 0.5f, 0.f, 0.f},
    };
    for (const Case& c : cases) {
        sFlightLog& log = NewLog();
        sGreenEffectFlying f = To(c.x, c.y, Comet("comet"));
        f.flightTime = c.flightTime;
        f.speed = c.speed;
        cTestFlights* e = Start(from, 0.f, {f}, log);
        Frames(1, 0.f);  // on the board; the delay of 0 runs out: spawned
        ASSERT_EQ(log.spawns, 1) << c.what;
        const float dt = 1.f / 60.f;
        int frames = 0;
        while (log.arrivals.empty() && frames < 400) {
            Frames(1, dt);
            ++frames;
        }
        ASSERT_EQ(log.arrivals, std::vector<int>{0}) << c.what;
        // The fly animator notices the end in the update after the one that
        // took its clock past the flight's length.
        EXPECT_GE(frames * dt, c.seconds - 1e-4f) << c.what;
        EXPECT_LE(frames * dt, c.seconds + 2.f * dt + 1e-4f) << c.what;
        Frames(1, dt);
        EXPECT_EQ(log.stops, 1) << c.what;
        EXPECT_FALSE(Live(e)) << c.what;
        Frames(1, dt);
    }
}

TEST_F(FlightEffectTest, AFlightBowsToTheLeftOfItsWayAndEndsOnItsCell)
{
    sFlightLog& log = NewLog();
    cGameObject* comet = Comet("comet");
    Start(CellCenter(0, 4), 0.f, {To(7, 4, comet)}, log);
    Frames(1, 0.f);
    // Half-way along the flight to the right, the comet is above the row:
    // the bow is a quarter turn counter-clockwise of the way.
    Frames(1, (560.f / 540.f) / 2.f);
    Frames(1, 0.f);  // the animator shows where its clock stood before the step
    const cVector3d mid = comet->geometry().GetLocalMatrix().GetTranslation();
    EXPECT_GT(mid.y, CellCenter(0, 4).y + 50.f);
    EXPECT_NEAR(mid.z, cGreenTotemEffect::kFlightDepth, 1e-3f);
    Frames(1, 0.6f);
    Frames(1, 0.f);
    EXPECT_EQ(log.arrivals.size(), 1u);
    EXPECT_TRUE(comet->IsDeleteLater()) << "the animator lets go of an object the arrival left";
}

TEST_F(FlightEffectTest, SpawnRunsOnceAfterTheDelayAndAnEffectWithoutFlightsStopsThen)
{
    sFlightLog& empty = NewLog();
    sFlightLog& busy = NewLog();
    cTestFlights* quiet = Start(CellCenter(0, 0), 0.1f, {}, empty);
    cTestFlights* flying = Start(CellCenter(0, 0), 0.1f, {To(7, 7, Comet("comet"))}, busy);
    Frames(1, 0.f);
    EXPECT_EQ(empty.spawns, 0);
    EXPECT_TRUE(Live(quiet));
    EXPECT_TRUE(quiet->IsGameFieldUpdateBlocked());
    Frames(1, 0.05f);
    EXPECT_EQ(empty.spawns, 0);
    Frames(1, 0.06f);  // 0.11 s: the delay has run out
    EXPECT_EQ(empty.spawns, 1);
    EXPECT_EQ(empty.stops, 1);
    EXPECT_FALSE(Live(quiet));
    EXPECT_EQ(busy.spawns, 1);
    EXPECT_TRUE(Live(flying));
    Frames(60, 1.f / 30.f);
    EXPECT_EQ(busy.spawns, 1) << "the flights are never emptied";
    EXPECT_EQ(busy.arrivals, std::vector<int>{0});
    EXPECT_EQ(busy.stops, 1);
}

TEST_F(FlightEffectTest, WithNothingToFlyTheEffectEndsAfterItsArrivals)
{
    // A scene that is not there gives flights without object or trail:
    // they still fly their time, and the effect holds the field until the
    // last one has arrived.
    sFlightLog& log = NewLog();
    sGreenEffectFlying slower = To(7, 7, nullptr);
    slower.flightTime = 1.5f;
    cTestFlights* e = Start(CellCenter(0, 0), 0.f, {To(7, 0, nullptr), slower}, log);
    Frames(1, 0.f);
    Frames(40, 1.f / 60.f);  // 0.67 s
    EXPECT_TRUE(Live(e));
    EXPECT_TRUE(log.arrivals.empty());
    Frames(30, 1.f / 60.f);  // 1.17 s: the first has arrived
    EXPECT_EQ(log.arrivals, std::vector<int>{0});
    EXPECT_TRUE(Live(e));
    EXPECT_EQ(log.stops, 0);
    Frames(30, 1.f / 60.f);
    EXPECT_EQ(log.arrivals, (std::vector<int>{0, 1}));
    Frames(1, 1.f / 60.f);
    EXPECT_EQ(log.stops, 1);
    EXPECT_FALSE(Live(e));
}

TEST_F(FlightEffectTest, AnObjectTheArrivalKeepsHoldsTheEffectUntilItIsLetGo)
{
    sFlightLog& log = NewLog();
    log.keep = true;
    cGameObject* comet = Comet("comet");
    cTestFlights* e = Start(CellCenter(3, 3), 0.f, {To(4, 3, comet)}, log);
    Frames(1, 0.f);
    Frames(10, 1.f / 30.f);
    ASSERT_EQ(log.arrivals, std::vector<int>{0});
    EXPECT_EQ(log.kept, comet);
    EXPECT_FALSE(comet->IsDeleteLater());
    Frames(5, 1.f / 30.f);
    EXPECT_TRUE(Live(e));
    e->GetFlights()[0].object = nullptr;
    comet->DeleteLater();
    Frames(1, 1.f / 30.f);
    EXPECT_FALSE(Live(e));
    EXPECT_EQ(log.stops, 1);
}

TEST_F(FlightEffectTest, FlightsOfAStoppedEffectArriveAtNobody)
{
    sFlightLog& stopped = NewLog();
    cTestFlights* gone = Start(CellCenter(0, 0), 0.f, {To(7, 7, Comet("a")), To(7, 0, nullptr)}, stopped);
    Frames(1, 0.f);
    Frames(3, 1.f / 30.f);
    gone->DoStop();
    // The effect is deleted by the scene's next pass while its flights fly
    // on; their arrivals must not reach it (the sanitizer watches).
    Frames(60, 1.f / 30.f);
    EXPECT_TRUE(stopped.arrivals.empty());
    EXPECT_EQ(board->GetFlyAnimator().GetRunningCount(), 0u);

    // An object deleted elsewhere in flight: its record is found by number.
    sFlightLog& log = NewLog();
    cGameObject* lost = Comet("lost");
    Start(CellCenter(0, 0), 0.f, {To(7, 7, lost)}, log);
    Frames(1, 0.f);
    Frames(2, 1.f / 30.f);
    cGameObject::Delete(lost);
    Frames(60, 1.f / 30.f);
    EXPECT_EQ(log.arrivals, std::vector<int>{0});
    EXPECT_EQ(log.stops, 1);
}

}  // namespace
