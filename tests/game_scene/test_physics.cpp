// 2D physics: the fixed step counted in single precision (and a scene's
// own step), actors' updates
// and the write-back of bodies in pixels, deactivated actors, the convex
// hull (merged edges, at most eight corners, point sets without area), the
// bodies' settings, bodies from a gscene file's model, "phys_actor" objects
// from scene files and the order in which scenes and actors may go.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game_phys_actor.h"
#include "game_scene.h"
#include "graphics.h"
#include "gscene.h"
#include "phys_engine2d.h"
#include "stderr_capture.h"
#include "support_render.h"
#include "support_scene.h"

namespace {

// Tests the 2D physics wrapper around Box2D, from the arithmetic of the fixed step up to bodies
// loaded with a scene. The common path is that pixel points laid out like vertex data go into
// CreateConvexActor, the hull becomes a fixture in metres, Update runs whole steps, and body
// transforms come back to the game objects in pixels. The pixel scale and the engine's current
// scene are global state, so the fixtures reset them after a test. The hull code is also tested
// directly, without a scene.
class CountingListener : public iPhysPreStepListener {
public:
    void OnPreStep(float step) override
    {
        ++calls;
        last = step;
    }
    int calls = 0;
    float last = 0.f;
};

// Pushes its actor's body once for each step the scene runs, so the call count equals the number
// of steps. The step length is ignored because the force is constant.
class PushHandler : public iPhysUpdateHandler {
public:
    explicit PushHandler(cPhysActor* a) : actor(a) { }
    void OnUpdatePhysics(float) override
    {
        ++calls;
        // On a body of mass 1, a force of 60 adds 60 m/s², or about 1 m/s in a step of 1/60 s. The
        // true wakes a sleeping body; Box2D would otherwise drop the force.
        actor->GetBody()->ApplyForceToCenter(b2Vec2(60.f, 0.f), true);
    }
    // A plain pointer that is not owned: the actor has to live, and have a body, whenever a step
    // may call the handler.
    cPhysActor* actor;
    int calls = 0;
};

// Points in pixels as the vertex data of a model (x, y, z; stride 12).
std::vector<float> Points(const std::vector<b2Vec2>& xy)
{
    // Three floats make the stride of 12 bytes. The z of 7 must not influence a hull; a reader
    // using the wrong stride would take it for an x or y.
    std::vector<float> v;
    for (const b2Vec2& p : xy)
        v.insert(v.end(), {p.x, p.y, 7.f});
    return v;
}

// Looks at the first fixture alone and casts its shape unchecked, so it suits bodies whose fixture
// is a polygon. A body without a fixture counts as 0 corners.
int CornerCount(b2Body* body)
{
    const b2Fixture* f = body->GetFixtureList();
    return f != nullptr ? static_cast<const b2PolygonShape*>(f->GetShape())->m_count : 0;
}

class PhysicsTest : public ::testing::Test {
protected:
    // The scale is global and one test sets it to 10. Without this reset, later tests that count
    // on 30 pixels a metre would fail, depending on their order.
    void TearDown() override { world_scale::SetOneMeterSizeInPixels(30.f); }
    TestSceneHost m_host;
};

TEST_F(PhysicsTest, FixedStepsAreCountedInSinglePrecision)
{
    // The value is 1/60 rounded to a float, slightly above the exact fraction. That is why 0.05 s
    // yields two steps: after two subtractions 0.0166666 is left, just short of a third.
    EXPECT_FLOAT_EQ(cPhysScene::kStep, 0.016666668f);
    const struct {
        float dt;
        int steps;
        float left;
    } cases[] = {{0.04f, 2, 0.0066667f}, {0.05f, 2, 0.0166666f}, {0.1f, 6, 0.f}, {0.01f, 0, 0.01f}};
    for (const auto& c : cases) {
        // A new scene for each row, so the time left over from one row cannot add a step to the
        // next.
        cPhysScene scene;
        CountingListener listener;
        scene.m_preStep = &listener;
        EXPECT_EQ(scene.Update(c.dt), c.steps) << c.dt;
        EXPECT_EQ(listener.calls, c.steps) << c.dt;
        EXPECT_NEAR(scene.GetAccumulatedTime(), c.left, 1e-6) << c.dt;
        if (c.steps > 0) {
            EXPECT_FLOAT_EQ(listener.last, cPhysScene::kStep);
        }
    }
    // The rest is kept: the third step of a 0.05 s frame is run with the
    // next frame's.
    cPhysScene scene;
    // The first call leaves about 0.0166666 s. The second raises that to 0.0666666 s, which holds
    // three steps, so the two frames together run five.
    EXPECT_EQ(scene.Update(0.05f), 2);
    EXPECT_EQ(scene.Update(0.05f), 3);
}

TEST_F(PhysicsTest, AScenesOwnStepIsUsedAndANonsenseStepRefused)
{
    cPhysScene scene;
    CountingListener listener;
    scene.m_preStep = &listener;
    scene.SetStep(1.f / 30.f);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(scene.Update(1.f / 30.f), 1) << frame;
    EXPECT_FLOAT_EQ(listener.last, 1.f / 30.f);
    // With a step of 1/30 s, 0.02 s is too short. The second 0.02 s brings the sum to 0.04 s,
    // enough for one step with about 0.0067 s left.
    EXPECT_EQ(scene.Update(0.02f), 0);
    EXPECT_EQ(scene.Update(0.02f), 1);
    // Zero, negative, not-a-number and infinite steps are refused with a warning, and the step set
    // before stays in force. The capture is made inside the loop so that each value has to produce
    // its own warning.
    for (float bad : {0.f, -0.01f, NAN, INFINITY}) {
        StderrCapture log;
        scene.SetStep(bad);
        EXPECT_NE(log.Text().find("Warning: "), std::string::npos) << bad;
        EXPECT_FLOAT_EQ(scene.GetStep(), 1.f / 30.f) << bad;
    }
}

TEST_F(PhysicsTest, BodiesWriteBackInPixelsAndMoveOnlyByWhatActsOnThem)
{
    cGameObject* root = new cGameObject("root", nullptr);
    cGameObject* a = new cGameObject("a", root);
    cGameObject* b = new cGameObject("b", root);
    a->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, 5.f)));
    cPhysScene scene;
    cPhysActorImpl pushed(a), still(b);
    // A square of 30 pixels, one metre a side at the default scale, centred on the body's origin.
    const std::vector<float> square = Points({{-15, -15}, {15, -15}, {15, 15}, {-15, 15}});
    ASSERT_NE(scene.CreateConvexActor(&pushed, square.data(), 12, 4), nullptr);
    ASSERT_NE(scene.CreateConvexActor(&still, square.data(), 12, 4), nullptr);
    pushed.GetBody()->SetTransform(b2Vec2(2.f, 1.f), 0.f);
    still.GetBody()->SetTransform(b2Vec2(-3.f, 0.f), 0.f);

    // Nothing acts: no gravity, no motion; the write-back places the objects
    // (2, 1) m at 30 pixels a metre, the z kept.
    EXPECT_EQ(scene.Update(0.01f), 0);
    EXPECT_TRUE(a->geometry().GetLocalMatrix().GetTranslation() == cVector3d(60.f, 30.f, 5.f));
    EXPECT_FLOAT_EQ(b->geometry().GetLocalMatrix().GetTranslation().x, -90.f);
    scene.Update(0.5f);
    EXPECT_FLOAT_EQ(b->geometry().GetLocalMatrix().GetTranslation().y, 0.f) << "bodies do not fall";

    // An update handler pushes every step and turns the clearing of forces
    // on; a fixed rotation keeps the angle.
    auto handler = std::make_shared<PushHandler>(&pushed);
    pushed.SetUpdateHandler(handler);
    // Clearing is still off here although the handler is already set; it is on after the update
    // that calls the handler. Without clearing, Box2D would keep adding the pushes up from step to
    // step.
    EXPECT_FALSE(scene.GetAutoClearForces());
    EXPECT_EQ(scene.Update(0.1f), 6);
    EXPECT_EQ(handler->calls, 6);
    EXPECT_TRUE(scene.GetAutoClearForces());
    const float x = a->geometry().GetLocalMatrix().GetTranslation().x;
    // Position after the push is compared loosely, as the start was 60 pixels and the test cares
    // that the body moved right, not how far.
    EXPECT_GT(x, 60.f);
    EXPECT_FLOAT_EQ(pushed.GetBody()->GetAngle(), 0.f);
    EXPECT_NEAR(a->geometry().GetLocalMatrix()(0, 0), 1.f, 1e-6);

    // Without the push, damping slows it down.
    pushed.SetUpdateHandler(nullptr);
    // Damping of 0.5 divides the speed by 1 + 0.5/60 in each step. Over the 60 steps of a second
    // that leaves about 61%, which is under the 70% limit and still above zero.
    const float speed = pushed.GetBody()->GetLinearVelocity().x;
    scene.Update(1.f);
    EXPECT_LT(pushed.GetBody()->GetLinearVelocity().x, speed * 0.7f);
    EXPECT_GT(pushed.GetBody()->GetLinearVelocity().x, 0.f);

    // Deactivated: asleep, disabled, still, skipped by updates and write-back.
    pushed.SetUpdateHandler(handler);
    // The handler was put back first, so an unchanged call count later proves that the inactive
    // actor was skipped, not that it had no handler.
    pushed.SetActive(false);
    EXPECT_FALSE(pushed.GetBody()->IsAwake());
    EXPECT_FALSE(pushed.GetBody()->IsEnabled());
    EXPECT_EQ(pushed.GetBody()->GetLinearVelocity().x, 0.f);
    // The object is moved to the identity by hand. A write-back would overwrite this with the
    // body's position, so the matrix staying as it is shows that none took place.
    a->geometry().SetLocalMatrix(cMatrix4x4());
    const int calls = handler->calls;
    scene.Update(0.1f);
    EXPECT_EQ(handler->calls, calls);
    EXPECT_TRUE(a->geometry().GetLocalMatrix() == cMatrix4x4());
    pushed.SetActive(true);
    EXPECT_TRUE(pushed.GetBody()->IsAwake());
    EXPECT_TRUE(pushed.GetBody()->IsEnabled());

    // Another scale.
    world_scale::SetOneMeterSizeInPixels(10.f);
    // The factor from pixels to metres follows the new scale: 1/10 = 0.1. The two must change
    // together, or shapes and write-back would use different scales.
    EXPECT_FLOAT_EQ(world_scale::g_PixelsToMeters, 0.1f);
    pushed.SetUpdateHandler(nullptr);
    pushed.GetBody()->SetLinearVelocity(b2Vec2(0.f, 0.f));
    pushed.GetBody()->SetTransform(b2Vec2(2.f, 1.f), 0.f);
    // An update of no time still writes back. Bodies keep metres, so (2, 1) m now lands at (20,
    // 10) pixels, and z is 0 because the matrix was reset to the identity above.
    scene.Update(0.f);
    EXPECT_TRUE(a->geometry().GetLocalMatrix().GetTranslation() == cVector3d(20.f, 10.f, 0.f));
    cGameObject::Delete(root);
}

