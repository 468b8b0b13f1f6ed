/*
 * Runs a Box2D world in metres and moves scene objects, placed in pixels, after its bodies. An
 * actor's model vertices are scaled to metres and wrapped in a convex hull, which becomes the
 * shape of a dynamic body. Update advances the world in fixed steps, calling the pre-step listener
 * and the actors' handlers before each, then writes the body transforms back to the objects. Actor
 * and body point at each other, so whichever goes first has to clear the link.
 */
#include "phys_engine2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game_object.h"
#include "game_phys_actor.h"
#include "game_scene.h"
#include "graphics.h"
#include "gscene.h"
#include "log.h"
#include "model_controller.h"
#include "scene_graphics_bridge.h"
#include "vertex_buffer.h"

namespace world_scale {
// The two factors are reciprocals and must change together, which SetOneMeterSizeInPixels takes
// care of.
float g_MetersToPixels = 30.f;
float g_PixelsToMeters = 1.f / 30.f;

// Pixels must not be zero. A size of 50 gives 0.02 metres per pixel. Bodies made earlier keep
// their size in metres, so a body at 3 m moves from pixel 90 to pixel 150 when the scale goes from
// 30 to 50.
void SetOneMeterSizeInPixels(float pixels)
{
    g_MetersToPixels = pixels;
    g_PixelsToMeters = 1.f / pixels;
}
}  // namespace world_scale

namespace {

// Box2D's polygons hold at most this many corners.
constexpr int kMaxCorners = b2_maxPolygonVertices;
// Least area (square metres) of a shape Box2D can take.
constexpr float kMinArea = 1e-5f;

// Reads back the pointer that CreateConvexActor stored; null for a body made without an actor.
cPhysActor* ActorOf(b2Body* body) { return reinterpret_cast<cPhysActor*>(body->GetUserData().pointer); }

// Shoelace sum, positive for counter-clockwise corners with y up. The unit square (0,0), (1,0),
// (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2, and half of that is 1.
float SignedArea(const std::vector<b2Vec2>& v)
{
    float twice = 0.f;
    for (std::size_t i = 0, n = v.size(); i < n; ++i) {
        const b2Vec2& a = v[i];
        const b2Vec2& b = v[(i + 1) % n];
        twice += a.x * b.y - b.x * a.y;
    }
    return 0.5f * twice;
}

// Drops corners until `most` remain, each time the one whose triangle with
// its neighbours is the smallest (what the outline loses least by).
void ReduceCorners(std::vector<b2Vec2>& v, std::size_t most)
{
    while (v.size() > most) {
        std::size_t best = 0;
        float smallest = 0.f;
        for (std::size_t i = 0, n = v.size(); i < n; ++i) {
            const b2Vec2& p = v[(i + n - 1) % n];
            const b2Vec2& q = v[(i + 1) % n];
            // The cross product is twice the triangle's area, which serves as well for comparing.
            // The areas are worked out anew each round because a removal gives two corners a new
            // neighbour.
            const float area = std::fabs(b2Cross(v[i] - p, q - v[i]));
            if (i == 0 || area < smallest) {
                best = i;
                smallest = area;
            }
        }
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(best));
    }
}

// Whether Box2D's polygon set-up takes the corners: after it welds corners
// closer than half its linear slop, three remain that make an area.
bool Box2DTakes(const std::vector<b2Vec2>& v)
{
    // Distances are compared squared, which spares the root. Each corner is measured against those
    // already kept, so the first of a close group stays.
    const float weld = 0.5f * b2_linearSlop;
    std::vector<b2Vec2> kept;
    for (const b2Vec2& p : v) {
        bool unique = true;
        for (const b2Vec2& k : kept)
            if (b2DistanceSquared(p, k) < weld * weld)
                unique = false;
        if (unique)
            kept.push_back(p);
    }
    return kept.size() >= 3 && std::fabs(SignedArea(kept)) > kMinArea;
}

}  // namespace

// ---------------------------------------------------------------------------
// Convex hull
// ---------------------------------------------------------------------------

b2Polygon::b2Polygon(const float* ax, const float* ay, int count) : x(ax, ax + count), y(ay, ay + count) { }

// The % operator keeps the sign of a, so -1 % 4 is -1; adding b gives 3, the last corner. This
// lets callers step back from corner 0.
int b2Polygon::remainder(int a, int b)
{
    const int r = a % b;
    return r < 0 ? r + b : r;
}

