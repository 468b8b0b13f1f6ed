#pragma once
// Vector, matrix, box, ray and frustum types of the engine, the two
// projection builders, the polygon tests used by picking, colours, integer
// rectangles and the engine's random numbers.
//
// Conventions:
//  - single-precision floats, plain values, nothing allocates, locks or logs;
//  - matrices are row-major (element (r, c) is element 4r + c) and points are
//    row vectors multiplied from the left: p' = p x M. The translation sits in
//    elements 12, 13, 14 and A x B applies A first, then B;
//  - projections are left-handed (the camera looks along +z) and map depth to
//    0 at the near plane and 1 at the far plane;
//  - angles are radians.
#include <cstdint>

// ---------------------------------------------------------------------------
// Vectors
// ---------------------------------------------------------------------------

class cVector2d {
public:
    float x, y;

    cVector2d() : x(0.f), y(0.f) { }
    cVector2d(float ax, float ay) : x(ax), y(ay) { }

    cVector2d operator+(const cVector2d& v) const { return cVector2d(x + v.x, y + v.y); }
    cVector2d operator-(const cVector2d& v) const { return cVector2d(x - v.x, y - v.y); }
    cVector2d operator-() const { return cVector2d(-x, -y); }
    cVector2d operator*(float s) const { return cVector2d(x * s, y * s); }
    cVector2d operator/(float s) const { return cVector2d(x / s, y / s); }
    cVector2d& operator+=(const cVector2d& v) { x += v.x; y += v.y; return *this; }
    cVector2d& operator-=(const cVector2d& v) { x -= v.x; y -= v.y; return *this; }
    cVector2d& operator*=(float s) { x *= s; y *= s; return *this; }
    cVector2d& operator/=(float s) { x /= s; y /= s; return *this; }
    bool operator==(const cVector2d& v) const { return x == v.x && y == v.y; }
    bool operator!=(const cVector2d& v) const { return !(*this == v); }

    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }

    float Dot(const cVector2d& v) const { return x * v.x + y * v.y; }
    float LengthSq() const { return x * x + y * y; }
    float Length() const;
    // Divides by the length when it exceeds 1e-5 (a shorter vector is left
    // as it is); answers the length before normalising.
    float Normalize();
    cVector2d GetNormalized() const { cVector2d v(*this); v.Normalize(); return v; }
};

inline cVector2d operator*(float s, const cVector2d& v) { return v * s; }

class cVector3d {
public:
    float x, y, z;

    cVector3d() : x(0.f), y(0.f), z(0.f) { }
    cVector3d(float ax, float ay, float az) : x(ax), y(ay), z(az) { }
    // From three consecutive floats.
    explicit cVector3d(const float* v) : x(v[0]), y(v[1]), z(v[2]) { }