TEST_F(PhysicsTest, BodiesTakeTheirSettingsAndTheHullsShape)
{
    // Each row gives points in pixels, the corners the shape should have and whether a warning is
    // due. In the weld row, 0.01 pixels is about 0.0003 m, well below the 0.0025 m within which
    // Box2D merges corners.
    const struct {
        std::vector<b2Vec2> points;
        int corners;   // of the shape; 0: no shape
        bool warned;
        const char* what;
    } cases[] = {
        {{{-15, -15}, {15, -15}, {15, 15}, {-15, 15}}, 4, false, "a square"},
        {{{-15, -15}, {0, -15}, {15, -15}, {15, 15}, {-15, 15}}, 4, false, "a corner in the middle of an edge"},
        {{{-15, -15}, {15, -15}, {15, 15}, {-15, 15}, {2, 3}, {-4, 1}}, 4, false, "points inside"},
        {{{-15, -15}, {-15, -15}, {15, -15}, {15, 15}, {15, 15}, {-15, 15}}, 4, false, "corners twice"},
        {{{0, 0}, {30, 0}, {0, 30}}, 3, false, "a triangle"},
        {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 0, true, "one point four times"},
        {{{0, 0}, {10, 0}}, 0, true, "two points"},
        {{{0, 0}, {10, 10}, {20, 20}, {30, 30}}, 0, true, "points on a line"},
        {{{0, 0}, {0.01f, 0}, {0, 0.01f}}, 0, true, "a triangle Box2D would weld away"},
        {{{NAN, 0}, {10, 0}, {0, 10}}, 0, true, "a lowest point that is no number"},
        {{{0, 0}, {10, 0}, {NAN, NAN}, {0, 10}}, 3, false, "a point that is no number is passed over"},
    };
    cPhysScene scene;
    for (const auto& c : cases) {
        // No game object is attached. The actor ends with its loop pass and takes its body out, so
        // the shared scene does not fill up.
        cPhysActorImpl actor(nullptr);
        const std::vector<float> data = Points(c.points);
        StderrCapture log;
        b2Body* body = scene.CreateConvexActor(&actor, data.data(), 12, unsigned(c.points.size()));
        const std::string text = log.Text();
        // A body is expected in the refused rows too: a point set without a usable hull costs the
        // fixture, not the body.
        ASSERT_NE(body, nullptr) << c.what;
        EXPECT_EQ(actor.GetBody(), body) << c.what;
        // The user data holds the address as a cPhysActor pointer, so it has to be cast back to
        // exactly that type. Casting the raw number to a derived class could give a wrong address.
        EXPECT_EQ(reinterpret_cast<cPhysActor*>(body->GetUserData().pointer), &actor) << c.what;
        EXPECT_EQ(CornerCount(body), c.corners) << c.what;
        EXPECT_EQ(text.find("Warning: ") != std::string::npos, c.warned) << c.what << ": " << text;
        EXPECT_EQ(body->GetType(), b2_dynamicBody);
        EXPECT_FLOAT_EQ(body->GetLinearDamping(), 0.5f);
        EXPECT_FLOAT_EQ(body->GetAngularDamping(), 0.f);
        EXPECT_TRUE(body->IsFixedRotation());
        EXPECT_FALSE(body->IsBullet());
        EXPECT_TRUE(body->IsSleepingAllowed());
        // The mass is 1 in every row. The triangle covers half a square metre, which at density 1
        // would give 0.5, so the mass does not follow from the shape, and bodies without one have
        // it too.
        EXPECT_FLOAT_EQ(body->GetMass(), 1.f);
        // Rows without a hull have no fixture, so the material and filter checks are skipped for
        // them.
        if (const b2Fixture* f = body->GetFixtureList()) {
            EXPECT_FLOAT_EQ(f->GetFriction(), 0.4f);
            EXPECT_FLOAT_EQ(f->GetRestitution(), 0.8f);
            EXPECT_FLOAT_EQ(f->GetDensity(), 1.f);
            EXPECT_FALSE(f->IsSensor());
            // Category 1 with a full mask are Box2D's defaults, under which such bodies collide
            // with one another.
            EXPECT_EQ(f->GetFilterData().categoryBits, 1);
            EXPECT_EQ(f->GetFilterData().maskBits, 0xFFFF);
            EXPECT_FLOAT_EQ(f->GetShape()->m_radius, 0.01f);
        }
    }

    // A round hull of twelve corners becomes a shape of eight that still
    // spans the circle.
    std::vector<b2Vec2> round;
    // 0.5235988 is a twelfth of a full turn in radians, or 30 degrees. The radius of 30 pixels is
    // one metre.
    for (int i = 0; i < 12; ++i)
        round.emplace_back(30.f * std::cos(i * 0.5235988f), 30.f * std::sin(i * 0.5235988f));
    cPhysActorImpl actor(nullptr);
    const std::vector<float> data = Points(round);
    StderrCapture log;
    b2Body* body = scene.CreateConvexActor(&actor, data.data(), 12, 12);
    EXPECT_NE(log.Text().find("12 corners"), std::string::npos) << log.Text();
    // Eight is the most corners a Box2D polygon can hold, so the hull has to be thinned before the
    // shape is set.
    ASSERT_EQ(CornerCount(body), 8);
    const b2PolygonShape* shape = static_cast<const b2PolygonShape*>(body->GetFixtureList()->GetShape());
    float area = 0.f;
    for (int i = 0; i < 8; ++i) {
        const b2Vec2& p = shape->m_vertices[i];
        const b2Vec2& q = shape->m_vertices[(i + 1) % 8];
        // Sums the signed triangles from the origin to each edge; the modulo closes the ring.
        // Counterclockwise corners, as Box2D keeps them, give a positive sum.
        area += 0.5f * b2Cross(p, q);
    }
    // The limit is about 2.51. Dropping four corners that are not neighbours leaves about 2.73,
    // while dropping four in a row would leave 2.0 and fail, so the thinning has to be spread
    // round the hull.
    EXPECT_GT(area, 0.8f * 3.14159f);  // a metre round: more than 80% of the circle
}

