// Time windows and the two angle helpers of the board's effects.
#include <gtest/gtest.h>

#include <cmath>

#include "time_memory.h"

namespace {

TEST(TimeMemoryTest, CountsTheNewestStampsWithinTheWindow)
{
    sTimeMemory empty;
    EXPECT_EQ(0, empty.GetCount(10.f));
    EXPECT_EQ(0, empty.GetCount(5.f, 10.f));

    sTimeMemory m;
    for (float t : {1.f, 2.f, 6.f, 7.f, 7.f})
        m.AddTime(t);
    const float byNewest[][2] = {{0.f, 2}, {1.f, 3}, {4.9f, 3}, {5.f, 4}, {6.f, 5}, {-1.f, 0}};
    for (const auto& c : byNewest)
        EXPECT_EQ(static_cast<int>(c[1]), m.GetCount(c[0])) << "window " << c[0];
    const float byNow[][3] = {{9.f, 2.f, 2}, {9.f, 3.f, 3}, {10.f, 2.f, 0}, {7.f, 0.f, 2}};
    for (const auto& c : byNow)
        EXPECT_EQ(static_cast<int>(c[2]), m.GetCount(c[0], c[1])) << "now " << c[0] << ", window " << c[1];

    // The walk stops at the first stamp outside, even if older ones are
    // inside again.
    sTimeMemory backwards;
    for (float t : {5.f, 0.f, 5.f})
        backwards.AddTime(t);
    EXPECT_EQ(1, backwards.GetCount(1.f));
}

TEST(TimeMemoryTest, BeyondAThousandStampsTheOldestHalfGoes)
{
    sTimeMemory m;
    for (int i = 0; i < 1000; ++i)
        m.AddTime(static_cast<float>(i));
    EXPECT_EQ(1000u, m.m_times.size());
    m.AddTime(1000.f);
    EXPECT_EQ(501u, m.m_times.size());
    EXPECT_EQ(500.f, m.m_times.front());
    EXPECT_EQ(1000.f, m.m_times.back());
}

TEST(OrientationTest, TheYAxisIsStretchedFromOnePointToTheOther)
{
    struct Case {
        cVector3d from, to;
    } cases[] = {
        {{1.f, 2.f, 0.f}, {1.f, 6.f, 0.f}},   // straight up
        {{0.f, 0.f, 0.f}, {3.f, 0.f, 0.f}},   // to the right
        {{5.f, 5.f, 1.f}, {2.f, 1.f, 1.f}},   // down and left
    };
    for (const Case& c : cases) {
        cMatrix4x4 m;
        ComputeOrientationMatrix(c.from, c.to, m);
        cVector3d flat = c.to - c.from;
        const float length = flat.Length();
        flat.z = 0.f;
        // The end of the y axis lies on the line in the plane, at the full
        // length's distance.
        const cVector3d y = m.GetRow(1);
        EXPECT_NEAR(length, y.Length(), 1e-4f);
        EXPECT_NEAR(0.f, y.x * flat.y - y.y * flat.x, 1e-3f);
        EXPECT_GE(y.x * flat.x + y.y * flat.y, 0.f);
        EXPECT_NEAR(1.f, m.GetRow(0).Length(), 1e-5f);
        EXPECT_EQ(c.from, m.GetTranslation());
    }
    // A step in depth shortens the direction the turn is taken from.
    cMatrix4x4 deep;
    ComputeOrientationMatrix(cVector3d(0.f, 0.f, 0.f), cVector3d(-2.f, 2.f, 7.f), deep);
    const float length = std::sqrt(57.f);
    const float turn = std::acos(2.f / length);
    EXPECT_NEAR(-std::sin(turn) * length, deep(1, 0), 1e-4f);
    EXPECT_NEAR(2.f, deep(1, 1), 1e-4f);

    // The same point: a quarter turn, a y axis of length 0.
    cMatrix4x4 m;
    ComputeOrientationMatrix(cVector3d(4.f, 4.f, 0.f), cVector3d(4.f, 4.f, 0.f), m);
    EXPECT_NEAR(0.f, m.GetRow(1).Length(), 1e-6f);
    cMatrix4x4 quarter;
    quarter.BuildRotateZ(std::acos(0.f));
    EXPECT_NEAR(quarter(0, 0), m(0, 0), 1e-6f);
    EXPECT_NEAR(quarter(0, 1), m(0, 1), 1e-6f);
    EXPECT_EQ(cVector3d(4.f, 4.f, 0.f), m.GetTranslation());
}

TEST(OrientationTest, TheAngleBetweenTwoDirectionsIsSignedByTheirTurn)
{
    const float quarter = 1.5707964f;
    struct Case {
        cVector3d a, b;
        float angle;
    } cases[] = {
        {{1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, quarter},
        {{0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}, -quarter},
        {{1.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 0.f},
        {{1.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}, 2 * quarter},
        {{0.f, 0.f, 1.f}, {0.f, 1.f, 0.f}, quarter},  // all three components count
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.angle, angle(c.a, c.b), 1e-4f);
}

}  // namespace
