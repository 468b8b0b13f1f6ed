#pragma once
// cGamePhysActor ("phys_actor"): a geometry object that, once loaded, puts a
// static body made from its own model into the engine's current physics
// scene, at the object's world position; without a current scene it has no
// body.  cGamePhysActorBase gives any scene object class an actor bound to
// the object.
//
//     Singletone<cPhysEngine2D>::instance()->SetCurrentScene(&board_scene);
//     <phys_actor name="wall" model="board.wall_left"/>    // then loaded
#include <string>

#include "game_geometry.h"
#include "phys_engine2d.h"

template <class T>
class cGamePhysActorBase : public T {
public:
    cGamePhysActorBase(const std::string& name, cGameObject* parent) : T(name, parent), m_actor(this) { }

    cPhysActorImpl& actor() { return m_actor; }
    const cPhysActorImpl& actor() const { return m_actor; }

protected:
    ~cGamePhysActorBase() override = default;

    cPhysActorImpl m_actor;
};

class cGamePhysActor : public cGamePhysActorBase<cGameGeometry> {
public:
    static const char sm_typeKey[];  // "phys_actor"
    cGamePhysActor(const std::string& name, cGameObject* parent);

    // The body from the object's model in the current scene, static, at the
    // object's world (x, y) in metres, angle 0.
    void PostLoad() override;
    const char* GetType() const override;

protected:
    // The handler goes, then the body leaves its world.
    ~cGamePhysActor() override;
};
