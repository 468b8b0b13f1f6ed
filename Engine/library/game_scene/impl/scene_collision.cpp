/*
 * Answers ray queries for an object from a collision interface. The source is a name, a model or
 * an interface, and setting one clears the other two; the queries use the interface alone and
 * report no hit without it.
 */
#include "scene_collision.h"

cCollisionInterface::~cCollisionInterface() = default;

cCollisionController::cCollisionController() = default;
cCollisionController::~cCollisionController() = default;

void cCollisionController::SetCollision(const std::string& name)
{
    // Named collision meshes live in model files, which cannot be read yet:
    // the name is kept and the controller has no shape.
    m_model = nullptr;
    m_interface = nullptr;
    m_name = name;
}

void cCollisionController::SetModel(cModelController* model)
{
    m_name.clear();
    m_interface = nullptr;
    m_model = model;
}

void cCollisionController::SetCollision(const cCollisionInterface* collision)
{
    m_name.clear();
    m_model = nullptr;
    // The pointer is not owned: whoever sets it must clear it before the interface dies.
    m_interface = collision;
}

const cBoundingBox& cCollisionController::bbox() const
{
    static const cBoundingBox empty;
    return m_interface != nullptr ? m_interface->bbox() : empty;
}

bool cCollisionController::IsRayIntersect(const cRay& ray) const
{
    // The box is tested first, so a ray that misses it never reaches the interface's own test.
    if (m_interface == nullptr || !m_interface->bbox().IsIntersect(ray))
        return false;
    return m_interface->IsRayIntersect(ray);
}

bool cCollisionController::GetIntersection(const cRay& ray, cVector3d& point) const
{
    if (m_interface == nullptr || !m_interface->bbox().IsIntersect(ray))
        return false;
    return m_interface->GetIntersection(ray, point);
}
