#pragma once
// cGameObjectGeometry: the placement of one scene object: local and world
// matrices (row vectors, translation in the last row, world = local x the
// parent's world), the inverse world matrix (made on demand), local and
// world colour (world = component-wise minimum of the local colour and the
// parent's world colour), local and world bounding boxes (world made on
// demand) and the collision shape used for picking.
//
// Changes are recorded in flags and taken up by the next geometry pass of
// the object's branch (cGameObject::update_geometry), so only changed
// branches are recomputed.  The setters below set those flags.
#include <memory>

#include "math_lib.h"
#include "collision.h"

class cGameObjectGeometry {
public:
    cGameObjectGeometry();
    virtual ~cGameObjectGeometry();
    cGameObjectGeometry(const cGameObjectGeometry&) = delete;
    cGameObjectGeometry& operator=(const cGameObjectGeometry&) = delete;

    // Remakes the world matrix when `force` is set or the local matrix
    // changed, and then sets `force` (so the children are remade too).
    void update(bool& force);
    // The same for the world colour.
    void update_color(bool& force);

    // The inverse of the current world transform (while the local matrix is
    // marked changed, local x parent's current world, made freshly).
    const cMatrix4x4& inverse() const;
    // Places the object so that its world matrix becomes `world`: the world
    // matrix is set at once and the local matrix follows from the parent's
    // current placement.
    void SetMatrix(const cMatrix4x4& world);
    // The world transform as it will be after the next geometry pass: local
    // x the parent's current world, up the whole chain.
    cMatrix4x4 GetCurrentWorld() const;
    // Remakes the world box from the local box and the world matrix.
    void UpdateBBox() const;

    const cMatrix4x4& GetLocalMatrix() const { return m_local; }
    void SetLocalMatrix(const cMatrix4x4& local);
    const cMatrix4x4& GetWorldMatrix() const { return m_world; }
    const sColor& GetLocalColor() const { return m_localColor; }
    void SetLocalColor(const sColor& color);
    const sColor& GetWorldColor() const { return m_worldColor; }
    const cBoundingBox& GetLocalBBox() const { return m_localBox; }
    void SetLocalBBox(const cBoundingBox& box);
    // The world box, remade first when out of date.
    const cBoundingBox& GetWorldBBox() const;

    // For writers of the local values in place.
    void MarkMatrixChanged();
    void MarkColorChanged() { m_colorChanged = true; }
    void MarkBBoxChanged() { m_worldBoxStale = true; }
    bool IsMatrixChanged() const { return m_matrixChanged; }
    bool IsColorChanged() const { return m_colorChanged; }
    bool IsBBoxStale() const { return m_worldBoxStale; }

    cCollisionController& collision() { return m_collision; }
    const cCollisionController& collision() const { return m_collision; }

    cGameObjectGeometry* GetParentGeometry() const { return m_parent; }
    // Links to the parent's geometry (null: none); set by the parent change.
    void SetParentGeometry(cGameObjectGeometry* parent) { m_parent = parent; }

private:
    // The parent link and the change flags share a cache line: a parent
    // change touches only these.
    cGameObjectGeometry* m_parent = nullptr;
    mutable bool m_inverseValid = false;
    mutable bool m_worldBoxStale = true;
    bool m_matrixChanged = true;
    bool m_colorChanged = true;
    cCollisionController m_collision;
    cBoundingBox m_localBox;
    mutable cBoundingBox m_worldBox;
    cMatrix4x4 m_local;
    cMatrix4x4 m_world;
    // Made on the first inverse() (few objects are ever hit-tested).
    mutable std::unique_ptr<cMatrix4x4> m_inverse;
    sColor m_localColor{1.f, 1.f, 1.f, 1.f};
    sColor m_worldColor{1.f, 1.f, 1.f, 1.f};
};
