// Vectors, matrices, projections, boxes, rays, frustums, polygon tests and
// the small numeric helpers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "math_lib.h"

namespace {

const float kPi = math_lib::PI;
const float kEps = 1e-5f;

::testing::AssertionResult Near(const cVector3d& a, const cVector3d& b, float eps = kEps)
{
    // Written as a positive test, so a NaN component makes a comparison false and the check fails.
    // With eps 0 the components must be equal, though +0 and -0 still match.
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

::testing::AssertionResult Near(const cMatrix4x4& a, const cMatrix4x4& b, float eps = kEps)
{
    // The negated <= is deliberate in effect: a NaN element compares false and is reported as a
    // mismatch, which a plain > would let through.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m[i] - b.m[i]) <= eps))
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
    return ::testing::AssertionSuccess();
}

// Quaternions q and -q are the same rotation.
::testing::AssertionResult SameRotation(const cVector4d& a, const cVector4d& b, float eps = 1e-4f)
{
    // A negative dot product means the two quaternions lie on opposite sides, so b is flipped
    // before the component comparison. Without it, q against -q would fail although both turn a
    // point the same way.
    const float sign = a.Dot(b) < 0.f ? -1.f : 1.f;
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(a[i] - sign * b[i]) <= eps))
            return ::testing::AssertionFailure()
                   << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                   << ", " << b.y << ", " << b.z << ", " << b.w << ")";
    return ::testing::AssertionSuccess();
}

// Builds the quaternion from the half angle: a quarter turn about Z gives (0, 0, 0.7071, 0.7071).
// The axis is passed by value, so normalising it here leaves the caller's vector alone, and
// callers may pass an axis of another length, such as (1, 2, 3).
cVector4d AxisAngleQuat(cVector3d axis, float angle)
{
    axis.Normalize();
    const float s = std::sin(angle / 2);
    return cVector4d(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2));
}

cMatrix4x4 Translation(float x, float y, float z) { return cMatrix4x4(cVector3d(x, y, z)); }

cMatrix4x4 RotZ(float a)
{
    cMatrix4x4 m;
    m.BuildRotateZ(a);
    return m;
}

cMatrix4x4 AxisRot(const cVector3d& axis, float a)
{
    cMatrix4x4 m;
    m.BuildAxisRotate(axis, a);
    return m;
}

// An arbitrary, well-conditioned affine transform: scale, turn, move.
cMatrix4x4 SomeTransform()
{
    // Points are row vectors, so the leftmost factor acts first: the scale works along the
    // original axes before the turn. The unequal scales keep the result from being a pure
    // rotation, so its inverse is not simply a transpose.
    return cMatrix4x4(cVector3d(), cVector3d(2.f, 0.5f, 3.f)) * AxisRot(cVector3d(1, 2, 3), 0.7f) *
           Translation(4.f, -5.f, 6.f);
}

}  // namespace

// ---------------------------------------------------------------------------
// Matrix products and transforms
// ---------------------------------------------------------------------------

TEST(MathMatrix, ProductAppliesLeftOperandFirst)
{
    const cMatrix4x4 move = Translation(1.f, 0.f, 0.f);
    const cMatrix4x4 turn = RotZ(kPi / 2);  // +X towards +Y

    // Move first, then turn: the origin ends on +Y.
    EXPECT_TRUE(Near(cVector3d() * (move * turn), cVector3d(0.f, 1.f, 0.f)));
    // Turn first, then move: the origin only moves.
    EXPECT_TRUE(Near(cVector3d() * (turn * move), cVector3d(1.f, 0.f, 0.f)));

    // Generally p x (A x B) == (p x A) x B.
    const cMatrix4x4 a = SomeTransform();
    const cMatrix4x4 b = AxisRot(cVector3d(0, 1, 1), -1.1f) * Translation(0.5f, 7.f, -2.f);
    const cVector3d p(0.3f, -1.2f, 2.5f);
    // The two sides round at different steps, hence a tolerance wider than the default.
    EXPECT_TRUE(Near(p * (a * b), (p * a) * b, 1e-4f));

    cMatrix4x4 c = a;
    c *= b;
    // A tolerance of 0 asks the in-place product for the same values as the binary operator, not
    // just close ones.
    EXPECT_TRUE(Near(c, a * b, 0.f));
    c = a;
    c *= c;  // the product is computed before the result is stored
    EXPECT_TRUE(Near(c, a * a, 0.f));

    float out[16];
    // The raw-array kernel takes left operand, right operand and output in that order, and must
    // agree with operator* without any rounding difference. A change to one of them has to keep
    // the other in step.
    matmul4_neon(a.m, b.m, out);
    EXPECT_TRUE(Near(cMatrix4x4(out), a * b, 0.f));
}

TEST(MathMatrix, ConstructorsAndElementWiseOperators)
{
    EXPECT_TRUE(Near(cMatrix4x4(), cMatrix4x4::Identity, 0.f));
    EXPECT_EQ(cMatrix4x4::Identity.m[0], 1.f);
    EXPECT_EQ(cMatrix4x4::Identity.m[15], 1.f);
    EXPECT_EQ(cMatrix4x4::Identity.m[1], 0.f);

    // Scale first, then move.
    const cMatrix4x4 sm(cVector3d(10.f, 20.f, 30.f), cVector3d(2.f, 3.f, 4.f));
    // Worked through per axis: 1 * 2 + 10 = 12, 1 * 3 + 20 = 23 and 1 * 4 + 30 = 34. Moving first
    // would have scaled the offset too and given 22 for x.
    EXPECT_TRUE(Near(cVector3d(1.f, 1.f, 1.f) * sm, cVector3d(12.f, 23.f, 34.f)));
    EXPECT_EQ(sm.m[12], 10.f);
    EXPECT_EQ(sm.m[13], 20.f);
    EXPECT_EQ(sm.m[14], 30.f);

    const cMatrix4x4 a = SomeTransform();
    const cMatrix4x4 b = RotZ(0.4f);
    const cMatrix4x4 sum = a + b, diff = a - b, scaled = a * 3.f;
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(sum.m[i], a.m[i] + b.m[i]);
        EXPECT_FLOAT_EQ(diff.m[i], a.m[i] - b.m[i]);
        EXPECT_FLOAT_EQ(scaled.m[i], a.m[i] * 3.f);
    }

    cMatrix4x4 t = a;
    t.Transpose();
    // Transposing only moves elements, so an exact comparison is right here.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t(r, c), a(c, r));
}

