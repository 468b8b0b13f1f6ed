#pragma once
// Ray picking.
//
// cCollisionController tests a ray against one collision source: a named
// collision mesh of a gscene file ("resource.collision"; the resource name
// alone selects its collision "dummy"), the geometry of a model instance, or
// an object implementing cCollisionInterface.  It answers hit or miss
// (IsRayIntersect) or the nearest hit point (GetIntersection).  The ray is
// given in the source's own space and its direction is not normalised (a
// pick ray from cCamera::GetRay spans near to far plane); ray parameters are
// in units of the direction.
//
// cTriangle holds the ray-triangle tests, cTriangleIterator walks the
// triangles of a source.  Everything runs on the game thread.
#include <algorithm>
#include <cstdint>
#include <string>

#include "gscene.h"
#include "math_lib.h"
#include "resource_manager.h"

class cCollisionController;
class cModelControllerBase;

class cTriangle {
public:
    cTriangle() = default;
    cTriangle(const cVector3d* a, const cVector3d* b, const cVector3d* c) : A(a), B(b), C(c) {}

    // Planar (x-y) test of the ray's line against the edge a-b; `distance`
    // is the length from the origin to the crossing (X, Y, 0).
    bool IsIntersectLines(const cRay& ray, const cVector3d* a, const cVector3d* b, float& distance) const;
    // Two-sided ray-triangle test (Moller-Trumbore): t is the hit parameter
    // (negative behind the origin, still a hit), u and v the barycentric
    // coordinates.  A ray parallel to the plane falls back to the three edge
    // tests: t becomes the nearest edge distance (100000 when none hits) and
    // u, v are not written.
    bool IsPointInside(const cRay& ray, float* t, float* u, float* v) const;
    // Plane crossing in front of the origin, then a barycentric inside test
    // in the coordinate plane the triangle faces most.
    bool IsPointInside(const cRay& ray, float& t) const;

    const cVector3d* A = nullptr;
    const cVector3d* B = nullptr;
    const cVector3d* C = nullptr;
};

// The abstract picking interface of outside sources (text and animation
// render components).
class cCollisionInterface {
public:
    virtual const cBoundingBox& bbox() const = 0;
    virtual ~cCollisionInterface() = default;
    virtual bool IsRayIntersect(const cRay& ray) const = 0;
    virtual bool GetIntersection(const cRay& ray, cVector3d& point) const = 0;
};

// Walks the triangles of a controller's source.  While it walks a model
// instance it holds the instance's buffers locked; Init (with another
// controller or null) and the destructor unlock them.
class cTriangleIterator {
public:
    cTriangleIterator() = default;
    ~cTriangleIterator();
    cTriangleIterator(const cTriangleIterator&) = delete;
    cTriangleIterator& operator=(const cTriangleIterator&) = delete;

    void Init(const cCollisionController* controller);
    // The next triangle; false when none is left.  Its corners are copies
    // kept by the iterator until the next call.  Triangles naming a vertex
    // past the source's vertices are skipped (with a logged error).
    bool Next(cTriangle& out);
    int remaining() const { return m_count; }

private:
    void Release();

    const cCollisionController* m_controller = nullptr;
    cModelControllerBase* m_lockedModel = nullptr;  // buffers held locked
    const uint8_t* m_vertices = nullptr;
    unsigned m_stride = 0;
    unsigned m_vertexCount = 0;      // vertices reachable from m_vertices
    const uint16_t* m_indices = nullptr;
    unsigned m_next = 0;             // next vertex of a plain triangle list
    int m_count = 0;
    bool m_vbLocked = false;
    bool m_ibLocked = false;
    bool m_badIndexLogged = false;
    cVector3d m_corners[3];          // the corners of the last triangle
};

class cCollisionController {
public:
    cCollisionController();
    ~cCollisionController();
    cCollisionController(const cCollisionController&) = delete;
    cCollisionController& operator=(const cCollisionController&) = delete;

    // A named collision, "resource.collision"; an empty name clears the
    // controller.  False when the resource or the collision does not exist.
    bool SetCollision(const std::string& name);
    // The geometry of a model instance (not owned; must outlive its use).
    void SetModel(cModelControllerBase* model);
    // An outside source (not owned).
    void SetCollision(const cCollisionInterface* source);

    // The bounding box of the source in use (an empty box without one).
    const cBoundingBox& bbox() const;
    bool IsRayIntersect(const cRay& ray) const;
    // The nearest hit in front of the ray's origin; false, leaving `point`
    // as it was, on a miss.
    bool GetIntersection(const cRay& ray, cVector3d& point) const;

    const cCollision* collision() const;
    cModelControllerBase* model() const { return m_model; }
    const cCollisionInterface* collision_interface() const { return m_interface; }

private:
    friend class cTriangleIterator;

    // The scene of the named collision, null when none or when the resource
    // was reloaded since the collision was chosen (logged once).
    const cGScene* CollisionScene() const;
    bool HasSource() const;
    void ClearNamed();

    res_ptr<cGSceneResource> m_resource;
    const cCollision* m_collision = nullptr;
    cModelControllerBase* m_model = nullptr;
    const cCollisionInterface* m_interface = nullptr;
    uint64_t m_sceneSerial = 0;
    mutable bool m_staleLogged = false;
};
