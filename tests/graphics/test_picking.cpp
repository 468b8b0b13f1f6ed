// Ray picking: the two ray-triangle tests, collision names, rays through a
// perspective camera hitting the right model and point (or missing),
// the nearest hit in front of the ray, polygons, outside sources, animated
// instances, and sources whose data cannot be trusted any more.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animator.h"
#include "camera.h"
#include "collision.h"
#include "graphics.h"
#include "gscene.h"
#include "gscene_writer.h"
#include "model_controller.h"
#include "stderr_capture.h"
#include "support_device.h"
#include "support_models.h"
#include "vertex_buffer.h"

using namespace model_test;

namespace {

constexpr int kSize = 64;

sSourceCollision Collision(const std::string& name, std::vector<cVector3d> points, std::vector<uint16_t> indices,
                           bool polygon = false)
{
    sSourceCollision c;
    c.name = name;
    c.points = std::move(points);
    c.indices = std::move(indices);
    c.polygon = polygon;
    return c;
}

// Two triangles making the square [-1, 1]^2 at depth z.
sSourceCollision Square(const std::string& name, float z)
{
    return Collision(name, {cVector3d(-1, -1, z), cVector3d(1, -1, z), cVector3d(1, 1, z), cVector3d(-1, 1, z)},
                     {0, 1, 2, 2, 3, 0});
}

// A morphing quad that shrinks from [-1, 1]^2 to its left half.
sSourceModel Shrinking()
{
    sSourceModel m = QuadModel("shrink", -1, -1, 1, 1, 0, {});
    m.key_times = {0.f, 1.f};
    m.animation_sets.push_back({"shrink", 0.f, 1.f, 1.f, 0});
    sSourceMorphChannel p;
    p.keys.push_back({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
    p.keys.push_back({-1, -1, 0, 0, -1, 0, 0, 1, 0, -1, 1, 0});
    m.morph_channels = {p};
    return m;
}

sGSceneSource Scene()
{
    sGSceneSource s;
    s.models = {QuadModel("left", -3, -1, -1, 1, 0, {}), QuadModel("right", 1, -1, 3, 1, 5, {}), Shrinking()};
    s.collisions = {
        Square("square", 0),
        Square("dummy", 0),
        Square("a.b", 0),
        // A plain triangle list: the right triangle of x in [2, 3].
        Collision("list", {cVector3d(2, -1, 0), cVector3d(3, -1, 0), cVector3d(3, 1, 0)}, {}),
        // A far triangle, one behind the camera, a near one (in that order),
        // all on the line of sight through (0, 0).
        Collision("layers",
                  {cVector3d(-1, -1, 20), cVector3d(0, 2, 20), cVector3d(1, -1, 20), cVector3d(-1, -1, -15),
                   cVector3d(0, 2, -15), cVector3d(1, -1, -15), cVector3d(-1, -1, 10), cVector3d(0, 2, 10),
                   cVector3d(1, -1, 10)},
                  {0, 1, 2, 3, 4, 5, 6, 7, 8}),
        // An L-shaped outline: not convex, tested as one polygon.
        Collision("outline",
                  {cVector3d(-3, -3, 0), cVector3d(3, -3, 0), cVector3d(3, -1, 0), cVector3d(-1, -1, 0),
                   cVector3d(-1, 3, 0), cVector3d(-3, 3, 0)},
                  {}, true),
    };
    return s;
}

// An outside source that answers what it is told.
class cStubSource : public cCollisionInterface {
public:
    cBoundingBox box{cVector3d(-1, -1, -1), cVector3d(1, 1, 1)};
    bool answer = true;
    cVector3d point{7, 8, 9};
    mutable int asked = 0;

    const cBoundingBox& bbox() const override { return box; }
    bool IsRayIntersect(const cRay&) const override
    {
        ++asked;
        return answer;
    }
    bool GetIntersection(const cRay&, cVector3d& p) const override
    {
        ++asked;
        if (answer)
            p = point;
        return answer;
    }
};

class PickingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.Open(kSize, kSize, GlApi::Gles2)) << device.LastError();
        resources = std::make_unique<cTestModelResources>();
        ASSERT_TRUE(resources->AddScene("hits", Scene()));
        camera = std::make_unique<cCamera>();
        camera->SetPerspective(60.f, 1.f, 1.f, 100.f);
        camera->SetView(cMatrix4x4(cVector3d(0, 0, -10)));  // at z = -10, looking along +z
    }
    void TearDown() override
    {
        camera.reset();
        resources.reset();
    }