TEST_F(PhysicsTest, TheHullWalksClockwiseAndMergesNearlyParallelEdges)
{
    // From the lowest point (the first of equal ones) clockwise with y up,
    // the start last; the point inside is passed over.
    const b2Vec2 points[] = {{1, 0}, {0, 0}, {2, 2}, {0, 2}, {1, 1}};
    b2Polygon hull;
    ASSERT_TRUE(ConvexHull(hull, points, 5));
    EXPECT_EQ(hull.x, (std::vector<float>{0, 0, 2, 1}));
    EXPECT_EQ(hull.y, (std::vector<float>{0, 2, 2, 0}));
    // The area is signed, and a clockwise walk makes it negative. The terms here are 0, -4, -2 and
    // 0, and half their sum is -3.
    EXPECT_FLOAT_EQ(hull.GetArea(), -3.f) << "clockwise";
    // The vectors come out in reverse, counterclockwise, which is the order Box2D shapes use.
    const std::vector<b2Vec2> ccw = hull.GetVertexVecs();
    ASSERT_EQ(ccw.size(), 4u);
    EXPECT_TRUE(ccw[0] == b2Vec2(1, 0) && ccw[1] == b2Vec2(2, 2) && ccw[3] == b2Vec2(0, 0));

    // In the second row both edges lean by about 0.57 degrees, so the corner turns by about 1.1; a
    // height of 0.3 instead of 0.05 makes that 6.9. The tolerance falls between the two. The last
    // rows show that merging stops at three corners, even when they lie on one line.
    const struct {
        std::vector<float> x, y;
        int left;
        const char* what;
    } merges[] = {
        {{0, 10, 10, 0}, {0, 0, 10, 10}, 4, "a square stays"},
        {{0, 5, 10, 10, 0}, {0, 0.05f, 0, 10, 10}, 4, "a corner where the edge turns by 1.1 degrees goes"},
        {{0, 5, 10, 10, 0}, {0, 0.3f, 0, 10, 10}, 5, "one where it turns by 6.9 degrees stays"},
        {{0, 3, 6, 10, 10, 0}, {0, 0, 0, 0, 10, 10}, 4, "two on one edge both go"},
        {{0, 10, 10, 10, 0}, {0, 0, 0, 10, 10}, 4, "one corner of an edge of no length goes"},
        {{0, 10, 5}, {0, 0, 0}, 3, "three always stay"},
        {{0, 5, 10, 5}, {0, 0, 0, 0}, 3, "at least three stay"},
    };
    for (const auto& m : merges) {
        b2Polygon p(m.x.data(), m.y.data(), int(m.x.size()));
        p.MergeParallelEdges(kHullMergeTolerance);
        EXPECT_EQ(p.GetVertexCount(), m.left) << m.what;
    }
    // Unlike C++'s %, which gives -1 here, the result is not negative. An index one before the
    // first corner thus wraps to the last.
    EXPECT_EQ(b2Polygon::remainder(-1, 5), 4);
    EXPECT_EQ(b2Polygon::remainder(7, 5), 2);

    // Degenerate sets have no hull and end.
    const b2Vec2 same[] = {{1, 1}, {1, 1}, {1, 1}};
    // The hull still holds the four corners from above, so the count of 0 afterwards shows that a
    // failed call empties its output.
    EXPECT_FALSE(ConvexHull(hull, same, 3));
    EXPECT_EQ(hull.GetVertexCount(), 0);
    // The count limits the input to the first two points, too few for an area.
    EXPECT_FALSE(ConvexHull(hull, points, 2));
    const b2Vec2 line[] = {{0, 0}, {1, 1}, {3, 3}};
    EXPECT_FALSE(ConvexHull(hull, line, 3));
}

