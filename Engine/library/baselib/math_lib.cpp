/*
 * Implements vector, matrix, box, frustum and colour arithmetic, together with random numbers,
 * polygon tests and clamped integer conversion. Points are row vectors standing left of the
 * matrix, so in A * B the transform A acts first and a translation sits in m[12] to m[14]. Matrix
 * products run through one kernel, and the Add functions build a rotation and multiply it on the
 * right. A frustum is read from a matrix's columns and then tested against boxes. A ray meets a
 * polygon's plane first, and a two-dimensional crossing count then settles the hit. The random
 * functions share a remembered seed and the C library's generator.
 */
#include "math_lib.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

// Lengths at or below this count as zero. Dividing by them would blow rounding noise up into an
// arbitrary direction, or give NaN for a zero vector.
const float kNormaliseEpsilon = 1e-5f;

// Acos that tolerates arguments a rounding step outside [-1, 1].
float SafeAcos(float v)
{
    if (v > 1.f)
        v = 1.f;
    else if (v < -1.f)
        v = -1.f;
    return std::acos(v);
}

// R(angle) about a unit axis (written for row vectors this turns points by
// -angle; see BuildAxisRotate / AddAxisRotate for the two senses).
void AxisRotation(float* m, cVector3d axis, float angle)
{
    // The axis is a by-value copy, so scaling it leaves the caller's vector alone. The formula
    // below is a pure rotation only for a unit axis.
    if (axis.Length() > kNormaliseEpsilon)
        axis.Normalize();
    const float x = axis.x, y = axis.y, z = axis.z;
    const float c = std::cos(angle), s = std::sin(angle);
    const float t = 1.f - c;
    // For the axis (0, 0, 1) and 90 degrees, c is 0 while s and t are 1, so m[1] is -1 and m[4] is
    // 1: the row vector (1, 0, 0) becomes (0, -1, 0).
    m[0] = c + x * x * t;     m[1] = x * y * t - z * s; m[2] = x * z * t + y * s;  m[3] = 0.f;
    m[4] = x * y * t + z * s; m[5] = c + y * y * t;     m[6] = y * z * t - x * s;  m[7] = 0.f;
    m[8] = x * z * t - y * s; m[9] = y * z * t + x * s; m[10] = c + z * z * t;     m[11] = 0.f;
    m[12] = 0.f;              m[13] = 0.f;              m[14] = 0.f;               m[15] = 1.f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Vectors
// ---------------------------------------------------------------------------

float cVector2d::Length() const { return std::sqrt(LengthSq()); }

// Returns the length measured before scaling. A vector no longer than kNormaliseEpsilon stays as
// it was, so the result tells a caller whether a unit vector came out.
float cVector2d::Normalize()
{
    const float len = Length();
    if (len > kNormaliseEpsilon) {
        x /= len;
        y /= len;
    }
    return len;
}

float cVector3d::Length() const { return std::sqrt(LengthSq()); }

float cVector3d::Normalize()
{
    const float len = Length();
    if (len > kNormaliseEpsilon) {
        x /= len;
        y /= len;
        z /= len;
    }
    return len;
}

float cVector4d::Length() const { return std::sqrt(Dot(*this)); }

// Interpolates along the arc (slerp), not along a straight line. Both inputs must have unit
// length, because their dot product is taken as the cosine of the angle between them.
cVector4d cVector4d::lerp(const cVector4d& to, float t) const
{
    cVector4d from(*this);
    float d = from.Dot(to);
    // A quaternion and its negation describe the same rotation, so flipping one side when the dot
    // product is negative takes the shorter way round.
    if (d < 0.f) {
        from = -from;
        d = -d;
    }
    // Nearly equal inputs bring sin(theta) close to 0, which would ruin the division below. The
    // arc is practically straight there, so linear weights serve; a dot product rounded above 1
    // also ends here.
    if (1.f - d < 1e-5f)
        return from * (1.f - t) + to * t;
    const float theta = SafeAcos(d);
    const float s = std::sin(theta);
    // For perpendicular inputs and t = 0.5, both weights are sin(45 degrees) / 1 = 0.7071, which
    // keeps the length at 1; weights of 0.5 would shrink it.
    return from * (std::sin((1.f - t) * theta) / s) + to * (std::sin(t * theta) / s);
}

// ---------------------------------------------------------------------------
// Kernels
// ---------------------------------------------------------------------------

void matmul4_neon(const float* a, const float* b, float* out)
{
    // The product is gathered in a local array so that out may be the same memory as an input.
    // operator*= depends on this, since it passes its own elements as both a and out.
    float r[16];
    for (int i = 0; i < 4; ++i) {
        const float a0 = a[4 * i], a1 = a[4 * i + 1], a2 = a[4 * i + 2], a3 = a[4 * i + 3];
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = a0 * b[j] + a1 * b[4 + j] + a2 * b[8 + j] + a3 * b[12 + j];
    }
    for (int i = 0; i < 16; ++i)
        out[i] = r[i];
}

// When either value of a pair is NaN the comparison is false and the one from a is kept.
void min4_neon(const float* a, const float* b, float* out)
{
    float r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = b[i] < a[i] ? b[i] : a[i];
    for (int i = 0; i < 4; ++i)
        out[i] = r[i];
}

// ---------------------------------------------------------------------------
// cMatrix4x4
// ---------------------------------------------------------------------------

const cMatrix4x4 cMatrix4x4::Identity;

cMatrix4x4::cMatrix4x4()
    : m{1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f}
{
}

cMatrix4x4::cMatrix4x4(const float* values)
{
    for (int i = 0; i < 16; ++i)
        m[i] = values[i];
}

cMatrix4x4::cMatrix4x4(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                       float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                       float m32, float m33)
    : m{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}
{
}

cMatrix4x4::cMatrix4x4(const cVector3d& t) : cMatrix4x4()
{
    SetTranslation(t);
}

// A point is scaled first and moved afterwards: with s = (2, 2, 2) and t = (1, 0, 0), x = 3
// becomes 7.
cMatrix4x4::cMatrix4x4(const cVector3d& t, const cVector3d& s) : cMatrix4x4()
{
    m[0] = s.x;
    m[5] = s.y;
    m[10] = s.z;
    SetTranslation(t);
}

cMatrix4x4::cMatrix4x4(const cMatrix4x4& other)
{
    for (int i = 0; i < 16; ++i)
        m[i] = other.m[i];
}

cMatrix4x4& cMatrix4x4::operator=(const cMatrix4x4& other)
{
    for (int i = 0; i < 16; ++i)
        m[i] = other.m[i];
    return *this;
}

cMatrix4x4 cMatrix4x4::operator*(const cMatrix4x4& b) const
{
    cMatrix4x4 r;
    matmul4_neon(m, b.m, r.m);
    return r;
}

cMatrix4x4& cMatrix4x4::operator*=(const cMatrix4x4& b)
{
    matmul4_neon(m, b.m, m);
    return *this;
}

// The last column is added too, so the sum of two ordinary transforms has 2 in m[15]; multiplying
// by 0.5 makes it an average with 1 there again.
cMatrix4x4 cMatrix4x4::operator+(const cMatrix4x4& b) const
{
    cMatrix4x4 r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = m[i] + b.m[i];
    return r;
}

cMatrix4x4 cMatrix4x4::operator-(const cMatrix4x4& b) const
{
    cMatrix4x4 r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = m[i] - b.m[i];
    return r;
}

cMatrix4x4 cMatrix4x4::operator*(float s) const
{
    cMatrix4x4 r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = m[i] * s;
    return r;
}

// Compares exactly, without tolerance. Matrices a rounding step apart are unequal, and one holding
// NaN is unequal even to itself.
bool cMatrix4x4::operator==(const cMatrix4x4& b) const
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != b.m[i])
            return false;
    return true;
}

