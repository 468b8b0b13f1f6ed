#pragma once
// 2D physics for scene objects, on Box2D.
//
// A physics scene (cPhysScene) is a Box2D world without gravity stepped at a
// fixed step, 1/60 s unless its owner sets another; an actor (cPhysActor, cPhysActorImpl) binds one body to one
// scene object, builds the body's convex shape from the object's model and,
// after each update, writes the body's position and angle back into the
// object's local matrix.  Scene coordinates are pixels, physics coordinates
// metres (world_scale).  The scene object type "phys_actor" (cGamePhysActor)
// places a static body made from its own model.
//
//     cPhysScene scene;                                 // the board keeps one
//     Singletone<cPhysEngine2D>::instance()->SetCurrentScene(&scene);
//     cPhysActorImpl actor(chip);                       // chip: a scene object with a model
//     actor.CreateConvex(scene);
//     actor.GetBody()->ApplyForceToCenter(force, true);
//     scene.Update(dt);                                 // once per frame
//
// Shapes: the convex hull of the model's vertices (x, y), at most eight
// corners (Box2D's limit; larger hulls are reduced, logged); point sets with
// no area make a body without a shape, logged.  Everything runs on the game
// thread.
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include "math_lib.h"
#include "singleton.h"

class cGameObject;
class cModel;
class cModelControllerBase;
class cPhysScene;

// Pixels per metre and back; 30 at start-up, set once by the game.
namespace world_scale {
extern float g_MetersToPixels;
extern float g_PixelsToMeters;
void SetOneMeterSizeInPixels(float pixels);
}  // namespace world_scale

// The polygon the convex hull is built in: vertex coordinates in two lists.
class b2Polygon {
public:
    b2Polygon() = default;
    b2Polygon(const float* x, const float* y, int count);

    int GetVertexCount() const { return static_cast<int>(x.size()); }
    // The signed area (positive for counter-clockwise vertices, y up).
    float GetArea();
    // The vertices in the opposite order (counter-clockwise for a hull).
    std::vector<b2Vec2> GetVertexVecs() const;
    // Drops vertices whose neighbouring edges go on in nearly the same
    // direction (the cross product of their unit vectors below `tolerance`)
    // and the first of two vertices in one place, as long as three vertices
    // remain; every vertex is judged against its neighbours in the polygon
    // as it was.
    void MergeParallelEdges(float tolerance);
    // The non-negative remainder of a divided by b (the cyclic neighbour).
    static int remainder(int a, int b);

    std::vector<float> x;
    std::vector<float> y;
    float area = 0.f;
    bool areaIsSet = false;
};

// Gift wrapping from the lowest point (the first of equal ones): the hull's
// corners in clockwise order (y up), nearly parallel edges merged.  False,
// leaving `hull` empty, for fewer than three points, points that make no
// area, or a walk that does not come back to its start.
bool ConvexHull(b2Polygon& hull, const b2Vec2* points, int count);

// Box2D's angular slop (2 degrees), the tolerance of the hull's merging.
constexpr float kHullMergeTolerance = 0.034906588f;

// One body bound to something that moves by it.
class cPhysActor {
public:
    virtual ~cPhysActor();
    // The body moved: bring its owner along.  True when it did.
    virtual bool OnPhysicsTransformChanged() = 0;
    // Before each fixed step (forces for this step); true when it applied
    // anything, which switches the world's clearing of forces on.
    virtual bool UpdatePhysics(float step) = 0;

    // True wakes and enables the body; false puts it to sleep (velocities,
    // force and torque zeroed) and disables it.
    void SetActive(bool active);

    b2Body* GetBody() const { return m_body; }

protected:
    friend class cPhysScene;
    b2Body* m_body = nullptr;
};

// What an actor's owner does before each fixed step.
class iPhysUpdateHandler {
public:
    virtual ~iPhysUpdateHandler();
    virtual void OnUpdatePhysics(float step) = 0;
};

// The actor of a scene object.
class cPhysActorImpl : public cPhysActor {
public:
    explicit cPhysActorImpl(cGameObject* object);
    ~cPhysActorImpl() override;