TEST_F(PhysicsTest, ScenesAndActorsMayGoInEitherOrder)
{
    cGameObject* root = new cGameObject("root", nullptr);
    const std::vector<float> square = Points({{-15, -15}, {15, -15}, {15, 15}, {-15, 15}});
    // Held by pointer so that the scene can be destroyed while an actor is still alive.
    auto scene = std::make_unique<cPhysScene>();
    {
        cPhysActorImpl brief(root);
        scene->CreateConvexActor(&brief, square.data(), 12, 4);
        EXPECT_EQ(scene->GetBodyCount(), 1);
    }
    EXPECT_EQ(scene->GetBodyCount(), 0) << "an actor that goes takes its body out";
    cPhysActorImpl outliving(root);
    scene->CreateConvexActor(&outliving, square.data(), 12, 4);
    scene->CreateConvexActor(&outliving, square.data(), 12, 4);
    EXPECT_EQ(scene->GetBodyCount(), 1) << "a new shape replaces the body";
    scene.reset();
    EXPECT_EQ(outliving.GetBody(), nullptr) << "the scene that goes clears its actors' bodies";
    // With the body gone, both calls have to cope with a null body. OnPhysicsTransformChanged
    // reports false, as there is no transform to take over.
    outliving.SetActive(false);
    EXPECT_FALSE(outliving.OnPhysicsTransformChanged());
    cGameObject::Delete(root);
}