TEST(MathMatrix, PointsTakeTranslationDirectionsDoNot)
{
    const cMatrix4x4 m = RotZ(kPi / 2) * Translation(5.f, 6.f, 7.f);
    const cVector3d v(1.f, 2.f, 3.f);

    // The quarter turn takes (1, 2, 3) to (-2, 1, 3); the move by (5, 6, 7) then gives (3, 7, 10).
    EXPECT_TRUE(Near(v * m, cVector3d(-2.f + 5.f, 1.f + 6.f, 3.f + 7.f)));
    cVector3d out;
    m.Transform(out, v);
    EXPECT_TRUE(Near(out, v * m));
    cVector3d inPlace = v;
    // Source and destination are the same vector here, so Transform has to read all three inputs
    // before its writes can overwrite them.
    m.Transform(inPlace, inPlace);
    EXPECT_TRUE(Near(inPlace, v * m));

    // The same turn as above, but without the offset in elements 12 to 14.
    m.TransformDirection(out, v);
    EXPECT_TRUE(Near(out, cVector3d(-2.f, 1.f, 3.f)));

    // Four-component product: w = 0 is a direction, w = 1 a point, and w
    // picks up the fourth column.
    const cVector4d dir = cVector4d(v, 0.f) * m;
    EXPECT_TRUE(Near(dir.xyz(), cVector3d(-2.f, 1.f, 3.f)));
    EXPECT_EQ(dir.w, 0.f);
    const cVector4d pt = cVector4d(v, 1.f) * m;
    EXPECT_TRUE(Near(pt.xyz(), v * m));
    EXPECT_EQ(pt.w, 1.f);

    cMatrix4x4 proj;
    MatrixPerspectiveFovLH(proj, kPi / 2, 1.f, 1.f, 10.f);
    EXPECT_FLOAT_EQ((cVector4d(0.f, 0.f, 4.f, 1.f) * proj).w, 4.f);  // w = view depth
}

TEST(MathMatrix, InverseUndoesTheTransform)
{
    cMatrix4x4 proj;
    MatrixPerspectiveFovLH(proj, 1.f, 0.75f, 0.5f, 100.f);
    cMatrix4x4 ortho;
    MatrixOrthoOffCenterLH(ortho, 0.f, 320.f, 0.f, 480.f, -10.f, 10.f);
    // The fourth column (3, 1, 0, 5) is not the affine (0, 0, 0, 1), so this matrix needs a full
    // 4x4 inverse; a shortcut for rotation plus translation would fail on it.
    const cMatrix4x4 general(2.f, 1.f, 0.f, 3.f,
                             0.f, 1.f, 4.f, 1.f,
                             1.f, 0.f, 2.f, 0.f,
                             3.f, 1.f, 1.f, 5.f);
    const struct {
        const char* name;
        cMatrix4x4 m;
        float eps;
    } cases[] = {
        {"identity", cMatrix4x4::Identity, 0.f},
        {"translation", Translation(3.f, -4.f, 5.f), 1e-6f},
        {"rotation", AxisRot(cVector3d(1, 1, 0), 0.9f), 1e-5f},
        {"scale-rotate-move", SomeTransform(), 1e-4f},
        {"perspective", proj, 1e-4f},
        {"ortho", ortho, 1e-5f},
        {"general", general, 1e-5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cMatrix4x4 inv = c.m;
        EXPECT_TRUE(inv.Inverse());
        // The product is checked from both sides, with a tolerance per case that follows how much
        // rounding its factors bring. The identity has to invert without any error.
        EXPECT_TRUE(Near(c.m * inv, cMatrix4x4::Identity, c.eps));
        EXPECT_TRUE(Near(inv * c.m, cMatrix4x4::Identity, c.eps));
        // The copying form must return the same values as the in-place one.
        EXPECT_TRUE(Near(c.m.GetInverse(), inv, 0.f));
    }

    // Translation inverse, by hand.
    EXPECT_TRUE(Near(Translation(3.f, -4.f, 5.f).GetInverse(), Translation(-3.f, 4.f, -5.f)));

    // A singular matrix (zero scale in one axis) is reported and turns into
    // non-finite values rather than plausible numbers.
    cMatrix4x4 flat(cVector3d(1.f, 2.f, 3.f), cVector3d(1.f, 0.f, 1.f));
    EXPECT_FALSE(flat.Inverse());
    bool anyNonFinite = false;
    for (float v : flat.m)
        anyNonFinite = anyNonFinite || !std::isfinite(v);
    EXPECT_TRUE(anyNonFinite);
}

// ---------------------------------------------------------------------------
// Rotations and quaternions
// ---------------------------------------------------------------------------

TEST(MathRotation, SenseOfEachBuilder)
{
    const cVector3d X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    // Starts from a default matrix, which is the identity, so the table sees the added rotation
    // alone. For equal axis and angle the expected sense is opposite to BuildAxisRotate: about Z,
    // one takes +X to -Y and the other takes it to +Y. Replacing one call by the other therefore
    // needs the angle negated. AddRotateZ does agree with BuildRotateZ.
    auto added = [](const cVector3d& axis, float a) {
        cMatrix4x4 m;
        m.AddAxisRotate(axis, a);
        return m;
    };
    auto addedZ = [](float a) {
        cMatrix4x4 m;
        m.AddRotateZ(a);
        return m;
    };
    const struct {
        const char* name;
        cMatrix4x4 m;
        cVector3d in, out;
    } cases[] = {
        {"BuildRotateZ turns +X to +Y", RotZ(kPi / 2), X, Y},
        {"BuildAxisRotate Z turns +X to +Y", AxisRot(Z, kPi / 2), X, Y},
        {"BuildAxisRotate X turns +Y to +Z", AxisRot(X, kPi / 2), Y, Z},
        {"BuildAxisRotate Y turns +Z to +X", AxisRot(Y, kPi / 2), Z, X},
        {"long axis is normalised", AxisRot(cVector3d(0, 0, 5), kPi / 2), X, Y},
        {"AddAxisRotate Z turns +X to -Y", added(Z, kPi / 2), X, -Y},
        {"AddAxisRotate X turns +Y to -Z", added(X, kPi / 2), Y, -Z},
        {"AddRotateZ equals BuildRotateZ", addedZ(kPi / 2), X, Y},
        {"diagonal axis cycles the axes", AxisRot(cVector3d(1, 1, 1), 2 * kPi / 3), X, Y},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Near(c.in * c.m, c.out));
        // These are exact: a rotation about the origin leaves the translation at 0 and the corner
        // element at 1.
        EXPECT_EQ(c.m.m[12], 0.f);
        EXPECT_EQ(c.m.m[15], 1.f);
    }

    EXPECT_TRUE(Near(RotZ(0.3f), AxisRot(Z, 0.3f)));

    // The Add forms multiply on the right: an existing translation turns too.
    cMatrix4x4 m = Translation(1.f, 0.f, 0.f);
    m.AddRotateZ(kPi / 2);
    // The origin is first moved to (1, 0, 0) and the added quarter turn carries that to (0, 1, 0).
    // Multiplying on the left would have left it at (1, 0, 0).
    EXPECT_TRUE(Near(cVector3d() * m, Y));
}

