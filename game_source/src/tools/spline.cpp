/*
 * Evaluates Bezier segments and walks the path by distance. ArclenTableBuild lays down one row per
 * segment end, and Refine splits each interval until its chords follow the curve closely,
 * correcting the later lengths as it goes. ArcPoint then searches the finished table, so the table
 * must be built again after the control points change.
 */
#include "spline.h"

#include <cmath>

template <class V>
const cMatrix4x4 Spline<V>::MatBezier(-1.f, 3.f, -3.f, 1.f, 3.f, -6.f, 3.f, 0.f, -3.f, 3.f, 0.f, 0.f, 1.f, 0.f, 0.f,
                                      0.f);

template <class V>
Spline<V>::Spline() : m_basis(MatBezier)
{
}

template <class V>
V Spline<V>::InterpCtrlPt(int i, float u) const
{
    V result;
    const int n = static_cast<int>(m_points.size());
    if (n == 0)
        return result;
    // The powers times the basis columns give the weights of the four points: at u = 0.5 they are
    // 0.125, 0.375, 0.375 and 0.125.
    const float powers[4] = {u * u * u, u * u, u, 1.f};
    for (int k = 0; k < 4; ++k) {
        float c = 0.f;
        for (int j = 0; j < 4; ++j)
            c += powers[j] * m_basis(j, k);
        result += m_points[static_cast<std::size_t>(((i + k) % n + n) % n)] * c;
    }
    return result;
}

template class Spline<cVector2d>;

namespace {

// Intervals are halved at most this often (points far apart in float
// precision would otherwise go on for long).
constexpr int kMaxRefineDepth = 16;
constexpr float kMaxError = 0.1f;

}  // namespace

std::size_t Spline2D::Refine(std::vector<ArclenTableEntry>& rows, std::size_t a, int segment, int depth)
{
    const std::size_t b = a + 1;
    const float tm = (rows[a].t + rows[b].t) / 2.f;
    // During the build t counts whole segments, while segment is a control point index: for
    // segment 3 and tm = 1.5 the local parameter is 0.5.
    const cVector2d m = InterpCtrlPt(segment, tm - static_cast<float>(segment) / 3.f);
    const float d1 = (m - rows[a].point).Length();
    const float d2 = (rows[b].point - m).Length();
    const float d0 = (rows[b].point - rows[a].point).Length();
    const float error = d1 + d2 - d0;
    // The detour through the middle point is never shorter than the chord, bar rounding, so error
    // measures the bend. The negated test also stops on a NaN.
    if (!(error > kMaxError) || depth >= kMaxRefineDepth)
        return 0;
    // Must run before the insert, while b is still the interval's end: that row and those after it
    // move from the chord length d0 to d1 + d2.
    for (std::size_t r = b; r < rows.size(); ++r)
        rows[r].length += error;
    ArclenTableEntry middle;
    middle.t = tm;
    middle.length = rows[a].length + d1;
    middle.point = m;
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(b), middle);
    // (A, middle), then (middle, B); the first moves the middle along.
    const std::size_t before = Refine(rows, a, segment, depth + 1);
    // The first call put its new rows in front of the middle, which now sits at b + before.
    const std::size_t after = Refine(rows, b + before, segment, depth + 1);
    return 1 + before + after;
}

void Spline2D::ArclenTableBuild()
{
    m_table.clear();
    std::vector<ArclenTableEntry> rows(1);
    rows[0].t = 0.f;
    rows[0].length = 0.f;
    rows[0].point = InterpCtrlPt(0, 0.f);
    const int n = static_cast<int>(m_points.size());
    // Three points are enough for a segment, as the fourth index wraps: six points give segments
    // at 0 and 3, the second ending on point 0 and closing the path. With fewer than three the
    // table keeps its single starting row.
    for (int i = 0; i <= n - 3; i += m_step) {
        const std::size_t previous = rows.size() - 1;
        ArclenTableEntry end;
        end.point = InterpCtrlPt(i, 1.f);
        end.t = static_cast<float>(i + 3) / 3.f;
        end.length = rows[previous].length + (end.point - rows[previous].point).Length();
        rows.push_back(end);
        Refine(rows, previous, i, 0);
    }
    const float last = rows.back().t;
    if (last > 0.f)
        for (ArclenTableEntry& row : rows)
            row.t /= last;
    m_table = std::move(rows);
}

cVector2d Spline2D::ArcPoint(float length)
{
    if (m_table.empty())
        return cVector2d();
    if (m_table.size() < 2 || length == m_table.front().length)
        return m_table.front().point;
    if (length == m_table.back().length)
        return m_table.back().point;
    // Rows (k, k + 1) with row k's length <= length < row k + 1's, for a
    // rising or a falling table; below the first row the first pair.
    const bool rising = m_table.back().length >= m_table.front().length;
    std::size_t lo = 0;
    std::size_t hi = m_table.size() - 1;
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        const bool before = rising ? m_table[mid].length <= length : m_table[mid].length >= length;
        if (before)
            lo = mid;
        else
            hi = mid;
    }
    const ArclenTableEntry& k0 = m_table[lo];
    const ArclenTableEntry& k1 = m_table[lo + 1];
    const float span = k1.length - k0.length;
    if (span == 0.f)
        return k0.point;
    // Weights the rows by nearness: between lengths 4 and 8, length 5 takes a quarter of k1 and
    // three quarters of k0. A length outside the table continues the line of the end pair.
    return (k1.point * (length - k0.length) + k0.point * (k1.length - length)) / span;
}
