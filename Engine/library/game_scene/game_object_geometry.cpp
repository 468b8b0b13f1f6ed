/*
 * Keeps an object's local and world placement, colour and bounding box in step while recomputing
 * only what changed. Setters raise dirty flags; update and update_color rebuild the world values
 * from the parent's, so the parent must have been updated first. The inverse matrix and the world
 * box are derived on demand in const getters, which relies on placement changes marking both as
 * stale.
 */
#include "game_object_geometry.h"

cGameObjectGeometry::cGameObjectGeometry() = default;
cGameObjectGeometry::~cGameObjectGeometry() = default;

void cGameObjectGeometry::update(bool& force)
{
    if (!force && !m_matrixChanged)
        return;
    m_matrixChanged = false;
    m_world = m_parent != nullptr ? m_local * m_parent->m_world : m_local;
    // Reported back to the caller: objects below this one need rebuilding too, even when their own
    // flags are clear.
    force = true;
    m_inverseValid = false;
    m_worldBoxStale = true;
}

void cGameObjectGeometry::update_color(bool& force)
{
    if (!force && !m_colorChanged)
        return;
    m_worldColor = m_parent != nullptr ? sColor::Min(m_parent->m_worldColor, m_localColor) : m_localColor;
    m_colorChanged = false;
    force = true;
}

cMatrix4x4 cGameObjectGeometry::GetCurrentWorld() const
{
    // Multiplies local matrices up the chain instead of reading m_world, so moves not yet applied
    // by update count. For A under B under C the result is A * B * C.
    cMatrix4x4 world = m_local;
    for (const cGameObjectGeometry* g = m_parent; g != nullptr; g = g->m_parent)
        world = world * g->m_local;
    return world;
}

const cMatrix4x4& cGameObjectGeometry::inverse() const
{
    if (!m_inverseValid || !m_inverse) {
        if (!m_inverse)
            m_inverse.reset(new cMatrix4x4());
        *m_inverse = m_matrixChanged ? (m_parent != nullptr ? m_local * m_parent->GetCurrentWorld() : m_local)
                                     : m_world;
        m_inverse->Inverse();
        m_inverseValid = true;
    }
    return *m_inverse;
}

void cGameObjectGeometry::SetMatrix(const cMatrix4x4& world)
{
    m_inverseValid = false;
    m_worldBoxStale = true;
    m_matrixChanged = true;
    m_world = world;
    if (m_parent != nullptr) {
        // The parent's placement as the next geometry pass will make it, so
        // that a parent moved since the last pass is taken as it now stands.
        cMatrix4x4 parentInverse = m_parent->GetCurrentWorld();
        parentInverse.Inverse();
        // Inverts the rule used by update: since world = local * parent, local = world *
        // inverse(parent).
        m_local = world * parentInverse;
    } else {
        m_local = world;
    }
}

void cGameObjectGeometry::UpdateBBox() const
{
    m_worldBox = m_localBox;
    if (!m_localBox.IsEmpty())
        m_worldBox.Translate(m_world);
    m_worldBoxStale = false;
}

void cGameObjectGeometry::SetLocalMatrix(const cMatrix4x4& local)
{
    m_local = local;
    MarkMatrixChanged();
}

void cGameObjectGeometry::MarkMatrixChanged()
{
    m_matrixChanged = true;
    m_inverseValid = false;
    m_worldBoxStale = true;
}

void cGameObjectGeometry::SetLocalColor(const sColor& color)
{
    m_localColor = color;
    m_colorChanged = true;
}

void cGameObjectGeometry::SetLocalBBox(const cBoundingBox& box)
{
    m_localBox = box;
    m_worldBoxStale = true;
}

const cBoundingBox& cGameObjectGeometry::GetWorldBBox() const
{
    if (m_worldBoxStale)
        UpdateBBox();
    return m_worldBox;
}