// Inverts in place by cofactors. The elements are overwritten even when the answer is false, so a
// caller who needs the old matrix after a failure must keep a copy.
bool cMatrix4x4::Inverse()
{
    // Every element is copied out first, because the writes to m below would destroy values that
    // later rows still read.
    const float a00 = m[0], a01 = m[1], a02 = m[2], a03 = m[3];
    const float a10 = m[4], a11 = m[5], a12 = m[6], a13 = m[7];
    const float a20 = m[8], a21 = m[9], a22 = m[10], a23 = m[11];
    const float a30 = m[12], a31 = m[13], a32 = m[14], a33 = m[15];

    // 2x2 minors of rows 0-1 (s) and rows 2-3 (c), column pairs 01, 02, 03,
    // 12, 13, 23.
    const float s0 = a00 * a11 - a10 * a01;
    const float s1 = a00 * a12 - a10 * a02;
    const float s2 = a00 * a13 - a10 * a03;
    const float s3 = a01 * a12 - a11 * a02;
    const float s4 = a01 * a13 - a11 * a03;
    const float s5 = a02 * a13 - a12 * a03;

    const float c0 = a20 * a31 - a30 * a21;
    const float c1 = a20 * a32 - a30 * a22;
    const float c2 = a20 * a33 - a30 * a23;
    const float c3 = a21 * a32 - a31 * a22;
    const float c4 = a21 * a33 - a31 * a23;
    const float c5 = a22 * a33 - a32 * a23;

    // Each minor of the upper two rows is paired with the complementary minor of the lower two.
    // For the diagonal 2, 4, 5, 1 only s0 = 8 and c5 = 5 remain, so det is 40 and m[0] becomes 4 *
    // 5 / 40 = 0.5.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    const bool regular = det != 0.f && std::isfinite(det);
    // A zero determinant still goes through the division (IEEE rules): the
    // elements become infinities or NaN, and tests made with them fail.
    const float inv = 1.f / det;

    m[0] = (a11 * c5 - a12 * c4 + a13 * c3) * inv;
    m[1] = (-a01 * c5 + a02 * c4 - a03 * c3) * inv;
    m[2] = (a31 * s5 - a32 * s4 + a33 * s3) * inv;
    m[3] = (-a21 * s5 + a22 * s4 - a23 * s3) * inv;

    m[4] = (-a10 * c5 + a12 * c2 - a13 * c1) * inv;
    m[5] = (a00 * c5 - a02 * c2 + a03 * c1) * inv;
    m[6] = (-a30 * s5 + a32 * s2 - a33 * s1) * inv;
    m[7] = (a20 * s5 - a22 * s2 + a23 * s1) * inv;

    m[8] = (a10 * c4 - a11 * c2 + a13 * c0) * inv;
    m[9] = (-a00 * c4 + a01 * c2 - a03 * c0) * inv;
    m[10] = (a30 * s4 - a31 * s2 + a33 * s0) * inv;
    m[11] = (-a20 * s4 + a21 * s2 - a23 * s0) * inv;

    m[12] = (-a10 * c3 + a11 * c1 - a12 * c0) * inv;
    m[13] = (a00 * c3 - a01 * c1 + a02 * c0) * inv;
    m[14] = (-a30 * s3 + a31 * s1 - a32 * s0) * inv;
    m[15] = (a20 * s3 - a21 * s1 + a22 * s0) * inv;
    return regular;
}