    cVector3d operator+(const cVector3d& v) const { return cVector3d(x + v.x, y + v.y, z + v.z); }
    cVector3d operator-(const cVector3d& v) const { return cVector3d(x - v.x, y - v.y, z - v.z); }
    cVector3d operator-() const { return cVector3d(-x, -y, -z); }
    cVector3d operator*(float s) const { return cVector3d(x * s, y * s, z * s); }
    cVector3d operator/(float s) const { return cVector3d(x / s, y / s, z / s); }
    cVector3d& operator+=(const cVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
    cVector3d& operator-=(const cVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    cVector3d& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    cVector3d& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    bool operator==(const cVector3d& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const cVector3d& v) const { return !(*this == v); }

    // Components by index 0, 1, 2 (any other index reads z).
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float Dot(const cVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    cVector3d Cross(const cVector3d& v) const
    {
        return cVector3d(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    // Component-wise product.
    cVector3d Scale(const cVector3d& v) const { return cVector3d(x * v.x, y * v.y, z * v.z); }
    float LengthSq() const { return x * x + y * y + z * z; }
    float Length() const;
    // Divides by the length when it exceeds 1e-5 (a shorter vector is left
    // as it is); answers the length before normalising.
    float Normalize();
    cVector3d GetNormalized() const { cVector3d v(*this); v.Normalize(); return v; }
};

inline cVector3d operator*(float s, const cVector3d& v) { return v * s; }
inline float Dot(const cVector3d& a, const cVector3d& b) { return a.Dot(b); }
inline cVector3d Cross(const cVector3d& a, const cVector3d& b) { return a.Cross(b); }

// Four floats; also a rotation quaternion with the vector part in x, y, z and
// the scalar part in w. The quaternion of a turn by a about the unit axis n is
// (n * sin(a/2), cos(a/2)).
class cVector4d {
public:
    float x, y, z, w;

    // x, y, z are 0; w carries no meaning (it is set to 0 as well).
    cVector4d() : x(0.f), y(0.f), z(0.f), w(0.f) { }
    cVector4d(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) { }
    cVector4d(const cVector3d& v, float aw) : x(v.x), y(v.y), z(v.z), w(aw) { }

    cVector4d operator+(const cVector4d& v) const { return cVector4d(x + v.x, y + v.y, z + v.z, w + v.w); }
    cVector4d operator-(const cVector4d& v) const { return cVector4d(x - v.x, y - v.y, z - v.z, w - v.w); }
    cVector4d operator-() const { return cVector4d(-x, -y, -z, -w); }
    cVector4d operator*(float s) const { return cVector4d(x * s, y * s, z * s, w * s); }
    cVector4d operator/(float s) const { return cVector4d(x / s, y / s, z / s, w / s); }
    cVector4d& operator+=(const cVector4d& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    cVector4d& operator-=(const cVector4d& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    cVector4d& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    bool operator==(const cVector4d& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const cVector4d& v) const { return !(*this == v); }

    // Components by index 0..3 (any other index reads w).
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    cVector3d xyz() const { return cVector3d(x, y, z); }
    float Dot(const cVector4d& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    float Length() const;

    // Spherical interpolation of rotation quaternions from this (t = 0) to
    // `to` (t = 1) along the shorter arc (this is negated when the two point
    // into opposite hemispheres). Nearly equal rotations are blended linearly;
    // the result is not renormalised.
    cVector4d lerp(const cVector4d& to, float t) const;
};

inline cVector4d operator*(float s, const cVector4d& v) { return v * s; }

// A ray: origin, then direction. The direction is not normalised; ray
// parameters are measured in units of its length (point = origin + t * dir).
class cRay {
public:
    cVector3d origin;
    cVector3d direction;

    cRay() { }
    cRay(const cVector3d& o, const cVector3d& d) : origin(o), direction(d) { }

    cVector3d GetPoint(float t) const { return origin + direction * t; }
};

// ---------------------------------------------------------------------------
// Matrices
// ---------------------------------------------------------------------------

class cMatrix4x4 {
public:
    // Row-major: element (row r, column c) is m[4r + c].
    float m[16];

    static const cMatrix4x4 Identity;

    // The identity.
    cMatrix4x4();
    // Sixteen floats, row by row.
    explicit cMatrix4x4(const float* values);
    cMatrix4x4(float m00, float m01, float m02, float m03,
               float m10, float m11, float m12, float m13,
               float m20, float m21, float m22, float m23,
               float m30, float m31, float m32, float m33);
    // The identity moved by t.
    explicit cMatrix4x4(const cVector3d& t);
    // Scale by s, then move by t: diagonal (s.x, s.y, s.z, 1), translation t.
    cMatrix4x4(const cVector3d& t, const cVector3d& s);
    cMatrix4x4(const cMatrix4x4& other);
    cMatrix4x4& operator=(const cMatrix4x4& other);

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    float& operator()(int row, int col) { return m[4 * row + col]; }
    float operator()(int row, int col) const { return m[4 * row + col]; }
    float* data() { return m; }
    const float* data() const { return m; }

    // this x b: this applies first, then b.
    cMatrix4x4 operator*(const cMatrix4x4& b) const;
    // this = this x b.
    cMatrix4x4& operator*=(const cMatrix4x4& b);
    cMatrix4x4 operator+(const cMatrix4x4& b) const;
    cMatrix4x4 operator-(const cMatrix4x4& b) const;
    cMatrix4x4 operator*(float s) const;
    bool operator==(const cMatrix4x4& b) const;
    bool operator!=(const cMatrix4x4& b) const { return !(*this == b); }

    // Replaces the matrix by its inverse. A singular matrix (determinant 0)
    // still goes through the division and becomes infinities or NaN values;
    // the answer then is false.
    bool Inverse();
    cMatrix4x4 GetInverse() const { cMatrix4x4 r(*this); r.Inverse(); return r; }
    void Transpose();
    cMatrix4x4 GetTransposed() const { cMatrix4x4 r(*this); r.Transpose(); return r; }
    void SetIdentity() { *this = Identity; }

    // Replace the whole matrix by a rotation (no translation). The axis is
    // normalised when its length exceeds 1e-5. BuildAxisRotate turns points
    // by `angle` about the axis by the right-hand rule (about +Z it turns +X
    // towards +Y); BuildRotateZ(a) equals BuildAxisRotate((0, 0, 1), a).
    void BuildAxisRotate(const cVector3d& axis, float angle);
    void BuildRotateZ(float angle);
    // this = this x rotation. AddAxisRotate turns the opposite way of
    // BuildAxisRotate for the same angle (about +Z it turns +X towards -Y);
    // AddRotateZ(a) multiplies by BuildRotateZ(a).
    void AddAxisRotate(const cVector3d& axis, float angle);
    void AddRotateZ(float angle);

    // Keeps the translation and replaces the rest by the shortest rotation
    // that turns +Z towards the target (row 2 becomes the unit direction from
    // the translation to the target). A target at the translation itself
    // leaves the rotation at the identity.
    void LookAt(const cVector3d& target);

    // out = in x this, as a point (w taken as 1, no division); out may be in.
    void Transform(cVector3d& out, const cVector3d& in) const;
    // out = in x this, as a direction (the translation is not added).
    void TransformDirection(cVector3d& out, const cVector3d& in) const;

    // The rotation part as a quaternion.
    void GetQuat(cVector4d& q) const;
    // Replaces the whole matrix by the rotation of the quaternion (no
    // translation). The quaternion is used as it is (not normalised).
    void RotateQuat(const cVector4d& q);

    // Rows 0..3 as vectors (row 3's first three elements are the translation).
    cVector3d GetRow(int row) const { return cVector3d(m[4 * row], m[4 * row + 1], m[4 * row + 2]); }
    void SetRow(int row, const cVector3d& v) { m[4 * row] = v.x; m[4 * row + 1] = v.y; m[4 * row + 2] = v.z; }
    cVector3d GetTranslation() const { return cVector3d(m[12], m[13], m[14]); }
    void SetTranslation(const cVector3d& t) { m[12] = t.x; m[13] = t.y; m[14] = t.z; }
};

// p x M with w taken as 1 and no division.
cVector3d operator*(const cVector3d& p, const cMatrix4x4& m);
// x * row 0 + y * row 1 + z * row 2 + w * row 3.
cVector4d operator*(const cVector4d& v, const cMatrix4x4& m);

class cMatrix3x3 {
public:
    // Row-major: element (row r, column c) is m[3r + c].
    float m[9];

    // The identity.
    cMatrix3x3();
    // The 2D affine part of a 4x4 matrix: rows (m0, m1, 0), (m4, m5, 0),
    // (m12, m13, 1).
    explicit cMatrix3x3(const cMatrix4x4& src);

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    const float* data() const { return m; }

    void Transpose();
};

// Left-handed perspective projection; f = 1 / tan(fovY / 2): element 0 =
// aspect * f, 5 = f, 10 = zf / (zf - zn), 11 = 1, 14 = -zn * zf / (zf - zn),
// the rest 0. `aspect` multiplies the horizontal scale: for square pixels it
// is the viewport's height divided by its width.
void MatrixPerspectiveFovLH(cMatrix4x4& out, float fovY, float aspect, float zNear, float zFar);
// Left-handed off-centre orthographic projection of the box
// [left, right] x [bottom, top] x [zNear, zFar] onto [-1, 1]^2 x [0, 1].
void MatrixOrthoOffCenterLH(cMatrix4x4& out, float left, float right, float bottom, float top,
                            float zNear, float zFar);

// The two vector kernels. out = a x b for row-major 4x4 matrices (16 floats
// each); out[i] = min(a[i], b[i]) for four floats. Both read all their input
// before writing, so out may be one of the inputs.
void matmul4_neon(const float* a, const float* b, float* out);
void min4_neon(const float* a, const float* b, float* out);

// ---------------------------------------------------------------------------
// Boxes and frustums
// ---------------------------------------------------------------------------

// Axis-aligned box: min corner, then max corner. The empty box has min at
// +FLT_MAX and max at -FLT_MAX in every axis, so growing it by a point gives
// that point.
class cBoundingBox {
public:
    cVector3d min;
    cVector3d max;

    // The empty box.
    cBoundingBox();
    // The box spanned by two corners in any order.
    cBoundingBox(const cVector3d& a, const cVector3d& b);

    void Reset();
    bool IsEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    // Grows the box to include the point.
    void Update(const cVector3d& point);
    // Grows the box to include another box (an empty one changes nothing).
    void Update(const cBoundingBox& box);
    // Replaces the box by the box around its eight corners transformed by m
    // as points. An empty box gives meaningless extents.
    void Translate(const cMatrix4x4& m);

    cVector3d GetCenter() const { return (min + max) * 0.5f; }
    cVector3d GetSize() const { return max - min; }
    bool Contains(const cVector3d& p) const
    {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
               p.z <= max.z;
    }

    // Separating-axis test of the box against the segment from the ray's
    // origin to origin + direction (a pick ray spans near to far plane). Boxes
    // wholly behind the origin or beyond the segment's end are missed.
    bool IsIntersect(const cRay& ray) const;
    // Slab test against the ray's line; t is the entry parameter, or the exit
    // parameter when the origin is inside. A box entirely behind the origin
    // also counts as hit (t then is negative).
    bool IsIntersect(const cRay& ray, float& t) const;
};

// Six planes (a, b, c, d) in the order left, right, top, bottom, far, near; a
// point is on the inner side of a plane when a*x + b*y + c*z + d >= 0. Planes
// are not normalised. A new frustum must be built before it is tested.
class cFrustum {
public:
    enum enPlane { PLANE_LEFT = 0, PLANE_RIGHT, PLANE_TOP, PLANE_BOTTOM, PLANE_FAR, PLANE_NEAR,
                   PLANE_COUNT };

    // x, y, z: the normal; w: the offset.
    cVector4d planes[PLANE_COUNT];

    // From a view-projection matrix (clip = p x M).
    void BuildFrustum(const cMatrix4x4& viewProj);
    // False only when the box lies wholly outside one plane; partly visible
    // boxes pass.
    bool IsIntersected(const cBoundingBox& box) const;
};

// ---------------------------------------------------------------------------
// Colours and rectangles
// ---------------------------------------------------------------------------

struct sColor {
    float r, g, b, a;

    sColor() : r(0.f), g(0.f), b(0.f), a(0.f) { }
    sColor(float ar, float ag, float ab, float aa = 1.f) : r(ar), g(ag), b(ab), a(aa) { }

    bool operator==(const sColor& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const sColor& c) const { return !(*this == c); }
    // Component-wise product (tinting).
    sColor operator*(const sColor& c) const { return sColor(r * c.r, g * c.g, b * c.b, a * c.a); }
    sColor operator*(float s) const { return sColor(r * s, g * s, b * s, a * s); }
    sColor operator+(const sColor& c) const { return sColor(r + c.r, g + c.g, b + c.b, a + c.a); }

    float* ptr() { return &r; }
    const float* ptr() const { return &r; }

    // Component-wise minimum.
    static sColor Min(const sColor& x, const sColor& y);
};

// Pixels, rows counted from the top; width = right - left.
struct sRect {
    int32_t left, top, right, bottom;

    sRect() : left(0), top(0), right(0), bottom(0) { }
    sRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) { }

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const sRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const sRect& o) const { return !(*this == o); }
};

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

namespace math_lib {

constexpr float PI = 3.14159265358979f;
// Degrees to radians factor.
constexpr float DEG_TO_RAD = 0.017453292f;

// Seeds the generator with the current time in seconds, or with the value
// given to seed() when there was one.
void randomize();
// Seeds the generator with a fixed value, which later randomize() calls
// keep to: a run with the same seed and the same input replays.
void seed(unsigned int value);
// Next pseudo-random value, 0 <= value < 2^31.
unsigned int rand();
// rand() * 2^-31, in [0, 1).
float frand();

// Crossing-number test of a point against a polygon in the x-y plane (z only
// matters where the point equals a vertex). Points on the boundary answer
// `onBoundary`. Points on a bottom edge count as inside. A polygon without
// vertices contains nothing.
bool InsidePolygon(const cVector3d* polygon, int count, cVector3d point, int onBoundary);
// Hits the ray against the plane of the polygon's first three vertices; when
// the ray is not parallel to it, t receives the ray parameter of the plane
// crossing. True for a crossing in front of the origin (t > 0) whose point
// lies inside the polygon, boundary excluded. The inside test is made in the
// coordinate plane the polygon faces most (the coordinate of the normal's
// largest component is dropped), so polygons of any orientation work.
bool RayIntersectPolygon(const cVector3d* polygon, int count, const cRay& ray, float& t);

// The smallest power of two not below x (0 for 0). A value above the largest
// power of two that fits comes back unchanged.
unsigned long GetPowerOfTwo(unsigned long x);

// The integer part of v (rounded toward zero), limited to the floats an
// int32_t holds (+-2147483520, the largest below 2^31); 0 for NaN.
int32_t TruncateToInt32(float v);
// The integer part of v (rounded toward zero), limited to the int32_t range
// (INT32_MIN to INT32_MAX); 0 for NaN.
int32_t TruncateToInt32(double v);

}  // namespace math_lib

// These types are handed to GL and written to files as plain float runs.
static_assert(sizeof(cVector2d) == 2 * sizeof(float), "cVector2d must be two floats");
static_assert(sizeof(cVector3d) == 3 * sizeof(float), "cVector3d must be three floats");
static_assert(sizeof(cVector4d) == 4 * sizeof(float), "cVector4d must be four floats");
static_assert(sizeof(cMatrix4x4) == 16 * sizeof(float), "cMatrix4x4 must be sixteen floats");
static_assert(sizeof(cMatrix3x3) == 9 * sizeof(float), "cMatrix3x3 must be nine floats");
static_assert(sizeof(sColor) == 4 * sizeof(float), "sColor must be four floats");
static_assert(sizeof(sRect) == 4 * sizeof(int32_t), "sRect must be four 32-bit integers");
