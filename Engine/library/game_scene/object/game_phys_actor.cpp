/*
 * Gives a geometry object a static convex body in the current physics scene, placed once in
 * PostLoad.
 */
#include "game_phys_actor.h"

const char cGamePhysActor::sm_typeKey[] = "phys_actor";

cGamePhysActor::cGamePhysActor(const std::string& name, cGameObject* parent)
    : cGamePhysActorBase<cGameGeometry>(name, parent)
{
}

cGamePhysActor::~cGamePhysActor() { m_actor.SetUpdateHandler(nullptr); }

const char* cGamePhysActor::GetType() const { return sm_typeKey; }

void cGamePhysActor::PostLoad()
{
    cPhysScene* scene = Singletone<cPhysEngine2D>::instance()->GetCurrentScene();
    // Without a scene, or when the shape cannot be created, the object simply stays without a
    // placed body.
    if (scene == nullptr || !m_actor.CreateConvex(*scene))
        return;
    b2Body* body = m_actor.GetBody();
    if (body == nullptr)
        return;
    const cVector3d at = geometry().GetWorldMatrix().GetTranslation();
    // Box2D works in metres, hence the scale. The angle is fixed at 0, so the object's own
    // rotation is not carried over.
    body->SetTransform(b2Vec2(at.x * world_scale::g_PixelsToMeters, at.y * world_scale::g_PixelsToMeters), 0.f);
    body->SetType(b2_staticBody);
}