void cMatrix4x4::Transpose()
{
    // The inner loop starts right of the diagonal so that each pair is swapped once; a full loop
    // would swap everything back.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(m[4 * r + c], m[4 * c + r]);
}

// Replaces the whole matrix, translation included. Negating the angle makes the result agree with
// BuildRotateZ when the axis is +Z.
void cMatrix4x4::BuildAxisRotate(const cVector3d& axis, float angle)
{
    AxisRotation(m, axis, -angle);
}

void cMatrix4x4::BuildRotateZ(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *this = cMatrix4x4(c, s, 0.f, 0.f,
                       -s, c, 0.f, 0.f,
                       0.f, 0.f, 1.f, 0.f,
                       0.f, 0.f, 0.f, 1.f);
}

// The rotation acts after the transform already held, so an existing translation is turned about
// the origin as well. The angle is not negated here: about +Z this turns the opposite way to
// AddRotateZ.
void cMatrix4x4::AddAxisRotate(const cVector3d& axis, float angle)
{
    cMatrix4x4 r;
    AxisRotation(r.m, axis, angle);
    *this *= r;
}

void cMatrix4x4::AddRotateZ(float angle)
{
    cMatrix4x4 r;
    r.BuildRotateZ(angle);
    *this *= r;
}

// Points the matrix's +Z axis from its translation towards target. Earlier rotation and scale are
// dropped, so the position has to be read before the reset.
void cMatrix4x4::LookAt(const cVector3d& target)
{
    const cVector3d pos = GetTranslation();
    *this = Identity;

    cVector3d dir = target - pos;
    if (dir.Length() > kNormaliseEpsilon)
        dir.Normalize();
    // The angle between dir and +Z; atan2 keeps small angles precise where
    // arccos of a cosine close to 1 does not, and a target at the translation
    // itself gives angle 0 (the identity) instead of NaN.
    const float angle = std::atan2(std::sqrt(dir.x * dir.x + dir.y * dir.y), dir.z);
    // This axis is perpendicular to +Z and dir, signed to suit AddAxisRotate. A target along +X
    // gives the axis (0, -1, 0) and 90 degrees, which carries +Z onto +X.
    cVector3d axis(dir.y, -dir.x, 0.f);
    // When dir lies along +Z or -Z the perpendicular vanishes. Y stands in for it: the angle is 0
    // for +Z, and a half turn for -Z.
    if (axis.Length() == 0.f)
        axis = cVector3d(0.f, 1.f, 0.f);
    AddAxisRotate(axis, angle);
    SetTranslation(pos);
}

