// Splines with their arc-length tables, the two path calculators, and the
// flight manager: flights that move their objects and trails, arrive once,
// start flights of their own, end at once, or lose their object.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fly_object_animator.h"
#include "spline.h"
#include "support_game.h"
#include "support_scene.h"

namespace {

const float kPi = 3.14159265f;

Spline2D Path(std::vector<cVector2d> points)
{
    Spline2D s;
    s.m_points = std::move(points);
    s.ArclenTableBuild();
    return s;
}

// A quarter circle of radius r about the origin, from (r, 0) to (0, r), as
// one Bezier segment.
std::vector<cVector2d> Quarter(float r, float turn = 0.f)
{
    const float k = 4.f / 3.f * (std::sqrt(2.f) - 1.f);
    std::vector<cVector2d> p = {{r, 0.f}, {r, k * r}, {k * r, r}, {0.f, r}};
    for (cVector2d& v : p)
        v = cVector2d(v.x * std::cos(turn) - v.y * std::sin(turn), v.x * std::sin(turn) + v.y * std::cos(turn));
    return p;
}

TEST(SplineTest, TheArcLengthOfKnownCurves)
{
    struct Case {
        const char* what;
        std::vector<cVector2d> points;
        float length;
        float tolerance;
    } cases[] = {
        {"evenly spaced line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 3.f, 1e-5f},
        {"line, points bunched at the ends", {{0, 0}, {0, 0}, {0, 4}, {0, 4}}, 4.f, 1e-5f},
        {"quarter circle", Quarter(100.f), kPi * 50.f, 0.3f},
        {"half circle in two segments",
         {Quarter(100.f)[0], Quarter(100.f)[1], Quarter(100.f)[2], Quarter(100.f)[3], Quarter(100.f, kPi / 2)[1],
          Quarter(100.f, kPi / 2)[2], Quarter(100.f, kPi / 2)[3]},
         kPi * 100.f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Spline2D s = Path(c.points);
        EXPECT_NEAR(c.length, s.GetLength(), c.tolerance);
        EXPECT_EQ(0.f, s.m_table.front().t);
        EXPECT_EQ(1.f, s.m_table.back().t);
        for (std::size_t i = 1; i < s.m_table.size(); ++i) {
            EXPECT_LT(s.m_table[i - 1].t, s.m_table[i].t);
            EXPECT_LE(s.m_table[i - 1].length, s.m_table[i].length);
        }
    }
    // Straight paths need no refinement: one row more than segments.
    EXPECT_EQ(2u, Path({{0, 0}, {1, 0}, {2, 0}, {3, 0}}).m_table.size());
    EXPECT_EQ(3u, Path({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}).m_table.size());
    EXPECT_GT(Path(Quarter(100.f)).m_table.size(), 2u);
}

TEST(SplineTest, PointsAlongTheArc)
{
    Spline2D line = Path({{0, 0}, {0, 0}, {0, 4}, {0, 4}});
    EXPECT_EQ(cVector2d(0, 0), line.ArcPoint(0.f));
    EXPECT_EQ(cVector2d(0, 4), line.ArcPoint(4.f));
    EXPECT_NEAR(1.f, line.ArcPoint(1.f).y, 1e-5f);  // even speed, though the curve's parameter is not
    EXPECT_NEAR(-1.f, line.ArcPoint(-1.f).y, 1e-5f);  // below the table: extrapolated

    Spline2D circle = Path(Quarter(100.f));
    const cVector2d half = circle.ArcPoint(circle.GetLength() / 2.f);
    EXPECT_NEAR(70.71f, half.x, 0.5f);
    EXPECT_NEAR(70.71f, half.y, 0.5f);

    // A table whose lengths fall is searched the other way.
    Spline2D falling;
    falling.m_table.resize(3);
    const float lengths[] = {10.f, 6.f, 0.f};
    for (int i = 0; i < 3; ++i) {
        falling.m_table[i].length = lengths[i];
        falling.m_table[i].point = cVector2d(static_cast<float>(i), 0.f);
    }
    EXPECT_NEAR(0.5f, falling.ArcPoint(8.f).x, 1e-5f);
    EXPECT_NEAR(1.5f, falling.ArcPoint(3.f).x, 1e-5f);

    // Segment points, indices wrapping around.
    Spline2D s;
    s.m_points = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    EXPECT_EQ(cVector2d(3, 0), s.InterpCtrlPt(0, 1.f));
    EXPECT_EQ(cVector2d(3, 0), s.InterpCtrlPt(3, 0.f));
    EXPECT_EQ(cVector2d(0, 0), s.InterpCtrlPt(3, 1.f));
}

TEST(PathCalculatorTest, ElevenKeysAtEvenDistancesFacingTheFlight)
{
    sSplineAnimatorCalc calc;
    calc.from = cVector3d(0.f, 0.f, 3.f);
    calc.to = cVector3d(100.f, 0.f, 5.f);
    calc.control1 = cVector3d(10.f, 0.f, 0.f);
    calc.control2 = cVector3d(90.f, 0.f, 0.f);
    calc.speed = 50.f;
    calc.startTime = 1.f;
    cSimpleAnimator a;
    calc.CalcAnim(a);
    ASSERT_EQ(11u, a.m_keys.size());
    for (int k = 0; k < 11; ++k) {
        SCOPED_TRACE(k);
        const sSimpleAnimatorKey& key = a.m_keys[static_cast<std::size_t>(k)];
        // |to - from| / speed: the straight distance in three dimensions
        EXPECT_NEAR(1.f + std::sqrt(10004.f) / 50.f * 0.1f * k, key.time, 1e-5f);
        EXPECT_NEAR(10.f * k, key.matrix.GetTranslation().x, 1e-3f);
        EXPECT_EQ(5.f, key.matrix.GetTranslation().z);  // the end's depth throughout
        // The y axis points along the flight (+x).
        EXPECT_NEAR(1.f, key.matrix(1, 0), 1e-5f);
        EXPECT_NEAR(0.f, key.matrix(1, 1), 1e-5f);
        EXPECT_EQ(1.f, key.color.a);
    }

    sSplineAnimatorCalcRandomRot spin;
    spin.from = cMatrix4x4(cVector3d(0.f, 0.f, 2.f), cVector3d(1.f, 1.f, 1.f));
    spin.to = cMatrix4x4(cVector3d(0.f, 60.f, 2.f), cVector3d(3.f, 3.f, 3.f));
    spin.control1 = cVector3d(0.f, 20.f, 0.f);
    spin.control2 = cVector3d(0.f, 40.f, 0.f);
    spin.speed = 30.f;
    for (int run = 0; run < 20; ++run) {
        cSimpleAnimator b;
        spin.CalcAnim(b);
        ASSERT_EQ(11u, b.m_keys.size());
        EXPECT_NEAR(2.f, b.m_keys[10].time, 1e-5f);
        EXPECT_NEAR(2.f, b.m_keys[5].matrix.GetRow(0).Length(), 1e-4f);  // scale halfway
        EXPECT_NEAR(30.f, b.m_keys[5].matrix.GetTranslation().y, 1e-3f);
        EXPECT_EQ(2.f, b.m_keys[5].matrix.GetTranslation().z);
        // The whole spin lies between 1 and 2 radians, either way.
        const cVector3d x = b.m_keys[10].matrix.GetRow(0) / 3.f;
        const float turned = std::fabs(std::atan2(x.y, x.x));
        EXPECT_GE(turned, 1.f - 1e-4f);
        EXPECT_LE(turned, 2.f + 1e-4f);
    }
}

class FlightTest : public SceneCoreTest {
protected:
    void TearDown() override
    {
        flights.reset();
        SceneCoreTest::TearDown();
    }
    // A straight flight of 1 s along +y from (0, 0) to (0, 100).
    sSplineAnimatorCalc Straight(float length = 100.f)
    {
        sSplineAnimatorCalc calc;
        calc.to = cVector3d(0.f, length, 0.f);
        calc.control1 = cVector3d(0.f, length / 3.f, 0.f);
        calc.control2 = cVector3d(0.f, 2.f * length / 3.f, 0.f);
        calc.speed = 100.f;
        return calc;
    }
    sFlyObjectDesc Flight(const std::string& name, bool trail)
    {
        sFlyObjectDesc desc;
        desc.object = new cGameObject(name, root);
        if (trail) {
            RenderedObject* t = new RenderedObject(name + "_trail", root);
            t->render.lengths = {{"interrupt", 0.5f}};
            desc.trail = t;
        }
        desc.tag = name;
        desc.onArrival = MakeCallback(static_cast<FlightTest*>(this), &FlightTest::Arrived);
        return desc;
    }
public:
    void Arrived(sFlyObjectDesc& desc)
    {
        arrivals.push_back(desc.tag);
        if (desc.tag == "first")
            flights->Animate(Flight("second", false), Straight());
        // A receiver that takes the object over.
        if (desc.tag == "taken")
            desc.object = nullptr;
    }
protected:
    bool Alive(const std::string& name) const { return root->children().FindChild(name) != nullptr; }

    std::unique_ptr<cFlyObjectAnimator> flights{new cFlyObjectAnimator};
    std::vector<std::string> arrivals;
};

TEST_F(FlightTest, AFlightMovesItsObjectAndTrailArrivesOnceAndEndsWhenTheTrailIsDone)
{
    sFlyObjectDesc desc = Flight("crystal", true);
    desc.faceFlight = true;
    cGameObject* object = desc.object;
    cGameObject* trail = desc.trail;
    flights->Animate(desc, Straight());
    EXPECT_EQ(cVector3d(0.f, 0.f, 0.f), object->geometry().GetLocalMatrix().GetTranslation());  // at its start at once
    flights->Update(0.5f);
    flights->Update(0.f);
    EXPECT_NEAR(50.f, object->geometry().GetLocalMatrix().GetTranslation().y, 1e-3f);
    EXPECT_EQ(object->geometry().GetLocalMatrix().GetTranslation(), trail->geometry().GetLocalMatrix().GetTranslation());
    EXPECT_NEAR(1.f, trail->geometry().GetLocalMatrix()(1, 1), 1e-5f);  // facing +y
    EXPECT_TRUE(arrivals.empty());

    flights->Update(0.6f);
    flights->Update(0.f);  // the clock is past the last key: arrival
    EXPECT_EQ((std::vector<std::string>{"crystal"}), arrivals);
    EXPECT_TRUE(object->IsDeleteLater());
    EXPECT_TRUE(trail->animation().IsPlaying("interrupt"));
    EXPECT_FALSE(trail->IsDeleteLater());
    flights->Update(0.1f);
    EXPECT_EQ(1u, flights->GetRunningCount());  // the trail keeps the flight alive
    root->Update(0.f);
    EXPECT_FALSE(Alive("crystal"));
    trail->animation().Stop();
    flights->Update(0.1f);
    EXPECT_EQ(0u, flights->GetRunningCount());
    EXPECT_TRUE(trail->IsDeleteLater());
    EXPECT_EQ(1u, arrivals.size());
}

TEST_F(FlightTest, AFlightInPlaceArrivesInItsFirstUpdateAndStartsItsFollowerNextTime)
{
    sSplineAnimatorCalc here = Straight(0.f);
    flights->Animate(Flight("first", false), here);
    flights->Update(0.016f);
    EXPECT_EQ((std::vector<std::string>{"first"}), arrivals);
    // The flight started from the arrival waits for the next update, though
    // it stands at its start already.
    EXPECT_EQ(1u, flights->GetPendingCount());
    EXPECT_EQ(0u, flights->GetRunningCount());  // a flight without trail ends at its arrival
    cGameObject* second = root->children().FindChild("second");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(0.f, second->geometry().GetLocalMatrix().GetTranslation().y);
    flights->Update(0.25f);
    flights->Update(0.f);
    EXPECT_EQ(1u, flights->GetRunningCount());
    EXPECT_NEAR(25.f, second->geometry().GetLocalMatrix().GetTranslation().y, 1e-3f);
    flights->Update(1.f);
    flights->Update(0.f);
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), arrivals);
    EXPECT_EQ(0u, flights->GetRunningCount());
}

TEST_F(FlightTest, AFlightOfNoLengthOrNoSpeedArrivesInItsFirstUpdate)
{
    struct Case {
        float length, speed;
    } cases[] = {{0.f, 100.f}, {100.f, 0.f}, {0.f, 0.f}};
    for (const Case& c : cases) {
        arrivals.clear();
        sSplineAnimatorCalc calc = Straight(c.length);
        calc.speed = c.speed;
        sFlyObjectDesc desc = Flight("still", false);
        cGameObject* object = desc.object;
        flights->Animate(desc, calc);
        const cVector3d at = object->geometry().GetLocalMatrix().GetTranslation();
        EXPECT_TRUE(at == at) << "a finite place";  // no NaN from the zero duration
        flights->Update(0.016f);
        EXPECT_EQ((std::vector<std::string>{"still"}), arrivals) << c.length << " " << c.speed;
        EXPECT_EQ(0u, flights->GetRunningCount());
        root->Update(0.f);
    }
}

TEST_F(FlightTest, ClearEndsEveryFlightWithoutArrivals)
{
    flights->Animate(Flight("a", true), Straight());
    flights->Animate(Flight("b", false), Straight());
    flights->Update(0.1f);
    flights->Clear();
    EXPECT_EQ(0u, flights->GetRunningCount());
    EXPECT_TRUE(arrivals.empty());
    root->Update(0.f);
    EXPECT_TRUE(root->children().empty());
    flights->Update(1.f);
    EXPECT_TRUE(arrivals.empty());
}

TEST_F(FlightTest, AnObjectDeletedInFlightIsForgotten)
{
    sFlyObjectDesc desc = Flight("lost", true);
    cGameObject* trail = desc.trail;
    flights->Animate(desc, Straight());
    flights->Update(0.2f);
    desc.object->Delete();
    trail->Delete();
    flights->Update(0.5f);
    flights->Update(1.f);
    flights->Update(0.f);
    EXPECT_EQ((std::vector<std::string>{"lost"}), arrivals);  // it still arrives, with nothing to delete
    EXPECT_EQ(0u, flights->GetRunningCount());

    // The manager going first leaves flying objects to their parents.
    sFlyObjectDesc kept = Flight("kept", false);
    flights->Animate(kept, Straight());
    flights.reset();
    root->Update(0.f);
    EXPECT_FALSE(Alive("kept"));  // deleted with the flights, later
}

TEST_F(FlightTest, AnObjectTheArrivalTakesOverIsLetGo)
{
    sFlyObjectDesc desc = Flight("taken", false);
    cGameObject* object = desc.object;
    flights->Animate(desc, Straight());
    flights->Update(1.f);
    flights->Update(0.f);
    EXPECT_EQ((std::vector<std::string>{"taken"}), arrivals);
    root->Update(0.f);
    EXPECT_TRUE(Alive("taken")) << "not deleted";
    // It outlives the manager: its deletion tells nobody gone.
    flights.reset();
    cGameObject::Delete(object);
    EXPECT_FALSE(Alive("taken"));
}

}  // namespace