    // The object's local matrix: rotated about z by the body's angle, at the
    // body's position in pixels, its z kept.
    bool OnPhysicsTransformChanged() override;
    // Calls the handler (true) when there is one (else false).
    bool UpdatePhysics(float step) override;

    // The body from the model of the object's render component, or from
    // `model` (an instance, or a model of a loaded gscene file).  False when
    // there is no model to build from.
    bool CreateConvex(cPhysScene& scene);
    bool CreateConvex(cPhysScene& scene, cModelControllerBase* model);
    bool CreateConvex(cPhysScene& scene, const cModel* model);

    void SetUpdateHandler(const std::shared_ptr<iPhysUpdateHandler>& handler) { m_handler = handler; }
    const std::shared_ptr<iPhysUpdateHandler>& GetUpdateHandler() const { return m_handler; }
    cGameObject* GetObject() const { return m_object; }

private:
    cGameObject* m_object;
    std::shared_ptr<iPhysUpdateHandler> m_handler;
};

// Called before every fixed step of a scene.
class iPhysPreStepListener {
public:
    virtual ~iPhysPreStepListener();
    virtual void OnPreStep(float step) = 0;
};

class cPhysScene : public b2World {
public:
    // The fixed step unless set otherwise: 1/60 s.
    static constexpr float kStep = 1.f / 60.f;

    cPhysScene();
    // The actors whose bodies are in the world forget them first.
    ~cPhysScene();

    // Adds dt to the time owed and runs every fixed step due (the actors'
    // updates, then a world step of 10 velocity and 8 position iterations),
    // keeps the rest for the next frame, and writes every enabled actor's
    // body back to its owner.  Answers the number of steps run.
    int Update(float dt);

    // A dynamic body for the actor whose shape is the convex hull of the
    // points (x, y in pixels, one every `stride` bytes): linear damping 0.5,
    // fixed rotation, friction 0.4, restitution 0.8, density 1, mass 1 and
    // rotational inertia 1.  Without a hull the body has no shape.  Answers
    // the body.
    b2Body* CreateConvexActor(cPhysActor* actor, const void* vertices, unsigned stride, unsigned count);

    float GetAccumulatedTime() const { return m_accumulated; }
    float GetStep() const { return m_step; }
    // The fixed step from now on (seconds); a step that is not a positive
    // number is refused (logged) and the old one stays.
    void SetStep(float step);

    // Called before every step (not owned; null: none).
    iPhysPreStepListener* m_preStep = nullptr;

private:
    float m_accumulated = 0.f;
    float m_step = kStep;
};

// The debug drawer: Box2D's debug drawing, drawing nothing.
class cBox2DDebugDraw : public b2Draw {
public:
    void DrawPolygon(const b2Vec2*, int32, const b2Color&) override { }
    void DrawSolidPolygon(const b2Vec2*, int32, const b2Color&) override { }
    void DrawCircle(const b2Vec2&, float, const b2Color&) override { }
    void DrawSolidCircle(const b2Vec2&, float, const b2Vec2&, const b2Color&) override { }
    void DrawSegment(const b2Vec2&, const b2Vec2&, const b2Color&) override { }
    void DrawTransform(const b2Transform&) override { }
    void DrawPoint(const b2Vec2&, float, const b2Color&) override { }
};

class cPhysEngine2D : public Singletone<cPhysEngine2D> {
public:
    ~cPhysEngine2D() override;

    // A new debug drawer (replacing an earlier one).
    void Init();
    // Registers "phys_actor" with the scene's object factory.
    static void RegisterClasses();
    // The scene's debug data through the debug drawer, depth test off.
    void DrawDebug(cPhysScene& scene);

    // The scene "phys_actor" objects loaded from now on build their bodies
    // in (not owned; the match-3 board sets its own).
    void SetCurrentScene(cPhysScene* scene) { m_scene = scene; }
    cPhysScene* GetCurrentScene() const { return m_scene; }
    cBox2DDebugDraw* GetDebugDraw() const { return m_debugDraw.get(); }

private:
    friend class Singletone<cPhysEngine2D>;
    cPhysEngine2D() = default;

    std::unique_ptr<cBox2DDebugDraw> m_debugDraw;
    cPhysScene* m_scene = nullptr;
};