void cMatrix4x4::Transform(cVector3d& out, const cVector3d& in) const
{
    out = in * *this;
}

// Leaves out the translation row, so directions are turned and scaled but not moved.
void cMatrix4x4::TransformDirection(cVector3d& out, const cVector3d& in) const
{
    const float x = in.x, y = in.y, z = in.z;
    out = cVector3d(x * m[0] + y * m[4] + z * m[8],
                    x * m[1] + y * m[5] + z * m[9],
                    x * m[2] + y * m[6] + z * m[10]);
}

// Expects the upper 3x3 part to be a pure rotation, since scale would distort the square roots. It
// undoes RotateQuat, except that all four signs may come out flipped.
void cMatrix4x4::GetQuat(cVector4d& q) const
{
    const float trace = m[0] + m[5] + m[10];
    // For a rotation the trace is 4w² - 1, so root equals 2|w|. A positive trace puts root above
    // 1, which keeps the division accurate.
    if (trace > 0.f) {
        const float root = std::sqrt(trace + 1.f);
        q.w = root * 0.5f;
        const float k = 0.5f / root;
        q.x = k * (m[6] - m[9]);
        q.y = k * (m[8] - m[2]);
        q.z = k * (m[1] - m[4]);
        return;
    }
    static const int next[3] = {1, 2, 0};
    // Otherwise the largest diagonal element marks the largest of x, y and z, which keeps the
    // divisor r away from 0. A half turn about X has the diagonal 1, -1, -1, so i = 0, r = 2, and
    // the result is x = 1, w = 0.
    int i = m[5] > m[0] ? 1 : 0;
    if (m[10] > m[5 * i])
        i = 2;
    const int j = next[i];
    const int k = next[j];
    auto at = [this](int r, int c) { return m[4 * r + c]; };
    const float r = std::sqrt(at(i, i) - (at(j, j) + at(k, k)) + 1.f);
    float v[3];
    v[i] = r * 0.5f;
    const float f = std::fabs(r) > 1e-5f ? 0.5f / r : r;
    q.w = f * (at(j, k) - at(k, j));
    v[j] = f * (at(j, i) + at(i, j));
    v[k] = f * (at(i, k) + at(k, i));
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
}

// Overwrites the whole matrix, translation included, and needs a unit quaternion because nothing
// is normalised. (0, 0, 0.7071, 0.7071) gives m[0] = 0 and m[1] = 1, the same as BuildRotateZ at
// 90 degrees.
void cMatrix4x4::RotateQuat(const cVector4d& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    *this = cMatrix4x4(1.f - 2.f * (y * y + z * z), 2.f * (x * y + z * w), 2.f * (x * z - y * w), 0.f,
                       2.f * (x * y - z * w), 1.f - 2.f * (x * x + z * z), 2.f * (y * z + x * w), 0.f,
                       2.f * (x * z + y * w), 2.f * (y * z - x * w), 1.f - 2.f * (x * x + y * y), 0.f,
                       0.f, 0.f, 0.f, 1.f);
}