TEST(MathRotation, QuaternionMatrixRoundTrip)
{
    // Half turns give a w near 0, where recovering the axis by dividing by w would lose its
    // precision. There is one for each main axis, and the slanted axes with angles from 2.5 to 3
    // come close to the same situation with different components dominating.
    const struct {
        cVector3d axis;
        float angle;
    } cases[] = {
        {{0, 0, 1}, 0.f},       {{0, 0, 1}, 0.5f},  {{0, 0, 1}, -2.f},
        {{1, 0, 0}, kPi},       {{0, 1, 0}, kPi},   {{0, 0, 1}, kPi},
        {{1, 2, 3}, 1.3f},      {{1, 1, 1}, 3.0f},  {{-1, 0.2f, 0.5f}, 2.5f},
        {{0.1f, -1, 0.1f}, 2.9f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "axis (" << c.axis.x << ", " << c.axis.y << ", "
                                          << c.axis.z << ") angle " << c.angle);
        const cVector4d q = AxisAngleQuat(c.axis, c.angle);
        // The starting translation gives RotateQuat something to clear: it replaces the whole
        // matrix and does not multiply onto it.
        cMatrix4x4 m = Translation(9.f, 9.f, 9.f);
        m.RotateQuat(q);
        EXPECT_TRUE(Near(m, AxisRot(c.axis, c.angle), 1e-5f));  // translation cleared too
        cVector4d back;
        m.GetQuat(back);
        // GetQuat may hand back either of the two signs, so the rotations are compared and not the
        // raw components.
        EXPECT_TRUE(SameRotation(back, q));
    }

    cMatrix4x4 fromQuat;
    fromQuat.RotateQuat(AxisAngleQuat(cVector3d(0, 0, 1), 0.8f));
    EXPECT_TRUE(Near(fromQuat, RotZ(0.8f)));
}

TEST(MathRotation, SphericalInterpolation)
{
    const cVector4d id(0.f, 0.f, 0.f, 1.f);
    const cVector4d quarter = AxisAngleQuat(cVector3d(0, 0, 1), kPi / 2);

    EXPECT_TRUE(SameRotation(id.lerp(quarter, 0.f), id, 1e-6f));
    EXPECT_TRUE(SameRotation(id.lerp(quarter, 1.f), quarter, 1e-6f));
    // Along the arc, not the chord: the halfway point is the 45 degree turn
    // and stays a unit quaternion.
    const cVector4d half = id.lerp(quarter, 0.5f);
    EXPECT_TRUE(SameRotation(half, AxisAngleQuat(cVector3d(0, 0, 1), kPi / 4), 1e-6f));
    // A plain average of the two would be (0, 0, 0.3536, 0.8536), whose length is only about
    // 0.924, so this line rejects interpolation along the chord.
    EXPECT_NEAR(half.Length(), 1.f, 1e-6f);
    // The midpoint cannot tell a normalised straight blend from a spherical one, because both are
    // symmetric there. At a quarter of the way the blend would give about 21.6 degrees instead of
    // the 22.5 expected here.
    EXPECT_TRUE(SameRotation(id.lerp(quarter, 0.25f), AxisAngleQuat(cVector3d(0, 0, 1), kPi / 8)));

    // The shorter arc: the target's negation gives the same rotations.
    const cVector4d viaNegated = id.lerp(-quarter, 0.5f);
    EXPECT_TRUE(SameRotation(viaNegated, half, 1e-6f));

    // A quaternion and its own negation: the first one negated comes back.
    const cVector4d q = AxisAngleQuat(cVector3d(1, 2, 3), 0.9f);
    const cVector4d r = q.lerp(-q, 0.5f);
    // Compared component by component on purpose of the sign: SameRotation would accept q as well
    // as -q.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(r[i], -q[i]);
}