    // The pick ray through the screen point where a world point shows.
    cRay RayThrough(const cVector3d& world, const cMatrix4x4& objectWorld = cMatrix4x4())
    {
        const cVector4d c = cVector4d(world, 1.f) * camera->GetViewProjection();
        const float x = (c.x / c.w * 0.5f + 0.5f) * kSize;
        const float y = (0.5f - c.y / c.w * 0.5f) * kSize;
        cRay ray;
        camera->GetRay(ray, cVector3d(x, y, 0.f), objectWorld);
        return ray;
    }

    cTestDevice device;
    std::unique_ptr<cTestModelResources> resources;
    std::unique_ptr<cCamera> camera;
};

}  // namespace

TEST(Triangle, TwoSidedAndFrontOnlyTests)
{
    const cVector3d A(0, 0, 0), B(0, 1, 0), C(1, 0, 0);
    const cTriangle tri(&A, &B, &C);
    struct Case {
        const char* name;
        cRay ray;
        bool twoSided;   // IsPointInside(ray, t, u, v)
        float t;         // its t
        bool uvWritten;
        float u, v;
        bool front;      // IsPointInside(ray, t)
    };
    const Case cases[] = {
        {"in front", cRay(cVector3d(0.1f, 0.3f, -5), cVector3d(0, 0, 10)), true, 0.5f, true, 0.3f, 0.1f, true},
        {"seen from behind", cRay(cVector3d(0.1f, 0.3f, 5), cVector3d(0, 0, -10)), true, 0.5f, true, 0.3f, 0.1f,
         true},
        {"behind the origin", cRay(cVector3d(0.1f, 0.3f, 5), cVector3d(0, 0, 10)), true, -0.5f, true, 0.3f, 0.1f,
         false},
        {"outside", cRay(cVector3d(0.9f, 0.9f, -5), cVector3d(0, 0, 10)), false, 0.f, true, 0.9f, 0.9f, false},
        // In the triangle's plane: the nearest edge crossed, as a distance.
        {"in the plane, crossing", cRay(cVector3d(-1, 0.25f, 0), cVector3d(10, 0, 0)), true, 1.f, false, 0, 0, false},
        {"in the plane, missing", cRay(cVector3d(-1, 2, 0), cVector3d(10, 0, 0)), false, 100000.f, false, 0, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float t = -7.f, u = -7.f, v = -7.f;
        EXPECT_EQ(tri.IsPointInside(c.ray, &t, &u, &v), c.twoSided);
        if (c.twoSided || !c.uvWritten) {
            EXPECT_NEAR(t, c.t, 1e-5f);
        }
        if (c.uvWritten) {
            EXPECT_NEAR(u, c.u, 1e-5f);
            if (c.twoSided) {
                EXPECT_NEAR(v, c.v, 1e-5f);
            }
        } else {
            EXPECT_EQ(u, -7.f);
            EXPECT_EQ(v, -7.f);
        }
        float ft = 0.f;
        EXPECT_EQ(tri.IsPointInside(c.ray, ft), c.front);
        if (c.front) {
            EXPECT_NEAR(ft, c.t, 1e-5f);
        }
    }
    // The planar edge test alone.
    float distance = 0.f;
    const cVector3d a(0, 0, 0), b(0, 2, 0);
    EXPECT_TRUE(tri.IsIntersectLines(cRay(cVector3d(-3, 1, 0), cVector3d(1, 0, 0)), &a, &b, distance));
    EXPECT_NEAR(distance, 3.f, 1e-5f);
    EXPECT_FALSE(tri.IsIntersectLines(cRay(cVector3d(-3, 3, 0), cVector3d(1, 0, 0)), &a, &b, distance));
    EXPECT_FALSE(tri.IsIntersectLines(cRay(cVector3d(-3, 1, 0), cVector3d(0, 1, 0)), &a, &b, distance));
}

TEST_F(PickingTest, CollisionNamesSplitAtTheFirstDot)
{
    struct Case {
        const char* name;
        const char* collision;  // null: none
    };
    const Case cases[] = {
        {"hits.square", "square"}, {"hits", "dummy"},           {"hits.a.b", "a.b"},
        {"hits.nothing", nullptr}, {"nowhere.square", nullptr}, {"", nullptr},
    };
    const cRay centre(cVector3d(0, 0, -5), cVector3d(0, 0, 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cCollisionController controller;
        EXPECT_EQ(controller.SetCollision(c.name), c.collision != nullptr);
        const cCollision* found = controller.collision();
        if (c.collision == nullptr) {
            EXPECT_EQ(found, nullptr);
            EXPECT_TRUE(controller.bbox().IsEmpty());
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_STREQ(resources->Scene("hits")->scene()->string(found->name), c.collision);
        }
        EXPECT_EQ(controller.IsRayIntersect(centre), c.collision != nullptr);
    }
}

TEST_F(PickingTest, RaysThroughACameraHitTheRightModel)
{
    cModelControllerBase left("hits.left"), right("hits.right");
    cCollisionController pickLeft, pickRight;
    pickLeft.SetModel(&left);
    pickRight.SetModel(&right);
    struct Case {
        const char* name;
        cVector3d at;  // world point the ray passes through
        bool left, right;
    };
    const Case cases[] = {
        // The quad's diagonal runs from its lower left to its upper right corner.
        {"left quad, its upper left triangle", cVector3d(-2.5f, 0.5f, 0), true, false},
        {"left quad, its lower right triangle", cVector3d(-1.5f, -0.5f, 0), true, false},
        {"right quad, further away", cVector3d(2.f, -0.5f, 5), false, true},
        {"between the two", cVector3d(0, 0, 0), false, false},
        {"just past the left quad's edge", cVector3d(-0.95f, 0, 0), false, false},
        {"above both", cVector3d(-2.f, 1.5f, 0), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cRay ray = RayThrough(c.at);
        EXPECT_EQ(pickLeft.IsRayIntersect(ray), c.left);
        EXPECT_EQ(pickRight.IsRayIntersect(ray), c.right);
        cVector3d point(-99, -99, -99);
        const bool hitLeft = pickLeft.GetIntersection(ray, point);
        EXPECT_EQ(hitLeft, c.left);
        if (!c.left) {
            EXPECT_EQ(point, cVector3d(-99, -99, -99));  // untouched on a miss
            EXPECT_EQ(pickRight.GetIntersection(ray, point), c.right);
        }
        if (c.left || c.right) {
            EXPECT_TRUE(Near(point, c.at, 1e-3f)) << Text(point) << " want " << Text(c.at);
        }
    }

    // A model placed elsewhere in the world: the ray is turned into the
    // model's own space, and the hit point is in that space.
    const cMatrix4x4 placed(cVector3d(0, 3, 0));
    const cRay local = RayThrough(cVector3d(-2.f, 3.5f, 0), placed);
    cVector3d point;
    EXPECT_TRUE(pickLeft.GetIntersection(local, point));
    EXPECT_TRUE(Near(point, cVector3d(-2.f, 0.5f, 0), 1e-3f)) << Text(point);
    EXPECT_FALSE(pickLeft.IsRayIntersect(RayThrough(cVector3d(-2.f, 0.5f, 0), placed)));

    // An instance without a model is no source.
    cModelControllerBase none;
    pickLeft.SetModel(&none);
    EXPECT_FALSE(pickLeft.IsRayIntersect(RayThrough(cVector3d(-2.5f, -0.5f, 0))));
}

TEST_F(PickingTest, NearestHitInFrontOfTheRay)
{
    cCollisionController layers;
    ASSERT_TRUE(layers.SetCollision("hits.layers"));
    const cRay ray = RayThrough(cVector3d(0, 0, 10));
    EXPECT_TRUE(layers.IsRayIntersect(ray));
    cVector3d point;
    ASSERT_TRUE(layers.GetIntersection(ray, point));
    // Not the far triangle (first in the list), not the one behind the
    // camera (smallest parameter, but negative): the near one, at the point
    // the ray crosses it.
    EXPECT_TRUE(Near(point, cVector3d(0, 0, 10), 1e-3f)) << Text(point);

    // A plain triangle list and a polygon.
    struct Case {
        const char* collision;
        cVector3d at;
        bool hit;
    };
    const Case cases[] = {
        {"hits.list", cVector3d(2.9f, 0.f, 0), true},
        {"hits.list", cVector3d(2.1f, 0.5f, 0), false},   // the other half of the square the list lacks
        {"hits.outline", cVector3d(-2.f, 2.f, 0), true},   // in the upright arm of the L
        {"hits.outline", cVector3d(2.f, -2.f, 0), true},   // in the lying arm
        {"hits.outline", cVector3d(1.f, 1.f, 0), false},   // in the L's corner gap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.collision) + " " + Text(c.at));
        cCollisionController controller;
        ASSERT_TRUE(controller.SetCollision(c.collision));
        const cRay r = RayThrough(c.at);
        EXPECT_EQ(controller.IsRayIntersect(r), c.hit);
        cVector3d p(-99, -99, -99);
        EXPECT_EQ(controller.GetIntersection(r, p), c.hit);
        EXPECT_TRUE(Near(p, c.hit ? c.at : cVector3d(-99, -99, -99), 1e-3f)) << Text(p);
    }
    // A polygon has no triangles to walk.
    cCollisionController outline;
    ASSERT_TRUE(outline.SetCollision("hits.outline"));
    cTriangleIterator it;
    it.Init(&outline);
    cTriangle t;
    EXPECT_FALSE(it.Next(t));
}

TEST_F(PickingTest, OutsideSourcesAnswerWithinTheirBox)
{
    cStubSource stub;
    cCollisionController controller;
    controller.SetCollision(&stub);
    EXPECT_EQ(&controller.bbox(), &stub.box);
    const cRay through(cVector3d(0, 0, -5), cVector3d(0, 0, 10));
    const cRay beside(cVector3d(3, 0, -5), cVector3d(0, 0, 10));
    const cRay tooShort(cVector3d(0, 0, -5), cVector3d(0, 0, 1));  // ends before the box
    EXPECT_TRUE(controller.IsRayIntersect(through));
    cVector3d p;
    EXPECT_TRUE(controller.GetIntersection(through, p));
    EXPECT_EQ(p, stub.point);
    EXPECT_EQ(stub.asked, 2);
    EXPECT_FALSE(controller.IsRayIntersect(beside));
    EXPECT_FALSE(controller.IsRayIntersect(tooShort));
    EXPECT_EQ(stub.asked, 2);  // the box decided
    stub.answer = false;
    EXPECT_FALSE(controller.IsRayIntersect(through));

    // Choosing another source drops this one.
    EXPECT_TRUE(controller.SetCollision("hits.square"));
    EXPECT_EQ(controller.collision_interface(), nullptr);
    controller.SetCollision("");
    EXPECT_EQ(controller.collision(), nullptr);
    EXPECT_FALSE(controller.IsRayIntersect(through));
}

TEST_F(PickingTest, AnimatedInstancesArePickedAsTheyAreShown)
{
    cModelControllerBase shrink("hits.shrink");
    ASSERT_NE(shrink.animator(), nullptr);
    cCollisionController controller;
    controller.SetModel(&shrink);
    const cRay rightHalf = RayThrough(cVector3d(0.5f, 0, 0));
    const cRay leftHalf = RayThrough(cVector3d(-0.5f, 0, 0));
    EXPECT_TRUE(controller.IsRayIntersect(rightHalf));
    shrink.animator()->play(0, sPlayInfo("shrink"));
    shrink.animator()->update(2.f);  // to the end: the left half only
    shrink.animator()->get_effect_data(nullptr);
    EXPECT_FALSE(controller.IsRayIntersect(rightHalf));
    EXPECT_TRUE(controller.IsRayIntersect(leftHalf));
    // The walk leaves nothing locked.
    EXPECT_FALSE(shrink.private_vb()->is_locked());
}

TEST_F(PickingTest, UntrustworthySourcesAreRefusedWithAnError)
{
    // An index changed at run time to name a vertex the model lacks.
    cModelControllerBase left("hits.left");
    cCollisionController controller;
    controller.SetModel(&left);
    const cRay upperLeft = RayThrough(cVector3d(-2.5f, 0.5f, 0));
    const cRay lowerRight = RayThrough(cVector3d(-1.5f, -0.5f, 0));
    uint16_t* indices = left.lockIB(LOCK_WRITE);
    ASSERT_NE(indices, nullptr);
    indices[1] = 999;  // in the first triangle, the upper left one
    left.unlockIB();
    {
        StderrCapture capture;
        cVector3d p;
        EXPECT_FALSE(controller.IsRayIntersect(upperLeft));
        EXPECT_FALSE(controller.GetIntersection(upperLeft, p));
        EXPECT_TRUE(controller.IsRayIntersect(lowerRight));  // the intact triangle still counts
        EXPECT_TRUE(controller.GetIntersection(lowerRight, p));
        EXPECT_NE(capture.Text().find("names a vertex past the 4 vertices"), std::string::npos);
    }

    // A collision whose resource was reloaded: refused until set again.
    cCollisionController square;
    ASSERT_TRUE(square.SetCollision("hits.square"));
    const cRay centre(cVector3d(0, 0, -5), cVector3d(0, 0, 10));
    EXPECT_TRUE(square.IsRayIntersect(centre));
    sGSceneSource moved;
    moved.collisions = {Square("square", 50)};
    ASSERT_TRUE(resources->ReplaceScene("hits", moved));
    {
        StderrCapture capture;
        EXPECT_FALSE(square.IsRayIntersect(centre));
        EXPECT_FALSE(square.IsRayIntersect(centre));
        EXPECT_EQ(square.collision(), nullptr);
        const std::string log = capture.Text();
        const std::string line = "collision \"hits\": its gscene resource was reloaded";
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "logged once: " << log;
    }
    EXPECT_FALSE(controller.IsRayIntersect(lowerRight));  // the instance is stale too
    ASSERT_TRUE(square.SetCollision("hits.square"));
    EXPECT_FALSE(square.IsRayIntersect(centre));  // at z = 50 now: past the ray's end
    EXPECT_TRUE(square.IsRayIntersect(cRay(cVector3d(0, 0, -5), cVector3d(0, 0, 100))));
}