float b2Polygon::GetArea()
{
    // The area is cached, so code that changes the corners afterwards has to clear areaIsSet, as
    // MergeParallelEdges does. The sign follows the corner order.
    if (!areaIsSet) {
        float twice = 0.f;
        const int n = GetVertexCount();
        for (int i = 0; i < n; ++i) {
            const int j = remainder(i + 1, n);
            twice += x[i] * y[j] - x[j] * y[i];
        }
        area = 0.5f * twice;
        areaIsSet = true;
    }
    return area;
}

std::vector<b2Vec2> b2Polygon::GetVertexVecs() const
{
    std::vector<b2Vec2> out;
    // ConvexHull collects its corners clockwise with y up; reading them backwards gives the
    // counter-clockwise order Box2D uses for polygons.
    for (int i = GetVertexCount() - 1; i >= 0; --i)
        out.emplace_back(x[i], y[i]);
    return out;
}

void b2Polygon::MergeParallelEdges(float tolerance)
{
    const int n = GetVertexCount();
    if (n <= 3)
        return;
    // Corners are only marked in the loop and removed afterwards, so each is judged by its
    // neighbours in the original outline and the indices stay valid.
    std::vector<bool> removed(n, false);
    int left = n;
    for (int i = 0; i < n; ++i) {
        const int prev = remainder(i - 1, n);
        const int next = remainder(i + 1, n);
        float dx0 = x[i] - x[prev], dy0 = y[i] - y[prev];
        float dx1 = x[next] - x[i], dy1 = y[next] - y[i];
        const float norm0 = std::sqrt(dx0 * dx0 + dy0 * dy0);
        const float norm1 = std::sqrt(dx1 * dx1 + dy1 * dy1);
        bool drop = false;
        if (norm1 == 0.f) {
            // Of two corners in one place the first goes; the second keeps
            // the corner.
            drop = true;
        } else if (norm0 != 0.f) {
            dx0 /= norm0;
            dy0 /= norm0;
            dx1 /= norm1;
            dy1 /= norm1;
            const float cross = dx0 * dy1 - dx1 * dy0;
            const float dot = dx0 * dx1 + dy0 * dy1;
            // With unit edges the cross product is the sine of the turn and the dot product its
            // cosine. For (0,0), (1,0), (2,0) they are 0 and 1, so the middle corner goes. The dot
            // test keeps a corner where the outline doubles back, whose sine is near 0 too.
            drop = std::fabs(cross) < tolerance && dot > 0.f;
        }
        // Three corners remain whatever the tolerance, since fewer make no polygon.
        if (drop && left > 3) {
            removed[i] = true;
            --left;
        }
    }
    std::vector<float> nx, ny;
    for (int i = 0; i < n; ++i) {
        if (!removed[i]) {
            nx.push_back(x[i]);
            ny.push_back(y[i]);
        }
    }
    x.swap(nx);
    y.swap(ny);
    areaIsSet = false;
}