// --- "phys_actor" from scene files (models need the device) -----------------------

class PhysActorSceneTest : public SceneRenderTest {
protected:
    void TearDown() override
    {
        // The engine is a singleton that outlives the test, while the scene handed to it was a
        // local of the test body and is already gone here. The pointer has to be cleared before
        // anything else uses it.
        Singletone<cPhysEngine2D>::instance()->SetCurrentScene(nullptr);
        SceneRenderTest::TearDown();
    }
};

TEST_P(PhysActorSceneTest, APhysActorPutsAStaticBodyWhereItIs)
{
    // Has to come before the first Load, since the factory makes objects of registered types.
    cPhysEngine2D::RegisterClasses();
    EXPECT_TRUE(m_scene->GetObjectFactory().IsRegistered("phys_actor"));
    cPhysEngine2D* engine = Singletone<cPhysEngine2D>::instance();

    // Without a current scene: no body.
    cGameObject* form = Load("<scene><phys_actor name=\"wall\" model=\"quads.red\"/></scene>");
    cGamePhysActor* wall = static_cast<cGamePhysActor*>(form->children().FindChild("wall"));
    ASSERT_TRUE(IsObjectOfType<cGamePhysActor>(wall));
    EXPECT_EQ(wall->actor().GetBody(), nullptr);

    cPhysScene scene;
    // Set before loading, because the object builds its body while it is loaded. The wall loaded
    // above without a current scene got none.
    engine->SetCurrentScene(&scene);
    form = Load("<scene><object name=\"p\" local=\"1 0 0 0 1 0 0 0 1 60 0 0\">"
                "<phys_actor name=\"wall\" model=\"quads.red\" local=\"1 0 0 0 1 0 0 0 1 0 30 0\"/>"
                "</object></scene>");
    wall = static_cast<cGamePhysActor*>(form->children().FindChildEx("p/wall"));
    b2Body* body = wall->actor().GetBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetType(), b2_staticBody);
    // The parent's x of 60 and the wall's own y of 30 combine to (60, 30) pixels in the world,
    // which is (2, 1) m. Using the local matrix alone would give x = 0.
    EXPECT_FLOAT_EQ(body->GetPosition().x, 2.f);
    EXPECT_FLOAT_EQ(body->GetPosition().y, 1.f);
    ASSERT_EQ(CornerCount(body), 4);
    // The quad's corners (16 pixels out) in metres.
    const b2PolygonShape* shape = static_cast<const b2PolygonShape*>(body->GetFixtureList()->GetShape());
    for (int i = 0; i < 4; ++i) {
        // Absolute values are compared because the order of the corners is not part of the test;
        // 16/30 is about 0.533 m.
        EXPECT_NEAR(std::fabs(shape->m_vertices[i].x), 16.f / 30.f, 1e-5) << i;
        EXPECT_NEAR(std::fabs(shape->m_vertices[i].y), 16.f / 30.f, 1e-5) << i;
    }
    EXPECT_EQ(scene.GetBodyCount(), 1);
    // From here on the body and shape pointers taken above are stale and must not be read.
    cGameObject::Delete(wall);
    EXPECT_EQ(scene.GetBodyCount(), 0) << "the object takes its body out of the world";

    // The debug drawer draws nothing and puts the depth test back on.
    engine->Init();
    m_g->BeginScene();
    const uint32_t draws = m_g->GetDrawCallCount();
    engine->DrawDebug(scene);
    EXPECT_EQ(m_g->GetDrawCallCount(), draws);
    EXPECT_TRUE(m_g->IsZEnabled());
    // 31 is 1 + 2 + 4 + 8 + 16, the flags of Box2D's drawer for shapes, joints, boxes, pairs and
    // centres of mass.
    EXPECT_EQ(engine->GetDebugDraw()->GetFlags(), 31u);
    m_g->EndScene();
}