TEST(MathRotation, LookAtTurnsZTowardsTheTarget)
{
    // Straight behind is the awkward direction: the wanted axis is the exact opposite of +Z, so
    // their cross product is zero and gives no turning axis. In the nearly-ahead case the cross
    // product is tiny, about 1e-3, but still has to give an accurate axis.
    const struct {
        const char* name;
        cVector3d position, target;
    } cases[] = {
        {"straight ahead", {0, 0, 0}, {0, 0, 5}},
        {"along +X", {0, 0, 0}, {1, 0, 0}},
        {"straight behind", {1, 2, 3}, {1, 2, -7}},
        {"oblique, moved", {1, 2, 3}, {4, -2, 8}},
        {"nearly ahead", {0, 0, 0}, {1e-3f, 0, 1}},
        {"upwards", {0, 0, 0}, {0, 10, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cMatrix4x4 m = cMatrix4x4(c.position);
        m.LookAt(c.target);
        const cVector3d dir = (c.target - c.position).GetNormalized();
        // With row vectors, row 2 is where the matrix sends +Z, so it must equal the unit
        // direction to the target.
        EXPECT_TRUE(Near(m.GetRow(2), dir));
        // LookAt changes the rotation part only; the position has to survive bit for bit in value,
        // hence the tolerance of 0.
        EXPECT_TRUE(Near(m.GetTranslation(), c.position, 0.f));
        // A proper rotation: orthonormal rows, right-handed.
        const cVector3d r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2);
        EXPECT_NEAR(r0.Length(), 1.f, kEps);
        EXPECT_NEAR(r1.Length(), 1.f, kEps);
        EXPECT_NEAR(r0.Dot(r1), 0.f, kEps);
        EXPECT_TRUE(Near(r0.Cross(r1), r2));
        EXPECT_EQ(m.m[3], 0.f);
        EXPECT_EQ(m.m[7], 0.f);
        EXPECT_EQ(m.m[11], 0.f);
        EXPECT_EQ(m.m[15], 1.f);
    }

    cMatrix4x4 ahead;
    ahead.LookAt(cVector3d(0, 0, 5));
    EXPECT_TRUE(Near(ahead, cMatrix4x4::Identity));

    // A target at the position itself leaves no direction: no turn, no NaN.
    cMatrix4x4 same = Translation(1, 2, 3);
    same.LookAt(cVector3d(1, 2, 3));
    EXPECT_TRUE(Near(same, Translation(1, 2, 3), 0.f));

    // Shortest turn, no fixed up vector: looking along +X turns about Y, so
    // +X itself ends on -Z.
    cMatrix4x4 side;
    side.LookAt(cVector3d(1, 0, 0));
    EXPECT_TRUE(Near(side.GetRow(0), cVector3d(0, 0, -1)));
    EXPECT_TRUE(Near(side.GetRow(1), cVector3d(0, 1, 0)));
}

// ---------------------------------------------------------------------------
// Projections
// ---------------------------------------------------------------------------

TEST(MathProjection, PerspectiveFovLH)
{
    cMatrix4x4 p = Translation(1, 2, 3);  // fully overwritten
    MatrixPerspectiveFovLH(p, kPi / 2, 0.75f, 1.f, 101.f);
    // With near 1 and far 101 the depth scale is 101 / (101 - 1) = 1.01 and the depth offset is -1
    // * 1.01. The y scale is 1 / tan(45 degrees) = 1. The third argument multiplies that to give
    // the x scale, 0.75, so a value below 1 widens the horizontal view.
    const float expected[16] = {0.75f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0};
    EXPECT_TRUE(Near(p, cMatrix4x4(expected), 1e-6f));

    // Points on the near and far planes map to depths 0 and 1; the edge of
    // the vertical field of view maps to y = 1; x is scaled by the aspect.
    auto project = [&p](const cVector3d& v) {
        // The division by w is what turns clip coordinates into screen positions. Here w equals
        // the view depth, so the helper needs points with a depth other than 0.
        const cVector4d c = cVector4d(v, 1.f) * p;
        return cVector3d(c.x / c.w, c.y / c.w, c.z / c.w);
    };
    EXPECT_TRUE(Near(project(cVector3d(0, 0, 1)), cVector3d(0, 0, 0)));
    EXPECT_TRUE(Near(project(cVector3d(0, 0, 101)), cVector3d(0, 0, 1)));
    // At depth 10: x = 4 * 0.75 / 10 = 0.3, y = 10 / 10 = 1, and z = (10 * 1.01 - 1.01) / 10 =
    // 0.909.
    EXPECT_TRUE(Near(project(cVector3d(4, 10, 10)), cVector3d(0.3f, 1.f, 1.01f - 0.101f)));

    MatrixPerspectiveFovLH(p, 60.f * math_lib::DEG_TO_RAD, 1.f, 0.1f, 1000.f);
    // The y scale for 60 degrees is 1 / tan(30 degrees), the square root of 3. The angle argument
    // is the full vertical field of view in radians. With a ratio of 1 the x scale is the same.
    EXPECT_NEAR(p.m[5], 1.7320508f, 1e-5f);
    EXPECT_NEAR(p.m[0], 1.7320508f, 1e-5f);
}

TEST(MathProjection, OrthoOffCenterLH)
{
    cMatrix4x4 o;
    MatrixOrthoOffCenterLH(o, 0.f, 320.f, 0.f, 480.f, 10.f, 110.f);
    // Widths of 320 and 480 map onto a range 2 units wide, and the depth range 110 - 10 onto 1
    // unit. The last row shifts the lower edges to -1 and the near plane to 0: -10 / 100 = -0.1.
    const float expected[16] = {2.f / 320, 0, 0, 0, 0, 2.f / 480, 0, 0,
                                0, 0, 1.f / 100, 0, -1, -1, -0.1f, 1};
    EXPECT_TRUE(Near(o, cMatrix4x4(expected), 1e-6f));

    const struct {
        cVector3d in, out;
    } cases[] = {
        {{0, 0, 10}, {-1, -1, 0}},
        {{320, 480, 110}, {1, 1, 1}},
        {{160, 240, 60}, {0, 0, 0.5f}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Near(c.in * o, c.out));

    // Off centre and flipped edges.
    MatrixOrthoOffCenterLH(o, -2.f, 6.f, 4.f, -4.f, 0.f, 1.f);
    // Here left is -2, right 6, bottom 4 and top -4. The y scale is 2 / (-4 - 4) = -0.25, so y = 4
    // lands on -1 and y = -4 on 1. The x range is centred on 2, which needs an offset of -0.5
    // after scaling by 0.25.
    EXPECT_TRUE(Near(cVector3d(-2, 4, 0) * o, cVector3d(-1, -1, 0)));
    EXPECT_TRUE(Near(cVector3d(6, -4, 1) * o, cVector3d(1, 1, 1)));
}

// ---------------------------------------------------------------------------
// Frustum
// ---------------------------------------------------------------------------

TEST(MathFrustum, IdentityVolume)
{
    cFrustum f;
    // With the identity as view-projection, the frustum is the clip volume itself: x and y from -1
    // to 1, z from 0 to 1.
    f.BuildFrustum(cMatrix4x4::Identity);
    // The enclosing box has no corner inside the volume and must still be visible, so testing
    // corners for containment is not enough. The invisible boxes each lie 0.1 beyond a single
    // plane, which makes a wrong or missing plane show up as one named case.
    const struct {
        const char* name;
        cBoundingBox box;
        bool visible;
    } cases[] = {
        {"inside", {{-0.5f, -0.5f, 0.2f}, {0.5f, 0.5f, 0.8f}}, true},
        {"whole volume", {{-1, -1, 0}, {1, 1, 1}}, true},
        {"straddles", {{0.5f, 0.5f, 0.5f}, {3, 3, 3}}, true},
        {"encloses", {{-9, -9, -9}, {9, 9, 9}}, true},
        {"behind z = 0", {{-0.5f, -0.5f, -2}, {0.5f, 0.5f, -0.1f}}, false},
        {"beyond z = 1", {{-0.5f, -0.5f, 1.1f}, {0.5f, 0.5f, 2}}, false},
        {"left", {{-3, -0.5f, 0.2f}, {-1.1f, 0.5f, 0.8f}}, false},
        {"right", {{1.1f, -0.5f, 0.2f}, {3, 0.5f, 0.8f}}, false},
        {"above", {{-0.5f, 1.1f, 0.2f}, {0.5f, 2, 0.8f}}, false},
        {"below", {{-0.5f, -2, 0.2f}, {0.5f, -1.1f, 0.8f}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.IsIntersected(c.box), c.visible);
    }
}

TEST(MathFrustum, PerspectiveCameraCulling)
{
    // Camera at (0, 0, -10) looking along +Z; 90 degree field of view.
    cMatrix4x4 proj;
    MatrixPerspectiveFovLH(proj, kPi / 2, 1.f, 1.f, 100.f);
    // The view matrix is the inverse of the camera's placement, here a move by +10 in z. View
    // depth is therefore world z + 10.
    const cMatrix4x4 view = Translation(0.f, 0.f, -10.f).GetInverse();
    cFrustum f;
    f.BuildFrustum(view * proj);

    // At 90 degrees the visible half-width equals the view depth. The box from x = 15 reaches
    // depth 11 at most and stays outside, while the one from x = 9 is partly inside at that depth.
    // The box at x = -50 is visible because its depth is about 70. Near and far work the same way:
    // z from -9.8 to -9.5 is depth 0.2 to 0.5, short of the near plane at 1.
    const struct {
        const char* name;
        cBoundingBox box;
        bool visible;
    } cases[] = {
        {"at the origin", {{-1, -1, -1}, {1, 1, 1}}, true},
        {"behind the camera", {{-1, -1, -15}, {1, 1, -12}}, false},
        {"closer than near", {{-0.1f, -0.1f, -9.8f}, {0.1f, 0.1f, -9.5f}}, false},
        {"past far", {{-1, -1, 95}, {1, 1, 99}}, false},
        {"wide to the right", {{15, -1, -1}, {16, 1, 1}}, false},
        {"touching the right edge", {{9, -1, -1}, {16, 1, 1}}, true},
        {"far to the left but deep", {{-50, -1, 60}, {-49, 1, 61}}, true},
        {"high above", {{-1, 20, 0}, {1, 22, 1}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.IsIntersected(c.box), c.visible);
    }
}

// ---------------------------------------------------------------------------
// Bounding boxes
// ---------------------------------------------------------------------------

TEST(MathBox, EmptyGrowAndTransform)
{
    cBoundingBox box;
    EXPECT_TRUE(box.IsEmpty());
    // An empty box is kept inverted, with min at the largest float and max at its negative. The
    // first point then replaces both corners without a special case, and merging an empty box into
    // another moves nothing.
    EXPECT_EQ(box.min.x, FLT_MAX);
    EXPECT_EQ(box.max.z, -FLT_MAX);

    box.Update(cVector3d(1, -2, 3));
    EXPECT_EQ(box.min, cVector3d(1, -2, 3));
    EXPECT_EQ(box.max, cVector3d(1, -2, 3));
    box.Update(cVector3d(-1, 5, 3));
    EXPECT_EQ(box.min, cVector3d(-1, -2, 3));
    EXPECT_EQ(box.max, cVector3d(1, 5, 3));

    cBoundingBox merged;
    merged.Update(cBoundingBox());  // an empty box adds nothing
    EXPECT_TRUE(merged.IsEmpty());
    merged.Update(box);
    EXPECT_EQ(merged.min, box.min);
    EXPECT_EQ(merged.max, box.max);

    box.Reset();
    EXPECT_TRUE(box.IsEmpty());

    // Corners in any order.
    const cBoundingBox twoCorners(cVector3d(2, 0, 5), cVector3d(0, 1, -5));
    EXPECT_EQ(twoCorners.min, cVector3d(0, 0, -5));
    EXPECT_EQ(twoCorners.max, cVector3d(2, 1, 5));

    const cBoundingBox unit(cVector3d(0, 0, 0), cVector3d(2, 1, 1));
    // The source box spans 0 to 2 in x. A scale of -2 and a move of 1 send 0 to 1 and 2 to -3, so
    // the ends swap and must be sorted again. After the eighth turn the corners (0, 1) and (2, 0)
    // land at x = -0.707 and 1.414, and (2, 1) at y = 2.121: the new box encloses the turned one
    // and is larger than it.
    const struct {
        const char* name;
        cMatrix4x4 m;
        cVector3d min, max;
    } cases[] = {
        {"move", Translation(1, 2, 3), {1, 2, 3}, {3, 3, 4}},
        {"quarter turn", RotZ(kPi / 2), {-1, 0, 0}, {0, 2, 1}},
        {"scale and move", cMatrix4x4(cVector3d(1, 1, 1), cVector3d(-2, 3, 1)), {-3, 1, 1}, {1, 4, 2}},
        {"eighth turn grows", RotZ(kPi / 4), {-0.70710678f, 0, 0}, {1.41421356f, 2.12132034f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cBoundingBox b = unit;
        // Translate applies the whole matrix, turn and scale included, and changes the box in
        // place; hence the fresh copy for each case.
        b.Translate(c.m);
        EXPECT_TRUE(Near(b.min, c.min));
        EXPECT_TRUE(Near(b.max, c.max));
    }
}

TEST(MathBox, RayHitWithDistance)
{
    const cBoundingBox box(cVector3d(-1, -1, -1), cVector3d(1, 1, 1));
    // The distance counts in lengths of the ray's direction: from x = -5 with direction 4, the
    // face at -1 is reached at t = 1. It is the entry if that lies ahead, otherwise the exit. For
    // the box behind, entry is at -6 and exit at -4, and the call still reports a hit with t = -4,
    // so a caller that wants only boxes ahead has to check the sign. Zeros of either sign matter
    // because 1 / -0 is minus infinity, which reverses the order of the two faces.
    const struct {
        const char* name;
        cRay ray;
        bool hit;
        float t;
    } cases[] = {
        {"from in front: entry", {{-5, 0, 0}, {1, 0, 0}}, true, 4.f},
        {"long direction: ray units", {{-5, 0, 0}, {4, 0, 0}}, true, 1.f},
        {"from inside: exit", {{0, 0, 0}, {0, 0, 2}}, true, 0.5f},
        {"from inside, off centre", {{0.5f, 0, 0}, {-1, 0, 0}}, true, 1.5f},
        {"oblique", {{-3, -3, 0}, {1, 1, 0}}, true, 2.f},
        {"negative direction", {{0, 7, 0}, {0, -2, 0}}, true, 3.f},
        {"passes beside", {{-5, 2, 0}, {1, 0, 0}}, false, 0.f},
        {"passes above in z", {{-5, 0, 1.5f}, {1, 0, 0}}, false, 0.f},
        {"oblique miss", {{-3, 0, 0}, {1, 1.5f, 0}}, false, 0.f},
        {"box behind: hit, negative t", {{5, 0, 0}, {1, 0, 0}}, true, -4.f},
        // Direction components of zero, with either sign, inside the slab.
        {"axis-parallel, +0", {{-5, 0.5f, 0.5f}, {1, 0.f, 0.f}}, true, 4.f},
        {"axis-parallel, -0", {{-5, 0.5f, 0.5f}, {1, -0.f, -0.f}}, true, 4.f},
        {"axis-parallel outside slab, -0", {{-5, 1.5f, 0.5f}, {1, -0.f, 0.f}}, false, 0.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float t = 12345.f;
        EXPECT_EQ(box.IsIntersect(c.ray, t), c.hit);
        // The distance is compared for hits alone; after a miss this test promises nothing about
        // t.
        if (c.hit) {
            EXPECT_NEAR(t, c.t, kEps);
        }
    }
}

TEST(MathBox, RaySegmentSeparatingAxes)
{
    const cBoundingBox box(cVector3d(-1, -1, -1), cVector3d(1, 1, 1));
    // This overload without a distance treats the ray as a segment, so the direction's length
    // counts: from x = -5 with direction 3 it ends at -2 and misses the face at -1. Boxes behind
    // the origin are misses here, unlike in the overload above. Touching a face is a hit, as when
    // -3 + 2 ends exactly on -1. A zero direction reduces the test to whether the point lies in
    // the box.
    const struct {
        const char* name;
        cRay ray;
        bool hit;
    } cases[] = {
        {"through the middle", {{-5, 0, 0}, {10, 0, 0}}, true},
        {"starting inside", {{0, 0, 0}, {0, 0.1f, 0}}, true},
        {"segment ends well before the box", {{-10, 0, 0}, {2, 0, 0}}, false},
        {"beside the box", {{-5, 3, 0}, {10, 0, 0}}, false},
        // The line x + y = 2.5 passes the corner (1, 1) by 0.35; only the
        // cross-axis test separates it.
        {"diagonal past the corner", {{0, 2.5f, 0}, {2.5f, -2.5f, 0}}, false},
        {"diagonal clipping the corner", {{0, 1.5f, 0}, {1.5f, -1.5f, 0}}, true},
        {"zero direction inside", {{0.5f, 0.5f, 0.5f}, {0, 0, 0}}, true},
        {"zero direction outside", {{3, 0, 0}, {0, 0, 0}}, false},
        // The segment runs from the origin to origin + direction, no further.
        {"segment stops short of the box", {{-5, 0, 0}, {3, 0, 0}}, false},
        {"segment ends inside the box", {{-5, 0, 0}, {4.5f, 0, 0}}, true},
        {"segment ends on the face", {{-3, 0, 0}, {2, 0, 0}}, true},
        {"box just behind the origin", {{2, 0, 0}, {4, 0, 0}}, false},
        {"starting on the face, pointing away", {{1, 0, 0}, {3, 0, 0}}, true},
        {"starting beside the face, pointing away", {{1.5f, 0, 0}, {1, 0, 0}}, false},
        {"diagonal, box behind", {{1.2f, 1.2f, 1.2f}, {3, 3, 3}}, false},
        {"diagonal, box ahead", {{-1.2f, -1.2f, -1.2f}, {-3, -3, -3}}, false},
        {"diagonal through", {{-1.2f, -1.2f, -1.2f}, {3, 3, 3}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box.IsIntersect(c.ray), c.hit);
    }
}

namespace {

// The pick ray through normalised screen point (nx, ny), as a camera makes it:
// the near-plane point (depth 0) and the far-plane point (depth 1) taken back
// through the inverse view-projection; direction = far - near.
cRay PickRay(const cMatrix4x4& viewProj, float nx, float ny)
{
    const cMatrix4x4 inv = viewProj.GetInverse();
    const cVector4d nearPt = cVector4d(nx, ny, 0.f, 1.f) * inv;
    const cVector4d farPt = cVector4d(nx, ny, 1.f, 1.f) * inv;
    // Perspective needs the division by w; for orthographic w is 1.
    const cVector3d o = nearPt.xyz() / nearPt.w;
    const cVector3d f = farPt.xyz() / farPt.w;
    // The direction is left unnormalised because its length carries the far limit: origin +
    // direction is the far-plane point. Normalising it would make the segment test stop one unit
    // past the near plane.
    return cRay(o, f - o);
}

}  // namespace

TEST(MathBox, PickRaySeesOnlyBoxesBetweenNearAndFar)
{
    // The scene's 2D camera: eye at z = -1800, orthographic, near 1, far 2000
    // (the ray spans world z from -1799 to 200).
    cMatrix4x4 ortho;
    MatrixOrthoOffCenterLH(ortho, -160.f, 160.f, -240.f, 240.f, 1.f, 2000.f);
    // Moving the world by +1800 is the view transform of an eye at z = -1800; it comes first,
    // before the projection. The perspective camera below does the same with 10.
    const cMatrix4x4 orthoViewProj = Translation(0.f, 0.f, 1800.f) * ortho;
    // A 3D camera at z = -10 looking along +Z, 90 degrees, near 1, far 100.
    cMatrix4x4 persp;
    MatrixPerspectiveFovLH(persp, kPi / 2, 1.f, 1.f, 100.f);
    const cMatrix4x4 perspViewProj = Translation(0.f, 0.f, 10.f) * persp;

    // The 2D view is 320 by 480, so the point (0.5, 0.5) is world (80, 120), the centre of the
    // button. In the 3D view, x at 0.5 is half the depth: at z = 0 the depth is 10 and the ray
    // passes x = 5, inside the box from 4 to 6. The cases outside near and far lie on the ray's
    // line but not on its segment.
    const struct {
        const char* name;
        const cMatrix4x4* viewProj;
        float nx, ny;
        cBoundingBox box;
        bool hit;
    } cases[] = {
        {"2D: flat button at z = 0", &orthoViewProj, 0.5f, 0.5f, {{70, 110, 0}, {90, 130, 0}}, true},
        {"2D: beside the button", &orthoViewProj, -0.5f, 0.5f, {{70, 110, 0}, {90, 130, 0}}, false},
        {"2D: behind the eye", &orthoViewProj, 0.f, 0.f, {{-10, -10, -1900}, {10, 10, -1850}}, false},
        {"2D: past the far plane", &orthoViewProj, 0.f, 0.f, {{-10, -10, 300}, {10, 10, 400}}, false},
        {"3D: box at the origin", &perspViewProj, 0.f, 0.f, {{-1, -1, -1}, {1, 1, 1}}, true},
        {"3D: off-centre box, ray aimed at it", &perspViewProj, 0.5f, 0.f, {{4, -1, -1}, {6, 1, 1}}, true},
        {"3D: behind the camera", &perspViewProj, 0.f, 0.f, {{-1, -1, -20}, {1, 1, -15}}, false},
        {"3D: between eye and near plane", &perspViewProj, 0.f, 0.f, {{-1, -1, -9.8f}, {1, 1, -9.5f}}, false},
        {"3D: past the far plane", &perspViewProj, 0.f, 0.f, {{-1, -1, 95}, {1, 1, 99}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cRay ray = PickRay(*c.viewProj, c.nx, c.ny);
        EXPECT_EQ(c.box.IsIntersect(ray), c.hit);
    }
}

// ---------------------------------------------------------------------------
// Polygons
// ---------------------------------------------------------------------------

TEST(MathPolygon, InsidePolygon)
{
    const std::vector<cVector3d> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<cVector3d> diamond = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    // An L shape (concave).
    const std::vector<cVector3d> ell = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    const std::vector<cVector3d> triangle = {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}};

    // The fifth field is the answer wanted for a point on a vertex or on the right or slanted
    // edges tested here. The bottom edge counts as inside even when it is 0. A vertex matches only
    // with its z, while other points are judged by x and y. When a horizontal ray from the point
    // passes through a vertex, the two edges meeting there must not both count as it crosses the
    // outline, yet at the triangle's apex, which it only grazes, the crossings must cancel or be
    // absent.
    const struct {
        const char* name;
        const std::vector<cVector3d>* poly;
        cVector3d point;
        int boundary;
        bool expected;
    } cases[] = {
        {"square centre", &square, {0.5f, 0.5f, 0}, 0, true},
        {"square outside right", &square, {1.5f, 0.5f, 0}, 1, false},
        {"square outside left", &square, {-0.5f, 0.5f, 0}, 1, false},
        {"square right edge, boundary false", &square, {1, 0.5f, 0}, 0, false},
        {"square right edge, boundary true", &square, {1, 0.5f, 0}, 1, true},
        {"square vertex, boundary false", &square, {0, 0, 0}, 0, false},
        {"square vertex, boundary true", &square, {0, 0, 0}, 1, true},
        {"square bottom edge counts inside", &square, {0.5f, 0, 0}, 0, true},
        {"square: z ignored off the vertices", &square, {0.5f, 0.5f, 9}, 0, true},
        {"a vertex at another z is no vertex", &square, {0, 0, 1}, 1, false},
        {"diamond, ray through a vertex, inside", &diamond, {-0.5f, 0, 0}, 0, true},
        {"diamond, ray through two vertices, outside", &diamond, {-1.5f, 0, 0}, 0, false},
        {"diamond slanted edge", &diamond, {0.5f, 0.5f, 0}, 1, true},
        {"diamond slanted edge, boundary false", &diamond, {0.5f, 0.5f, 0}, 0, false},
        {"L inside the foot", &ell, {1.5f, 0.5f, 0}, 0, true},
        {"L inside the stem", &ell, {0.5f, 1.5f, 0}, 0, true},
        {"L in the notch", &ell, {1.5f, 1.5f, 0}, 0, false},
        {"triangle, ray grazing the apex", &triangle, {-1, 2, 0}, 0, false},
        {"triangle inside", &triangle, {0.5f, 1, 0}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(math_lib::InsidePolygon(c.poly->data(), int(c.poly->size()), c.point, c.boundary),
                  c.expected);
    }
    // No vertices and a null array both mean outside, even with a boundary answer of 1. The null
    // case passes a count of 4, so the pointer has to be checked before the vertices are read.
    EXPECT_FALSE(math_lib::InsidePolygon(square.data(), 0, cVector3d(0.5f, 0.5f, 0), 1));
    EXPECT_FALSE(math_lib::InsidePolygon(nullptr, 4, cVector3d(0.5f, 0.5f, 0), 1));
}

TEST(MathPolygon, RayIntersectPolygon)
{
    // A square in the plane z = 2.
    const std::vector<cVector3d> quad = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
    // Vertical walls: one in the plane x = 3 (facing x), one in y = 2 (facing
    // y), and one leaning by 1e-5 in x per unit of z (still facing x).
    const std::vector<cVector3d> wallX = {{3, 0, 0}, {3, 1, 0}, {3, 1, 1}, {3, 0, 1}};
    const std::vector<cVector3d> wallY = {{0, 2, 0}, {1, 2, 0}, {1, 2, 1}, {0, 2, 1}};
    // The tiny lean gives the normal a small z component beside its large x. The inside test must
    // drop the axis where the normal is largest; picking z merely because it is not zero would
    // flatten this wall to a sliver.
    const std::vector<cVector3d> leaning = {{3, 0, 0}, {3, 1, 0}, {3.00001f, 1, 1}, {3.00001f, 0, 1}};
    // An L-shaped (concave) wall in x = 0: foot along y, stem up z.
    const std::vector<cVector3d> ellX = {{0, 0, 0}, {0, 2, 0}, {0, 2, 1}, {0, 1, 1}, {0, 1, 2}, {0, 0, 2}};
    // A slope facing mostly z.
    const std::vector<cVector3d> slope = {{0, 0, 0}, {2, 0, 0}, {2, 2, 1}, {0, 2, 1}};

    // The distance is written as soon as the ray's line meets the plane, even if that point is
    // outside the polygon or behind the origin, so the return value must be checked before t is
    // used. A parallel ray leaves t alone. For the oblique quad case, z = 8t reaches 2 at t =
    // 0.25, at the point (0.25, 0.25). The slope is the plane z = y / 2, so a ray falling from z =
    // 5 at y = 1 meets it after 4.5.
    const struct {
        const char* name;
        const std::vector<cVector3d>* poly;
        cRay ray;
        bool hit;
        bool tWritten;
        float t;
    } cases[] = {
        {"straight on", &quad, {{0.5f, 0.5f, 0}, {0, 0, 1}}, true, true, 2.f},
        {"from the other side", &quad, {{0.5f, 0.5f, 5}, {0, 0, -1}}, true, true, 3.f},
        {"ray units, oblique", &quad, {{0, 0, 0}, {1, 1, 8}}, true, true, 0.25f},
        {"crossing outside", &quad, {{3, 0.5f, 0}, {0, 0, 1}}, false, true, 2.f},
        {"plane behind", &quad, {{0.5f, 0.5f, 3}, {0, 0, 1}}, false, true, -1.f},
        {"parallel", &quad, {{0.5f, 0.5f, 0}, {1, 0, 0}}, false, false, 0.f},
        {"crossing on an edge", &quad, {{1, 0.5f, 0}, {0, 0, 1}}, false, true, 2.f},
        {"x wall, inside", &wallX, {{0, 0.5f, 0.5f}, {1, 0, 0}}, true, true, 3.f},
        {"x wall, oblique inside", &wallX, {{0, 0, 0}, {6, 1, 1}}, true, true, 0.5f},
        {"x wall, above it", &wallX, {{0, 0.5f, 1.5f}, {1, 0, 0}}, false, true, 3.f},
        {"x wall, beside it", &wallX, {{0, 1.5f, 0.5f}, {1, 0, 0}}, false, true, 3.f},
        {"y wall, inside", &wallY, {{0.5f, 0, 0.5f}, {0, 2, 0}}, true, true, 1.f},
        {"y wall, below it", &wallY, {{0.5f, 0, -0.5f}, {0, 1, 0}}, false, true, 2.f},
        {"y wall, on its edge", &wallY, {{1, 0, 0.5f}, {0, 1, 0}}, false, true, 2.f},
        {"leaning wall, inside", &leaning, {{0, 0.5f, 0.5f}, {1, 0, 0}}, true, true, 3.000005f},
        {"leaning wall, above it", &leaning, {{0, 0.5f, 1.5f}, {1, 0, 0}}, false, true, 3.000015f},
        {"L wall, in the foot", &ellX, {{-1, 1.5f, 0.5f}, {1, 0, 0}}, true, true, 1.f},
        {"L wall, in the stem", &ellX, {{-1, 0.5f, 1.5f}, {1, 0, 0}}, true, true, 1.f},
        {"L wall, in the notch", &ellX, {{-1, 1.5f, 1.5f}, {1, 0, 0}}, false, true, 1.f},
        {"slope, inside", &slope, {{1, 1, 5}, {0, 0, -1}}, true, true, 4.5f},
        {"slope, outside", &slope, {{3, 1, 5}, {0, 0, -1}}, false, true, 4.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects this value, so finding it unchanged shows that the call did not write t.
        float t = -777.f;
        EXPECT_EQ(math_lib::RayIntersectPolygon(c.poly->data(), int(c.poly->size()), c.ray, t), c.hit);
        if (c.tWritten) {
            EXPECT_NEAR(t, c.t, kEps);
        } else {
            EXPECT_EQ(t, -777.f);
        }
    }

    // Fewer than three vertices define no plane.
    float t = -777.f;
    EXPECT_FALSE(math_lib::RayIntersectPolygon(quad.data(), 2, cRay({0.5f, 0.5f, 0}, {0, 0, 1}), t));
    EXPECT_EQ(t, -777.f);
}

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

TEST(MathHelpers, PowerOfTwo)
{
    // Values round up to the next power of two, powers of two stay as they are, and 0 stays 0. A
    // float keeps 24 significant bits, so 2^24 + 1 would round down to 2^24 and give an answer
    // half as large. The last two rows are built by shifting, which lets them fit an unsigned long
    // of either common width.
    const struct {
        unsigned long in, out;
    } cases[] = {
        {0, 0},       {1, 1},       {2, 2},       {3, 4},
        {64, 64},     {65, 128},    {1000, 1024}, {1025, 2048},
        // Too large for an exact float, still the right answer.
        {(1ul << 24) + 1, 1ul << 25},
        {(1ul << 24) - 1, 1ul << 24},
        {~0ul >> 1, ~(~0ul >> 1)},  // the largest power of two that fits
        {~0ul, ~0ul},               // nothing larger fits: unchanged
    };
    for (const auto& c : cases)
        EXPECT_EQ(math_lib::GetPowerOfTwo(c.in), c.out) << "for " << c.in;
}

TEST(MathHelpers, TruncateToInt32KeepsToTheIntRange)
{
    // Fractions are dropped towards zero, NaN gives 0, and values out of range are clamped, since
    // converting them directly is undefined in C++. Floats just below 2^31 are 128 apart, so the
    // largest is 2147483520, and the same magnitude is the limit on the negative side, even for
    // -2^31 itself.
    const struct {
        float in;
        int32_t out;
    } cases[] = {
        {0.f, 0},
        {-7.9f, -7},
        {123456.75f, 123456},
        {2147483520.f, 2147483520},  // the largest float below 2^31
        {2147483648.f, 2147483520},
        {-2147483648.f, -2147483520},
        {1e30f, 2147483520},
        {-HUGE_VALF, -2147483520},
        {HUGE_VALF, 2147483520},
        {std::nanf(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(math_lib::TruncateToInt32(c.in), c.out) << "for " << c.in;

    // A double holds the int range whole.
    const struct {
        double in;
        int32_t out;
    } wide[] = {
        {-7.9, -7},
        {2147483647.9, 2147483647},
        {2147483648.0, 2147483647},
        {-2147483648.5, -2147483647 - 1},
        {-1e300, -2147483647 - 1},
        {HUGE_VAL, 2147483647},
        {std::nan(""), 0},
    };
    // For doubles the limits are the real ends of the int range, so the results differ from the
    // float version near them. The lowest int is written as -2147483647 - 1 because 2147483648 by
    // itself does not fit an int.
    for (const auto& c : wide)
        EXPECT_EQ(math_lib::TruncateToInt32(c.in), c.out) << "for " << c.in;
}

TEST(MathHelpers, RandomRanges)
{
    math_lib::randomize();
    unsigned int first = math_lib::rand();
    bool varied = false;
    for (int i = 0; i < 20000; ++i) {
        const unsigned int r = math_lib::rand();
        // Draws have to fit in 31 bits, whatever the range of the generator underneath.
        EXPECT_LT(r, 1u << 31);
        varied = varied || r != first;
        const float f = math_lib::frand();
        // Assertions that stop the test keep a broken generator from printing a failure for each
        // of the 20000 rounds. The upper limit is strict and easily missed: 1 - 2^-31 rounds to
        // exactly 1 as a float.
        ASSERT_GE(f, 0.f);
        ASSERT_LT(f, 1.f);
    }
    EXPECT_TRUE(varied);

    // The same seed gives the same sequence.
    std::srand(42);
    // This holds only while math_lib::rand draws from the state that std::srand sets; a private
    // generator would need its own way to be seeded.
    const unsigned int a = math_lib::rand();
    std::srand(42);
    EXPECT_EQ(math_lib::rand(), a);
}

TEST(MathHelpers, VectorsColoursAnd2DMatrix)
{
    cVector3d v(3, 0, 4);
    // Normalize works in place and returns the length from before the call, here the 5 of a 3-4-5
    // triangle.
    EXPECT_FLOAT_EQ(v.Normalize(), 5.f);
    EXPECT_TRUE(Near(v, cVector3d(0.6f, 0, 0.8f)));
    cVector3d tiny(1e-6f, 0, 0);
    tiny.Normalize();  // too short: left alone
    EXPECT_EQ(tiny, cVector3d(1e-6f, 0, 0));
    EXPECT_TRUE(Near(cVector3d(1, 0, 0).Cross(cVector3d(0, 1, 0)), cVector3d(0, 0, 1), 0.f));
    EXPECT_EQ(cVector4d().x, 0.f);
    EXPECT_EQ(cVector3d(), cVector3d(0, 0, 0));

    // Component-wise colour minimum; the kernel may write over an input.
    const sColor c = sColor::Min(sColor(0.5f, 1.f, 0.2f, 0.9f), sColor(1.f, 0.3f, 0.2f, 1.f));
    EXPECT_EQ(c, sColor(0.5f, 0.3f, 0.2f, 0.9f));
    float a[4] = {1, -2, 3, -4};
    const float b[4] = {0, 0, 0, 0};
    min4_neon(a, b, a);
    EXPECT_EQ(a[0], 0.f);
    EXPECT_EQ(a[1], -2.f);
    EXPECT_EQ(a[2], 0.f);
    EXPECT_EQ(a[3], -4.f);

    // The arguments are the left, top, right and bottom edges, not a size: 110 - 10 = 100 and 70 -
    // 20 = 50.
    const sRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);

    // 2D affine part: a point (x, y, 1) times the 3x3 matrix lands where the
    // 4x4 matrix puts (x, y, 0).
    const cMatrix4x4 m = RotZ(0.6f) * Translation(3.f, -2.f, 9.f);
    const cMatrix3x3 m3(m);
    // The z row and z column are dropped, so the move of 9 in z disappears, and elements 12 and 13
    // become the third row. The last column is 0, 0, 1, which keeps the result affine for points
    // with a third component of 1.
    const float expected[9] = {m.m[0], m.m[1], 0, m.m[4], m.m[5], 0, m.m[12], m.m[13], 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m3.m[i], expected[i]);
    cMatrix3x3 t = m3;
    t.Transpose();
    for (int rr = 0; rr < 3; ++rr)
        for (int cc = 0; cc < 3; ++cc)
            EXPECT_EQ(t.m[3 * rr + cc], m3.m[3 * cc + rr]);
}