// Takes w as 1 and discards the resulting w, so no perspective divide happens. With a projection
// matrix, the cVector4d version is the one that yields w.
cVector3d operator*(const cVector3d& p, const cMatrix4x4& mat)
{
    const float* m = mat.m;
    return cVector3d(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
                     p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                     p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

cVector4d operator*(const cVector4d& v, const cMatrix4x4& mat)
{
    const float* m = mat.m;
    return cVector4d(v.x * m[0] + v.y * m[4] + v.z * m[8] + v.w * m[12],
                     v.x * m[1] + v.y * m[5] + v.z * m[9] + v.w * m[13],
                     v.x * m[2] + v.y * m[6] + v.z * m[10] + v.w * m[14],
                     v.x * m[3] + v.y * m[7] + v.z * m[11] + v.w * m[15]);
}

// ---------------------------------------------------------------------------
// cMatrix3x3
// ---------------------------------------------------------------------------

cMatrix3x3::cMatrix3x3() : m{1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f} { }

// Keeps the x, y and translation rows without their z column, giving a transform for 2D row
// vectors (x, y, 1).
cMatrix3x3::cMatrix3x3(const cMatrix4x4& s)
    : m{s.m[0], s.m[1], 0.f, s.m[4], s.m[5], 0.f, s.m[12], s.m[13], 1.f}
{
}

void cMatrix3x3::Transpose()
{
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
}

// ---------------------------------------------------------------------------
// Projections
// ---------------------------------------------------------------------------

void MatrixPerspectiveFovLH(cMatrix4x4& out, float fovY, float aspect, float zNear, float zFar)
{
    // Depth runs from 0 at zNear to 1 at zFar after division by w, which is the input z. With
    // planes 1 and 101, depth is 1.01, and z = 101 gives (102.01 - 1.01) / 101 = 1. The x scale is
    // multiplied by aspect, so aspect acts as height over width.
    const float f = 1.f / std::tan(fovY * 0.5f);
    const float depth = zFar / (zFar - zNear);
    out = cMatrix4x4(aspect * f, 0.f, 0.f, 0.f,
                     0.f, f, 0.f, 0.f,
                     0.f, 0.f, depth, 1.f,
                     0.f, 0.f, -zNear * depth, 0.f);
}

void MatrixOrthoOffCenterLH(cMatrix4x4& out, float left, float right, float bottom, float top,
                            float zNear, float zFar)
{
    // Maps x and y to [-1, 1] and z to [0, 1]. With left = 0 and right = 800, x = 800 gives 2 - 1
    // = 1. The two limits of each pair must differ, or the scale divides by zero.
    out = cMatrix4x4(2.f / (right - left), 0.f, 0.f, 0.f,
                     0.f, 2.f / (top - bottom), 0.f, 0.f,
                     0.f, 0.f, 1.f / (zFar - zNear), 0.f,
                     (left + right) / (left - right), (top + bottom) / (bottom - top),
                     zNear / (zNear - zFar), 1.f);
}

// ---------------------------------------------------------------------------
// cBoundingBox
// ---------------------------------------------------------------------------

cBoundingBox::cBoundingBox() { Reset(); }

cBoundingBox::cBoundingBox(const cVector3d& a, const cVector3d& b)
    : min(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
      max(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z))
{
}

// The box is turned inside out so that the first point added replaces both corners; starting from
// zeros would pull the origin into every box.
void cBoundingBox::Reset()
{
    min = cVector3d(FLT_MAX, FLT_MAX, FLT_MAX);
    max = cVector3d(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

void cBoundingBox::Update(const cVector3d& p)
{
    min = cVector3d(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = cVector3d(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

void cBoundingBox::Update(const cBoundingBox& box)
{
    // The corners of a reset box are at ±FLT_MAX, and merging them would stretch this box over the
    // whole range.
    if (box.IsEmpty())
        return;
    Update(box.min);
    Update(box.max);
}

// Applies the full matrix, rotation and scale included, to all eight corners and fits a new box
// around them. That box may be larger than a tight fit: turning a square of side 2 by 45 degrees
// makes it about 2.83 wide.
void cBoundingBox::Translate(const cMatrix4x4& m)
{
    const cVector3d lo = min, hi = max;
    Reset();
    for (int corner = 0; corner < 8; ++corner) {
        const cVector3d p((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y,
                          (corner & 4) ? hi.z : lo.z);
        Update(p * m);
    }
}

bool cBoundingBox::IsIntersect(const cRay& ray, float& t) const
{
    float nearT[3], farT[3];
    for (int i = 0; i < 3; ++i) {
        const float d = ray.direction[i];
        const float o = ray.origin[i];
        // The sign bit, not d >= 0, picks the slab order: a direction
        // component of -0 divides to the infinities of a negative one, and
        // taking it as positive would turn the slab inside out.
        if (!std::signbit(d)) {
            // A zero component is divided on purpose. With the origin between the two planes this
            // gives minus and plus infinity, so the axis sets no limit.
            nearT[i] = (min[i] - o) / d;
            farT[i] = (max[i] - o) / d;
        } else {
            nearT[i] = (max[i] - o) / d;
            farT[i] = (min[i] - o) / d;
        }
    }
    if (nearT[0] > farT[1] || farT[0] < nearT[1])
        return false;
    float enter = std::max(nearT[0], nearT[1]);
    if (enter > farT[2])
        return false;
    const float exit = std::min(farT[0], farT[1]);
    if (exit < nearT[2])
        return false;
    enter = std::max(enter, nearT[2]);
    // t counts in multiples of the direction, and a negative entry selects the exit instead. For a
    // box from z = -1 to 1 and direction (0, 0, 1), an origin at z = -5 gives 4 and one at z = 0
    // gives 1. A box wholly behind the origin still answers true, with a negative t.
    t = enter >= 0.f ? enter : std::min(farT[2], exit);
    return true;
}

bool cBoundingBox::IsIntersect(const cRay& ray) const
{
    // Separating axes of a box and the segment from the origin to
    // origin + direction (centre at its midpoint, half-length half the
    // direction's length): the three box axes, then the segment direction
    // crossed with each box axis. Boxes behind the origin or beyond the
    // segment's end are separated by the box axes.
    const float len = ray.direction.Length();
    const float halfLen = len * 0.5f;
    const cVector3d centre = ray.origin + ray.direction * 0.5f;
    const cVector3d u = len > kNormaliseEpsilon ? ray.direction / len : ray.direction;
    const cVector3d boxCentre = (min + max) * 0.5f;
    // For a reset box, max - min overflows to minus infinity, so the first comparison below
    // already reports a miss.
    const cVector3d e = (max - min) * 0.5f;
    const cVector3d T = boxCentre - centre;

    for (int i = 0; i < 3; ++i)
        if (std::fabs(T[i]) > double(e[i]) + double(halfLen) * std::fabs(u[i]))
            return false;
    // On an axis perpendicular to the segment its own extent is zero, so only the box's half-sizes
    // appear on the right.
    if (std::fabs(u.z * T.y - u.y * T.z) >
        double(e.y) * std::fabs(u.z) + double(e.z) * std::fabs(u.y))
        return false;
    if (std::fabs(u.x * T.z - u.z * T.x) >
        double(e.x) * std::fabs(u.z) + double(e.z) * std::fabs(u.x))
        return false;
    if (std::fabs(u.y * T.x - u.x * T.y) >
        double(e.x) * std::fabs(u.y) + double(e.y) * std::fabs(u.x))
        return false;
    return true;
}

// ---------------------------------------------------------------------------
// cFrustum
// ---------------------------------------------------------------------------

void cFrustum::BuildFrustum(const cMatrix4x4& mat)
{
    const float* m = mat.m;
    // Clip coordinates of a row vector are dot products with the matrix columns, hence columns and
    // not rows.
    auto column = [m](int j) { return cVector4d(m[j], m[4 + j], m[8 + j], m[12 + j]); };
    const cVector4d c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
    planes[PLANE_LEFT] = c3 + c0;
    planes[PLANE_RIGHT] = c3 - c0;
    planes[PLANE_TOP] = c3 - c1;
    planes[PLANE_BOTTOM] = c3 + c1;
    planes[PLANE_FAR] = c3 - c2;
    // The other planes come from -w <= x, y <= w and z <= w. Near is c2 alone because depth starts
    // at 0, as in the projections above. The planes are not normalised, so only the sign of a
    // distance is meaningful.
    planes[PLANE_NEAR] = c2;
}

bool cFrustum::IsIntersected(const cBoundingBox& box) const
{
    for (const cVector4d& p : planes) {
        // Picks the corner farthest along the plane's normal; if even that one is outside, the
        // whole box is. Passing each plane does not prove overlap, since a large box beside a
        // frustum edge can pass too.
        const float x = p.x >= 0.f ? box.max.x : box.min.x;
        const float y = p.y >= 0.f ? box.max.y : box.min.y;
        const float z = p.z >= 0.f ? box.max.z : box.min.z;
        if (p.w + (p.x * x + p.y * y + p.z * z) < 0.f)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// sColor
// ---------------------------------------------------------------------------

sColor sColor::Min(const sColor& x, const sColor& y)
{
    sColor r;
    min4_neon(x.ptr(), y.ptr(), r.ptr());
    return r;
}

// ---------------------------------------------------------------------------
// math_lib
// ---------------------------------------------------------------------------

namespace math_lib {

namespace {
std::atomic<bool> g_seeded{false};
std::atomic<unsigned int> g_seed{0};
}  // namespace

void randomize()
{
    // After seed() this restarts the chosen sequence. Otherwise the clock counts whole seconds, so
    // two calls within one second start the same sequence.
    if (g_seeded.load())
        std::srand(g_seed.load());
    else
        std::srand(static_cast<unsigned int>(std::time(nullptr)));
}

void seed(unsigned int value)
{
    // The value is stored before the flag, so a thread that sees the flag set also finds the seed.
    g_seed.store(value);
    g_seeded.store(true);
    std::srand(value);
}

unsigned int rand()
{
    return static_cast<unsigned int>(std::rand());
}

float frand()
{
    // The factor is about 1 / 2^31, so the result fills [0, 1) where RAND_MAX is 2^31 - 1; a
    // smaller RAND_MAX reaches only the lower part.
    const float f = static_cast<float>(math_lib::rand()) * 4.656613e-10f;
    // Values that round up to 2^31 in single precision would give exactly 1;
    // keep the answer below 1.
    return f < 1.f ? f : 0.99999994f;
}

namespace {

// Crossing count of a ray from the point towards +x, in the x-y plane of the
// vertices that vertexAt(i) answers for i in [0, count).
template <typename VertexAt>
bool CrossingTest(const VertexAt& vertexAt, int count, const cVector3d& point, bool boundary)
{
    // An odd count means inside. For the square (0,0), (2,0), (2,2), (0,2) and the point (1, 1),
    // only the edge at x = 2 lies to the right, so the count is 1.
    int crossings = 0;
    for (int i = 0; i < count; ++i) {
        const cVector3d P = vertexAt(i);
        const cVector3d Q = vertexAt((i + 1) % count);
        if (point == P)
            return boundary;
        const float ymin = std::min(P.y, Q.y);
        const float ymax = std::max(P.y, Q.y);
        if (point.y < ymin || point.y > ymax)
            continue;
        if (point.y > ymin && point.y < ymax) {
            if (point.x > std::max(P.x, Q.x))
                continue;
            if (P.x == Q.x) {
                if (point.x == P.x)
                    return boundary;
                ++crossings;
                continue;
            }
            // P.y and Q.y differ here, because point.y lies strictly between them, so the division
            // is defined.
            const float xs = P.x + (point.y - P.y) * (Q.x - P.x) / (Q.y - P.y);
            if (std::fabs(point.x - xs) < 1e-5f)
                return boundary;
            if (point.x < xs)
                ++crossings;
        } else if (point.y == Q.y && point.x <= Q.x) {
            // The crossing passes through the vertex Q: one crossing when the
            // polygon goes on to the other side of the ray, two (none in
            // effect) when it turns back.
            const cVector3d R = vertexAt((i + 2) % count);
            // On a sloping edge, a ray through the start P enters neither branch, because the
            // preceding edge handles that vertex as its own Q. This keeps one vertex from being
            // counted twice.
            const float lo = std::min(R.y, P.y);
            const float hi = std::max(R.y, P.y);
            crossings += (point.y >= lo && point.y <= hi) ? 1 : 2;
        }
    }
    return (crossings & 1) != 0;
}

// v with the coordinate `dropped` (0, 1, 2) removed: the remaining two become
// x and y, z is 0.
cVector3d DropAxis(const cVector3d& v, int dropped)
{
    switch (dropped) {
    case 0: return cVector3d(v.y, v.z, 0.f);
    case 1: return cVector3d(v.x, v.z, 0.f);
    default: return cVector3d(v.x, v.y, 0.f);
    }
}

}  // namespace

bool InsidePolygon(const cVector3d* polygon, int count, cVector3d point, int onBoundary)
{
    if (count < 1 || !polygon)
        return false;
    return CrossingTest([polygon](int i) { return polygon[i]; }, count, point, onBoundary != 0);
}

bool RayIntersectPolygon(const cVector3d* polygon, int count, const cRay& ray, float& t)
{
    if (!polygon || count < 3)
        return false;
    // The first three vertices define the plane, so they must not lie on one line, and the others
    // are taken to lie in the same plane.
    const cVector3d& A = polygon[0];
    const cVector3d& B = polygon[1];
    const cVector3d& C = polygon[2];
    cVector3d n = (B - A).Cross(C - A);
    float d = -n.Dot(A);
    const float len = n.Length();
    if (len >= 1e-5f) {
        n /= len;
        d /= len;
    }
    const float denom = n.Dot(ray.direction);
    if (std::fabs(denom) < 1e-4f)
        return false;
    t = -(n.Dot(ray.origin) + d) / denom;
    // Written as a negated comparison so that NaN is refused along with hits at or behind the
    // origin. t has been assigned by now and may therefore change even when the answer is false.
    if (!(t > 0.f))
        return false;
    // The inside test runs in the coordinate plane the polygon faces most:
    // the coordinate where the normal is largest is dropped (z on ties), so a
    // vertical polygon does not collapse onto a line.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    const int dropped = (ax > ay && ax > az) ? 0 : (ay > az ? 1 : 2);
    const cVector3d hit = DropAxis(ray.GetPoint(t), dropped);
    return CrossingTest([polygon, dropped](int i) { return DropAxis(polygon[i], dropped); }, count,
                        hit, false);
}

unsigned long GetPowerOfTwo(unsigned long x)
{
    if (x == 0 || (x & (x - 1)) == 0)
        return x;
    const unsigned long top = ~(ULONG_MAX >> 1);
    if (x > top)
        return x;  // no larger power of two fits
    // 5 runs through 1, 2 and 4 to 8. Without the check above, p would shift out to 0 for a larger
    // x and the loop would never end.
    unsigned long p = 1;
    while (p < x)
        p <<= 1;
    return p;
}

int32_t TruncateToInt32(float v)
{
    // This is the largest float below 2^31; converting anything beyond the int32 range is
    // undefined in C++. The clamp is symmetric, so -2^31 comes out as -2147483520.
    const float limit = 2147483520.f;
    if (!(v == v))
        return 0;
    if (v >= limit)
        return static_cast<int32_t>(limit);
    if (v <= -limit)
        return -static_cast<int32_t>(limit);
    return static_cast<int32_t>(v);
}

int32_t TruncateToInt32(double v)
{
    if (!(v == v))
        return 0;
    // A double holds both int32 limits exactly, so the full range is reachable: 3e9 gives
    // 2147483647 and -2.9 gives -2.
    return static_cast<int32_t>(std::max<double>(INT32_MIN, std::min<double>(INT32_MAX, std::trunc(v))));
}

}  // namespace math_lib