// Wraps the points by walking from corner to corner, each time to the point that turns least from
// the last direction. On the unit square from (0,0) it goes to (0,1), (1,1), (1,0) and back. The
// hull is left empty whenever the result is false.
bool ConvexHull(b2Polygon& hull, const b2Vec2* points, int count)
{
    hull = b2Polygon();
    if (points == nullptr || count < 3)
        return false;
    // A point with the lowest y lies on the outline for certain, so the walk can begin and end
    // there.
    int start = 0;
    for (int i = 1; i < count; ++i)
        if (points[i].y < points[start].y)
            start = i;

    std::vector<int> taken;
    b2Vec2 direction(-1.f, 0.f);
    int current = start;
    // A hull has at most `count` corners: a walk longer than that does not
    // come back (it cannot happen for a sound point set; the cap keeps a
    // damaged one from running on).
    for (int steps = 0; steps <= count; ++steps) {
        int best = -1;
        // Cosines do not go below -1, so the first usable point beats this start value.
        float bestDot = -2.f;
        for (int i = 0; i < count; ++i) {
            if (i == current)
                continue;
            b2Vec2 d = points[i] - points[current];
            const float length = d.Length();
            // A point on the current one gives no direction to go.
            if (length == 0.f)
                continue;
            d *= 1.f / length;
            const float dot = b2Dot(d, direction);
            // Of points in the same direction the first in the list wins, not the farthest.
            // Corners left along a straight edge this way are dropped by MergeParallelEdges.
            if (dot > bestDot) {
                best = i;
                bestDot = dot;
            }
        }
        if (best < 0)
            return false;  // every point lies on the current one
        taken.push_back(best);
        direction = points[best] - points[current];
        direction.Normalize();
        current = best;
        // The start is appended when the walk returns to it, so a closed walk has it as its last
        // entry.
        if (best == start)
            break;
    }
    // Catches a walk that used up its steps without closing.
    if (taken.empty() || taken.back() != start)
        return false;

    for (int index : taken) {
        hull.x.push_back(points[index].x);
        hull.y.push_back(points[index].y);
    }
    hull.MergeParallelEdges(kHullMergeTolerance);
    // Points on one line can close the walk yet enclose nothing; they are rejected here.
    if (hull.GetVertexCount() < 3 || std::fabs(hull.GetArea()) <= b2_epsilon) {
        hull = b2Polygon();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Actors
// ---------------------------------------------------------------------------

cPhysActor::~cPhysActor()
{
    // A body must not stay in the world pointing at an actor that is gone.
    if (m_body != nullptr)
        m_body->GetWorld()->DestroyBody(m_body);
    m_body = nullptr;
}

void cPhysActor::SetActive(bool active)
{
    if (m_body == nullptr)
        return;
    // Box2D's SetAwake(false) also zeroes velocities, force and torque.
    m_body->SetAwake(active);
    // A disabled body neither moves nor collides, and Update skips it, so its object stays where
    // it was.
    m_body->SetEnabled(active);
}

iPhysUpdateHandler::~iPhysUpdateHandler() = default;
iPhysPreStepListener::~iPhysPreStepListener() = default;

cPhysActorImpl::cPhysActorImpl(cGameObject* object) : m_object(object) { }

// The handler goes first, while the body still exists; the base destructor destroys the body
// afterwards.
cPhysActorImpl::~cPhysActorImpl() { m_handler.reset(); }

bool cPhysActorImpl::OnPhysicsTransformChanged()
{
    if (m_object == nullptr || m_body == nullptr)
        return false;
    // Box2D knows no z, so the object's own is carried over; the rest of the local matrix is built
    // new from the body. At 30 pixels per metre a body at (2, -1) puts the object at (60, -30).
    const float z = m_object->geometry().GetLocalMatrix().GetTranslation().z;
    cMatrix4x4 local;
    local.BuildRotateZ(m_body->GetAngle());
    const b2Vec2& at = m_body->GetPosition();
    local.SetTranslation(
        cVector3d(at.x * world_scale::g_MetersToPixels, at.y * world_scale::g_MetersToPixels, z));
    m_object->geometry().SetLocalMatrix(local);
    return true;
}

// The result tells the scene whether a handler ran, which decides how it clears forces.
bool cPhysActorImpl::UpdatePhysics(float step)
{
    if (!m_handler)
        return false;
    m_handler->OnUpdatePhysics(step);
    return true;
}

bool cPhysActorImpl::CreateConvex(cPhysScene& scene)
{
    cObjectRender* render = m_object != nullptr ? m_object->GetRender() : nullptr;
    return CreateConvex(scene, render != nullptr ? render->model() : nullptr);
}

namespace {

// The body of an actor from the positions of locked vertices (null data:
// none); false without them.
bool CreateFromVertices(cPhysScene& scene, cPhysActor* actor, const cVertexBuffer& buffer, const void* locked,
                        unsigned count)
{
    if (locked == nullptr)
        return false;
    // That fvf value selects the lookup by declaration usage; other buffers find the position by
    // its format flag.
    const unsigned offset =
        buffer.fvf() == 0xFFFFFFFFu ? buffer.offset(VDECLUSAGE_POSITION) : buffer.offset(FVF_XYZ);
    scene.CreateConvexActor(actor, static_cast<const unsigned char*>(locked) + offset, buffer.stride(), count);
    return true;
}

}  // namespace

bool cPhysActorImpl::CreateConvex(cPhysScene& scene, cModelControllerBase* model)
{
    if (model == nullptr || model->model() == nullptr || model->vertex_buffer() == nullptr)
        return false;
    // The counts are unsigned, so without the comparison an end below the first vertex would wrap
    // to a huge number.
    const unsigned count = model->end_vertex() > model->first_vertex() ? model->end_vertex() - model->first_vertex() : 0;
    const bool made = CreateFromVertices(scene, this, *model->vertex_buffer(), model->lockVB(LOCK_READONLY), count);
    // A false result means that the lock failed, so there is nothing to unlock.
    if (made)
        model->unlockVB();
    return made;
}

bool cPhysActorImpl::CreateConvex(cPhysScene& scene, const cModel* model)
{
    if (model == nullptr || model->owner == nullptr || model->owner->model_vertex_buffer(*model) == nullptr)
        return false;
    const bool made = CreateFromVertices(scene, this, *model->owner->model_vertex_buffer(*model),
                                         model->lockVB(LOCK_READONLY), model->vertex_count());
    if (made)
        model->unlockVB();
    return made;
}

// ---------------------------------------------------------------------------
// Scene
// ---------------------------------------------------------------------------

cPhysScene::cPhysScene() : b2World(b2Vec2(0.f, 0.f)) { SetAutoClearForces(false); }

// Actors may outlive the scene. Clearing their pointers keeps their destructors from destroying a
// body in a world that is gone.
cPhysScene::~cPhysScene()
{
    for (b2Body* body = GetBodyList(); body != nullptr; body = body->GetNext())
        if (cPhysActor* actor = ActorOf(body))
            actor->m_body = nullptr;
}

void cPhysScene::SetStep(float step)
{
    // The negated comparison also refuses NaN, and the second test refuses infinity. A step of
    // zero would keep the loop in Update from ending.
    if (!(step > 0.f) || !std::isfinite(step)) {
        LOG_WARNING("physics: a step of %f s is refused; the step stays %f s", step, m_step);
        return;
    }
    m_step = step;
}

int cPhysScene::Update(float dt)
{
    int steps = 0;
    // Time too short for a step is carried over: with a step of 0.02, a dt of 0.05 runs two steps
    // and leaves 0.01 for the next call.
    m_accumulated += dt;
    if (m_accumulated >= m_step) {
        do {
            if (m_preStep != nullptr)
                m_preStep->OnPreStep(m_step);
            for (b2Body* body = GetBodyList(); body != nullptr;) {
                // Taken before the handler runs, because a body destroyed there would take its
                // list link with it.
                b2Body* next = body->GetNext();
                cPhysActor* actor = ActorOf(body);
                // A handler applies its forces anew for each step, so Box2D has to clear them
                // after each one; otherwise they would pile up over the steps of one update.
                if (actor != nullptr && body->IsEnabled() && actor->UpdatePhysics(m_step))
                    SetAutoClearForces(true);
                body = next;
            }
            // 10 velocity and 8 position iterations of the solver.
            Step(m_step, 10, 8);
            m_accumulated -= m_step;
            ++steps;
        } while (m_step <= m_accumulated);
        // Reached only when a step was run, so forces applied during a shorter update wait for the
        // next step.
        ClearForces();
    }
    // Runs once after the last step, so objects show the newest state and the steps in between are
    // not written out.
    for (b2Body* body = GetBodyList(); body != nullptr; body = body->GetNext()) {
        cPhysActor* actor = ActorOf(body);
        if (actor != nullptr && body->IsEnabled())
            actor->OnPhysicsTransformChanged();
    }
    return steps;
}

b2Body* cPhysScene::CreateConvexActor(cPhysActor* actor, const void* vertices, unsigned stride, unsigned count)
{
    std::vector<b2Vec2> points;
    points.reserve(count);
    const unsigned char* bytes = static_cast<const unsigned char*>(vertices);
    // Null vertices give no points; the body is still made, without a shape.
    for (unsigned i = 0; bytes != nullptr && i < count; ++i) {
        float xy[2];
        // Copies x and y only. Copying bytes avoids relying on the alignment that the stride and
        // offset happen to give.
        std::memcpy(xy, bytes + std::size_t(i) * stride, sizeof(xy));
        points.emplace_back(xy[0] * world_scale::g_PixelsToMeters, xy[1] * world_scale::g_PixelsToMeters);
    }

    b2BodyDef def;
    def.type = b2_dynamicBody;
    // Bodies start at the world origin; the object's own placement is not read here.
    def.position.Set(0.f, 0.f);
    def.angle = 0.f;
    def.linearVelocity.Set(0.f, 0.f);
    def.angularVelocity = 0.f;
    def.linearDamping = 0.5f;
    def.angularDamping = 0.f;
    def.allowSleep = true;
    def.awake = true;
    // Collisions and forces do not turn the body.
    def.fixedRotation = true;
    def.bullet = false;
    def.enabled = true;
    def.gravityScale = 1.f;
    def.userData.pointer = reinterpret_cast<uintptr_t>(actor);
    b2Body* body = CreateBody(&def);
    // Box2D refuses to create bodies while the world is locked, that is, during a step.
    if (body == nullptr)
        return nullptr;

    b2Polygon hull;
    if (ConvexHull(hull, points.data(), static_cast<int>(points.size()))) {
        std::vector<b2Vec2> corners = hull.GetVertexVecs();
        // Removes equal neighbours, comparing the last corner with the first as well. After an
        // erase the index stays, so the corner that moved up is compared too.
        for (std::size_t i = 0; i < corners.size() && corners.size() > 1;) {
            if (corners[i] == corners[(i + 1) % corners.size()])
                corners.erase(corners.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        if (corners.size() > static_cast<std::size_t>(kMaxCorners)) {
            LOG_WARNING("physics: a convex hull of %u corners is cut to the %d a shape can hold",
                        unsigned(corners.size()), kMaxCorners);
            ReduceCorners(corners, kMaxCorners);
        }
        // The shape's Set asserts on corners that make no area, so they are tested beforehand.
        if (corners.size() >= 3 && Box2DTakes(corners)) {
            b2PolygonShape shape;
            shape.Set(corners.data(), static_cast<int32>(corners.size()));
            shape.m_radius = 0.01f;
            b2FixtureDef fixture;
            fixture.shape = &shape;
            fixture.friction = 0.4f;
            fixture.restitution = 0.8f;
            fixture.density = 1.f;
            fixture.isSensor = false;
            fixture.filter.categoryBits = 1;
            // Accepts every category, and with group 0 the category and mask bits alone decide
            // about a collision.
            fixture.filter.maskBits = 0xFFFF;
            fixture.filter.groupIndex = 0;
            body->CreateFixture(&fixture);
        } else {
            LOG_WARNING("physics: the convex hull of %u points has no area; the body has no shape", count);
        }
    } else {
        LOG_WARNING("physics: %u points make no convex hull; the body has no shape", count);
    }

    b2MassData mass;
    mass.mass = 1.f;
    mass.center.Set(0.f, 0.f);
    mass.I = 1.f;
    // Must follow CreateFixture, which works the mass out from the density. This replaces the
    // result, so bodies weigh 1 kg with the centre at their origin, whatever the size of the hull.
    body->SetMassData(&mass);
    if (actor != nullptr) {
        // An actor has one body: a new shape replaces the old body.
        if (actor->m_body != nullptr && actor->m_body != body)
            actor->m_body->GetWorld()->DestroyBody(actor->m_body);
        actor->m_body = body;
    }
    return body;
}

// ---------------------------------------------------------------------------
// Engine
// ---------------------------------------------------------------------------

cPhysEngine2D::~cPhysEngine2D() = default;

void cPhysEngine2D::Init() { m_debugDraw.reset(new cBox2DDebugDraw()); }

void cPhysEngine2D::RegisterClasses()
{
    Singletone<cGameScene>::instance()->GetObjectFactory().RegisterClass<cGamePhysActor>();
}

void cPhysEngine2D::DrawDebug(cPhysScene& scene)
{
    // The drawer is made at the first use when Init has not been called.
    if (!m_debugDraw)
        Init();
    cGraphics* g = scene_graphics::Device();
    if (g != nullptr)
        g->EnableZBuffer(false);
    m_debugDraw->SetFlags(b2Draw::e_shapeBit | b2Draw::e_jointBit | b2Draw::e_aabbBit | b2Draw::e_pairBit |
                          b2Draw::e_centerOfMassBit);
    // The world stores this bare pointer, so the drawer has to live as long as the scene may draw
    // with it.
    scene.SetDebugDraw(m_debugDraw.get());
    scene.DebugDraw();
    if (g != nullptr)
        g->EnableZBuffer(true);
}
