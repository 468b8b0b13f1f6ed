// Ray picking against collision meshes, model instances and outside sources.
#include "collision.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "index_buffer.h"
#include "log.h"
#include "model_controller.h"
#include "vertex_buffer.h"

namespace {

// bbox() returns a reference, so its empty answer needs an object that outlives the call.
const cBoundingBox kEmptyBox;

// Where the positions sit in a vertex of the buffer; -1 when it has none.
int PositionOffset(const cVertexBuffer& vb)
{
    // An fvf() of all ones selects the lookup by declaration usage, other values the lookup by FVF
    // bit. The 12 bytes are the three floats that cTriangleIterator::Next() copies.
    const unsigned offset = vb.fvf() == 0xFFFFFFFFu ? vb.offset(VDECLUSAGE_POSITION) : vb.offset(FVF_XYZ);
    return offset + 12 <= vb.stride() ? static_cast<int>(offset) : -1;
}

bool Between(float x, float a, float b)
{
    // The ends may come in either order and count as inside.
    return a <= b ? (x >= a && x <= b) : (x >= b && x <= a);
}

}  // namespace

// ---------------------------------------------------------------------------
// cTriangle

bool cTriangle::IsIntersectLines(const cRay& ray, const cVector3d* a, const cVector3d* b, float& distance) const
{
    const cVector3d& o = ray.origin;
    const cVector3d& d = ray.direction;
    // Solves the two line equations in x and y; z takes no part in the crossing. For a ray from
    // (0, 0) along (1, 0) and an edge from (2, -1) to (2, 1), den is 2, c1 is -4 and c2 is 0,
    // which gives X = 2, Y = 0 and a distance of 2.
    const float den = (a->x - b->x) * d.y + (b->y - a->y) * d.x;
    // The ray and the edge are parallel in x and y, and the division would blow up.
    if (den > -1e-5f && den < 1e-5f)
        return false;
    const float c1 = b->x * a->y - a->x * b->y;
    const float c2 = o.y * d.x - o.x * d.y;
    const float X = (-d.x * c1 - (a->x - b->x) * c2) / den;
    const float Y = ((b->y - a->y) * c2 - d.y * c1) / den;
    if (!Between(X, a->x, b->x) || !Between(Y, a->y, b->y))
        return false;
    distance = (cVector3d(X, Y, 0.f) - o).Length();
    return true;
}

bool cTriangle::IsPointInside(const cRay& ray, float* t, float* u, float* v) const
{
    // Solves origin + t * direction = A + u * e1 + v * e2 with cross products. For A (0, 0, 0), B
    // (1, 0, 0), C (0, 1, 0) and a ray from (0.25, 0.25, 1) along (0, 0, -1), det is 1, u and v
    // are 0.25 and t is 1. Both faces count, since the division uses the signed det.
    const cVector3d e1 = *B - *A;
    const cVector3d e2 = *C - *A;
    const cVector3d p = ray.direction.Cross(e2);
    const float det = e1.Dot(p);
    if (det > -1e-5f && det < 1e-5f) {
        // The ray runs in the triangle's plane: the nearest edge it crosses.
        float best = 100000.f;
        bool hit = false;
        const cVector3d* edges[3][2] = {{A, B}, {B, C}, {A, C}};
        for (auto& edge : edges) {
            float distance = 0.f;
            if (IsIntersectLines(ray, edge[0], edge[1], distance)) {
                hit = true;
                if (distance < best)
                    best = distance;
            }
        }
        // Written on a miss too, where it holds the starting value 100000. u and v are left alone
        // in this branch, and GetIntersection() relies on that to recognise it.
        if (t)
            *t = best;
        return hit;
    }
    const cVector3d s = ray.origin - *A;
    const float uu = s.Dot(p) / det;
    // u is written before the range test, so it may change even when the result is false.
    if (u)
        *u = uu;
    if (uu < 0.f || uu > 1.f)
        return false;
    const cVector3d q = s.Cross(e1);
    const float vv = ray.direction.Dot(q) / det;
    if (v)
        *v = vv;
    if (vv < 0.f || uu + vv > 1.f)
        return false;
    // t is in units of the direction's length and may be negative for a triangle behind the
    // origin; the caller has to sort that out.
    if (t)
        *t = e2.Dot(q) / det;
    return true;
}