TEST_P(PhysActorSceneTest, ABodyIsBuiltFromAModelOfAGsceneFile)
{
    res_ptr<cGSceneResource> quads("quads");
    ASSERT_FALSE(quads.empty());
    ASSERT_NE(quads->scene(), nullptr);
    const cModel* red = quads->scene()->FindModel("red");
    ASSERT_NE(red, nullptr);
    cGameObject* root = new cGameObject("root", nullptr);
    cPhysScene scene;
    cPhysActorImpl actor(root);
    // The cast tells the compiler which overload a bare nullptr means. A null model is refused
    // before a body is added.
    EXPECT_FALSE(actor.CreateConvex(scene, static_cast<const cModel*>(nullptr)));
    EXPECT_EQ(scene.GetBodyCount(), 0);
    ASSERT_TRUE(actor.CreateConvex(scene, red));
    ASSERT_NE(actor.GetBody(), nullptr);
    // Built directly on an actor the body is dynamic, whereas a phys_actor object makes a static
    // one.
    EXPECT_EQ(actor.GetBody()->GetType(), b2_dynamicBody);
    ASSERT_EQ(CornerCount(actor.GetBody()), 4);
    const b2PolygonShape* shape =
        static_cast<const b2PolygonShape*>(actor.GetBody()->GetFixtureList()->GetShape());
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(std::fabs(shape->m_vertices[i].x), 16.f / 30.f, 1e-5) << i;
    // A model record read without its file's buffers builds nothing.
    cModel loose = *red;
    loose.owner = nullptr;
    cPhysActorImpl other(root);
    EXPECT_FALSE(other.CreateConvex(scene, &loose));
    EXPECT_EQ(scene.GetBodyCount(), 1);
    cGameObject::Delete(root);
}

INSTANTIATE_TEST_SUITE_P(Api, PhysActorSceneTest, ::testing::Values(GlApi::Gles2),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace
