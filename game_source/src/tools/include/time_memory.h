#pragma once
// sTimeMemory: when things happened (chips destroyed, crystals collected),
// and how many of the latest happened within a time window.  The stamps are
// whatever clock the caller uses; they are kept oldest first and bounded:
// past 1000 stamps the oldest half is dropped.
//
//     sTimeMemory chips;
//     chips.AddTime(levelTime);
//     if (chips.GetCount(levelTime, 4.f) == 0) ...   // nothing in 4 seconds
//
// Two helpers of the board's effects sit beside it: ComputeOrientationMatrix
// stretches an object's y axis from one point to another, and angle gives
// the signed angle between two directions in the plane.
#include <deque>

#include "math_lib.h"

struct sTimeMemory {
    static constexpr std::size_t kLimit = 1000;

    // Appends a stamp; past kLimit stamps removes the oldest half (500 of
    // 1001).
    void AddTime(float t);
    // The stamps, counted from the newest back, whose distance to the newest
    // is at most `window`; the count stops at the first one further away.
    int GetCount(float window) const;
    // The same with distances measured from `now`.
    int GetCount(float now, float window) const;
    void Clear() { m_times.clear(); }

    std::deque<float> m_times;
};

// out = rotation about z turning the y axis along from -> to in the plane,
// the y axis scaled by the distance, translation `from`.
void ComputeOrientationMatrix(const cVector3d& from, const cVector3d& to, cMatrix4x4& out);

// The rotation about z that turns the y axis onto the direction (x, y):
// arccos(y), negated when x > 0.  The direction is taken as it is.
float HeadingAngle(float x, float y);

// The signed angle in radians between two unit directions: arccos(a.b),
// negated when the z component of a x b is negative.
float angle(const cVector3d& a, const cVector3d& b);