bool cTriangle::IsPointInside(const cRay& ray, float& t) const
{
    // Crosses the ray with the plane n . X + dp = 0 first, then tests the point in two dimensions.
    // Unlike the other overload it accepts only crossings in front of the origin.
    cVector3d n = (*B - *A).Cross(*C - *A);
    float dp = -A->Dot(n);
    const float len = n.Length();
    // A very small triangle keeps its raw normal instead of being divided by almost nothing. With
    // a direction of unit length the next test then refuses it.
    if (len >= 1e-4f) {
        n /= len;
        dp /= len;
    }
    // A ray along the plane is a miss here; the edges are not tried.
    const float den = n.Dot(ray.direction);
    if (std::fabs(den) < 1e-4f)
        return false;
    t = -(n.Dot(ray.origin) + dp) / den;
    if (t <= 0.f)
        return false;
    const cVector3d P = ray.origin + ray.direction * t;

    // Drops the axis on which the normal is largest, which keeps the projected triangle as big as
    // possible. A normal of (0, 0, 1) keeps x and y.
    const double ax = std::fabs(double(n.x)), ay = std::fabs(double(n.y)), az = std::fabs(double(n.z));
    const double largest = std::max(ax, std::max(ay, az));
    int a, b;  // the two axes kept
    if (std::fabs(ax - largest) < 1e-4) {
        a = 1;
        b = 2;
    } else if (std::fabs(ay - largest) < 1e-4) {
        a = 0;
        b = 2;
    } else {
        a = 0;
        b = 1;
    }
    const cVector3d e1 = *B - *A;
    const cVector3d e2 = *C - *A;
    const cVector3d q = P - *A;
    // Finds alpha and beta with q = alpha * e1 + beta * e2 on the kept axes. With e1 (4, 0), e2
    // (0, 2) and q (1, 1), den2 is 8, beta is 4 / 8 = 0.5 and alpha is 1 / 4 = 0.25; their sum of
    // 0.75 is inside.
    float alpha, beta;
    // The general solution ends with a division by e1[a]. When that is nearly 0, beta comes from
    // axis a alone and alpha from axis b.
    if (std::fabs(e1[a]) < 1e-4f) {
        if (e2[a] == 0.f || e1[b] == 0.f)
            return false;  // degenerate in this projection
        beta = q[a] / e2[a];
        alpha = (q[b] - e2[b] * beta) / e1[b];
    } else {
        const float den2 = e1[a] * e2[b] - e2[a] * e1[b];
        if (den2 == 0.f)
            return false;
        beta = (e1[a] * q[b] - q[a] * e1[b]) / den2;
        alpha = (q[a] - e2[a] * beta) / e1[a];
    }
    return beta >= 0.f && beta <= 1.f && alpha >= 0.f && alpha + beta <= 1.f;
}

// ---------------------------------------------------------------------------
// cTriangleIterator

cTriangleIterator::~cTriangleIterator()
{
    Release();
}

void cTriangleIterator::Release()
{
    // Gives back just the locks that were obtained, and clears the state so that a second call
    // does nothing.
    if (m_lockedModel != nullptr) {
        if (m_ibLocked)
            m_lockedModel->unlockIB();
        if (m_vbLocked)
            m_lockedModel->unlockVB();
    }
    m_lockedModel = nullptr;
    m_vbLocked = m_ibLocked = false;
}

