#pragma once
// Cubic Bezier splines with an arc-length table, so that a path can be
// walked at even speed.  Segment s starts at control point 3s and runs over
// the global parameter s..s+1; indices wrap modulo the number of points.
//
//     Spline2D path;
//     path.m_points = {from, control1, control2, to};
//     path.ArclenTableBuild();
//     cVector2d half = path.ArcPoint(path.GetLength() / 2);
#include <vector>

#include "math_lib.h"

template <class V>
class Spline {
public:
    // One row of the arc-length table.
    struct ArclenTableEntry {
        float t = 0.f;       // after the build, a fraction 0..1 of the spline
        float length = 0.f;  // arc length from the start to this row
        V point;             // the spline point at t
    };

    // The basis is the Bezier matrix (MatBezier).
    Spline();
    virtual ~Spline() = default;

    virtual void ArclenTableBuild() = 0;
    // The point at an arc length (linear between the table's rows).
    virtual V ArcPoint(float length) = 0;

    // The point of the segment starting at control point i at local
    // parameter u (0..1).
    V InterpCtrlPt(int i, float u) const;

    // The rows (−1 3 −3 1), (3 −6 3 0), (−3 3 0 0), (1 0 0 0).
    static const cMatrix4x4 MatBezier;

    cMatrix4x4 m_basis;
    int m_step = 3;
    std::vector<V> m_points;
    std::vector<ArclenTableEntry> m_table;
};

class Spline2D : public Spline<cVector2d> {
public:
    void ArclenTableBuild() override;
    cVector2d ArcPoint(float length) override;

    // The length of the table's last row (0 without a table).
    float GetLength() const { return m_table.empty() ? 0.f : m_table.back().length; }

private:
    // Splits the interval from row a to row a + 1 while the curve strays from
    // the chord; answers the rows inserted.
    std::size_t Refine(std::vector<ArclenTableEntry>& rows, std::size_t a, int segment, int depth);
};