void cTriangleIterator::Init(const cCollisionController* controller)
{
    // An iterator may be set up again while it still holds the buffers of an earlier model. All
    // fields are then reset, so each early return below leaves a count of 0 and Next() ends at
    // once.
    Release();
    m_controller = nullptr;
    m_vertices = nullptr;
    m_stride = 0;
    m_vertexCount = 0;
    m_indices = nullptr;
    m_count = 0;
    m_next = 0;
    m_badIndexLogged = false;
    if (controller == nullptr)
        return;
    m_controller = controller;

    if (controller->m_interface != nullptr)
        return;  // tested by the interface itself

    if (cModelControllerBase* instance = controller->m_model) {
        const cModel* model = instance->model();
        cVertexBuffer* vb = instance->vertex_buffer();
        cIndexBuffer* ib = instance->index_buffer();
        if (model == nullptr || vb == nullptr || ib == nullptr)
            return;
        // Set before locking, so that Release() finds the instance even if only one of the two
        // locks succeeds.
        m_lockedModel = instance;
        const uint8_t* vertices = static_cast<const uint8_t*>(instance->lockVB(LOCK_READONLY));
        m_vbLocked = vertices != nullptr;
        const uint16_t* indices = instance->lockIB(LOCK_READONLY);
        m_ibLocked = indices != nullptr;
        const int position = PositionOffset(*vb);
        // The count is still 0 here; a lock already taken is held until Release().
        if (!m_vbLocked || !m_ibLocked || position < 0)
            return;
        // Vertices from the locked one on, and indices from the model's first.
        const unsigned first = instance->private_vb() ? 0u : model->vertices.first;
        // Tested before subtracting because the values are unsigned. If the buffer holds 100
        // vertices and the model's 20 start at 90, only 10 can be reached, and Next() skips
        // triangles that name others.
        const unsigned reachable = vb->size() > first ? vb->size() - first : 0u;
        m_vertexCount = std::min(reachable, model->vertex_count());
        const unsigned indexReach = ib->size() > model->indices.first ? ib->size() - model->indices.first : 0u;
        m_vertices = vertices + position;
        m_stride = vb->stride();
        m_indices = indices;
        // Leftover indices that make no whole triangle are dropped: 10 indices give 3 triangles.
        m_count = static_cast<int>(std::min(indexReach, model->index_count()) / 3);
        return;
    }

    // A non-null scene also proves that m_collision is set and belongs to the loaded scene, so it
    // can be read below.
    const cGScene* scene = controller->CollisionScene();
    if (scene == nullptr)
        return;
    const cCollision* c = controller->m_collision;
    if (c->is_polygon()) {
        m_controller = nullptr;  // nothing to walk: the polygon is tested whole
        return;
    }
    const sGSceneDescription& d = scene->description();
    // Both ranges are checked before pointers are formed from them. The pointers lead straight
    // into the scene's tables, so the iterator must not outlive the loaded scene.
    if (c->points.end > d.keys3.size() || c->indices.end > d.collision_indices.size())
        return;
    m_vertices = reinterpret_cast<const uint8_t*>(d.keys3.data() + c->points.first);
    m_stride = sizeof(cVector3d);
    m_vertexCount = c->points.size();
    // Without indices the points themselves are read three at a time: 9 points make 3 triangles.
    if (c->indices.size() / 3 == 0) {
        m_indices = nullptr;
        m_count = static_cast<int>(c->points.size() / 3);
    } else {
        m_indices = d.collision_indices.data() + c->indices.first;
        m_count = static_cast<int>(c->indices.size() / 3);
    }
}

bool cTriangleIterator::Next(cTriangle& out)
{
    while (m_count > 0) {
        // Counted down before the index check, so that skipped triangles also bring the loop to
        // its end.
        --m_count;
        unsigned i[3];
        if (m_indices != nullptr) {
            i[0] = m_indices[0];
            i[1] = m_indices[1];
            i[2] = m_indices[2];
            m_indices += 3;
        } else {
            i[0] = m_next;
            i[1] = m_next + 1;
            i[2] = m_next + 2;
            m_next += 3;
        }
        // Checked before the vertices are read, since the indices are data from the mesh.
        if (i[0] >= m_vertexCount || i[1] >= m_vertexCount || i[2] >= m_vertexCount) {
            if (!m_badIndexLogged) {
                m_badIndexLogged = true;
                LOG_ERROR("picking: a triangle names a vertex past the %u vertices of its mesh", m_vertexCount);
            }
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            float p[3];
            // Copied bytewise, as a position inside a vertex need not be aligned for floats.
            std::memcpy(p, m_vertices + size_t(i[k]) * m_stride, sizeof(p));
            m_corners[k] = cVector3d(p);
        }
        // The triangle points at m_corners: the next call overwrites its corners, and they vanish
        // with the iterator.
        out = cTriangle(&m_corners[0], &m_corners[1], &m_corners[2]);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// cCollisionController

cCollisionController::cCollisionController() = default;
cCollisionController::~cCollisionController() = default;

void cCollisionController::ClearNamed()
{
    // Forgets the named collision and lets a later reload be logged again. The resource itself is
    // left to the caller.
    m_collision = nullptr;
    m_sceneSerial = 0;
    m_staleLogged = false;
}

bool cCollisionController::SetCollision(const std::string& name)
{
    // A controller has one source at a time, so each setter clears the other two.
    m_model = nullptr;
    m_interface = nullptr;
    ClearNamed();
    if (name.empty()) {
        m_resource = std::string();
        return false;
    }
    // Split at the first dot: "house.door" is collision "door" of resource "house", "a.b.c" is
    // "b.c" of "a", and a plain "house" means its collision "dummy".
    const size_t dot = name.find('.');
    const std::string resourceName = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string collisionName = dot == std::string::npos ? std::string("dummy") : name.substr(dot + 1);
    m_resource = resourceName;
    const cGScene* scene = m_resource ? m_resource->scene() : nullptr;
    if (scene == nullptr)
        return false;
    m_collision = scene->FindCollision(collisionName);
    // m_collision is a plain pointer into this scene. The serial lets CollisionScene() notice a
    // reload before the pointer is used.
    m_sceneSerial = scene->serial();
    return m_collision != nullptr;
}

void cCollisionController::SetModel(cModelControllerBase* model)
{
    m_resource = std::string();
    ClearNamed();
    m_interface = nullptr;
    // Only the pointer is kept, so the model must outlive its use here or be replaced by another
    // setter.
    m_model = model;
}

void cCollisionController::SetCollision(const cCollisionInterface* source)
{
    m_resource = std::string();
    ClearNamed();
    m_model = nullptr;
    m_interface = source;
}

const cGScene* cCollisionController::CollisionScene() const
{
    // Ask this before reading m_collision: it returns null once the resource holds another scene,
    // as the pointer then belongs to data that is gone. The error is logged once per
    // SetCollision().
    if (m_collision == nullptr)
        return nullptr;
    const cGScene* scene = m_resource ? m_resource->scene() : nullptr;
    if (scene == nullptr || scene->serial() != m_sceneSerial) {
        if (!m_staleLogged) {
            m_staleLogged = true;
            LOG_ERROR("collision \"%s\": its gscene resource was reloaded; set the collision again",
                      m_resource ? m_resource->GetName().c_str() : "");
        }
        return nullptr;
    }
    return scene;
}

const cCollision* cCollisionController::collision() const
{
    return CollisionScene() ? m_collision : nullptr;
}

bool cCollisionController::HasSource() const
{
    // The order of interface, named collision, model is the same in bbox() and in both ray tests.
    // A named collision whose scene was reloaded counts as no source.
    if (m_interface != nullptr)
        return true;
    if (m_collision != nullptr)
        return CollisionScene() != nullptr;
    return m_model != nullptr && m_model->model() != nullptr;
}

const cBoundingBox& cCollisionController::bbox() const
{
    if (m_interface != nullptr)
        return m_interface->bbox();
    if (m_collision != nullptr)
        return CollisionScene() ? m_collision->bbox : kEmptyBox;
    if (m_model != nullptr) {
        const cModel* model = m_model->model();
        return model ? model->bbox : kEmptyBox;
    }
    return kEmptyBox;
}

namespace {

// The points of a polygon collision, or null.
const cVector3d* PolygonPoints(const cGScene& scene, const cCollision& c)
{
    const sGSceneDescription& d = scene.description();
    if (c.points.empty() || c.points.end > d.keys3.size())
        return nullptr;
    return d.keys3.data() + c.points.first;
}

}  // namespace

bool cCollisionController::IsRayIntersect(const cRay& ray) const
{
    // The box is tested first because it can spare locking the buffers and walking all triangles.
    // HasSource() comes before it, so that the box belongs to a real source.
    if (!HasSource() || !bbox().IsIntersect(ray))
        return false;
    if (m_interface != nullptr)
        return m_interface->IsRayIntersect(ray);
    if (m_collision != nullptr && m_collision->is_polygon()) {
        const cGScene* scene = CollisionScene();
        const cVector3d* points = scene ? PolygonPoints(*scene, *m_collision) : nullptr;
        float t = 0.f;
        return points && math_lib::RayIntersectPolygon(points, static_cast<int>(m_collision->points.size()), ray, t);
    }
    // For a model the iterator holds the buffer locks; its destructor releases them, also on the
    // early return below.
    cTriangleIterator it;
    it.Init(this);
    cTriangle triangle;
    while (it.Next(triangle)) {
        // Passing a float, not a pointer, picks the plane test, which already refuses crossings at
        // or behind the origin. Any hit will do, so the walk stops at the first.
        float t = 0.f;
        if (triangle.IsPointInside(ray, t))
            return true;
    }
    return false;
}

bool cCollisionController::GetIntersection(const cRay& ray, cVector3d& point) const
{
    if (!HasSource() || !bbox().IsIntersect(ray))
        return false;
    if (m_interface != nullptr)
        return m_interface->GetIntersection(ray, point);
    if (m_collision != nullptr && m_collision->is_polygon()) {
        const cGScene* scene = CollisionScene();
        const cVector3d* points = scene ? PolygonPoints(*scene, *m_collision) : nullptr;
        float s = 0.f;
        if (!points || !math_lib::RayIntersectPolygon(points, static_cast<int>(m_collision->points.size()), ray, s))
            return false;
        point = ray.GetPoint(s);
        return true;
    }
    // The nearest crossing in front of the origin, as a ray parameter.
    const float length = ray.direction.Length();
    float best = FLT_MAX;
    bool hit = false;
    cTriangleIterator it;
    it.Init(this);
    cTriangle triangle;
    while (it.Next(triangle)) {
        float t = 0.f;
        // A hit on the triangle's face writes a u from 0 to 1, so a u still at -1 marks the
        // in-plane branch.
        float u = -1.f, v = -1.f;
        if (!triangle.IsPointInside(ray, &t, &u, &v))
            continue;
        // Without u written the ray ran in the triangle's plane and t is a
        // distance (the edge test's), not a parameter.
        const float parameter = (u == -1.f && length > 1e-5f) ? t / length : t;
        // This overload also reports triangles behind the origin, so negative values are dropped
        // here; 0, an origin on the surface, counts. For in-plane hits the division above makes
        // values comparable: a distance of 6 with a direction of length 2 is parameter 3.
        if (parameter >= 0.f && parameter < best) {
            best = parameter;
            hit = true;
        }
    }
    // On a miss the caller's point keeps its old value.
    if (hit)
        point = ray.GetPoint(best);
    return hit;
}
