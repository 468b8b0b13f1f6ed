/*
 * Three scene objects that each own a render component and lend it to the base object: a plain
 * model, a model that blinks, and a clipping rectangle for a subtree. The constructors attach
 * m_render and the destructors detach it while it still exists. cGameFlash switches its alpha from
 * a timer in Update, while cGameClipPlane puts its own camera in place of the caller's during
 * PreRender.
 */
#include "game_geometry.h"

#include "graphics.h"
#include "math_lib.h"
#include "scene_graphics_bridge.h"

const char cGameGeometry::sm_typeKey[] = "geometry";
const char cGameFlash::sm_typeKey[] = "flash";
const char cGameClipPlane::sm_typeKey[] = "clip_rect";

// ---------------------------------------------------------------------------
// cGameGeometry
// ---------------------------------------------------------------------------

cGameGeometry::cGameGeometry(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    SetRender(&m_render);
    m_render.set_object(this);
}

cGameGeometry::~cGameGeometry()
{
    // The component goes before the base part: nothing may reach it later.
    SetRender(nullptr);
}

const char* cGameGeometry::GetType() const { return sm_typeKey; }

void cGameGeometry::PreRender(std::vector<sRenderData>& list, const cCamera*& camera)
{
    // SetRender can have put another component in place; m_render then says nothing about what is
    // drawn, so the base decides alone.
    if (GetRender() != &m_render) {
        cGameObject::PreRender(list, camera);
        return;
    }
    const bool loaded = m_render.is_cached() || !m_render.model()->materials().empty();
    cGameObject::PreRender(list, camera, loaded);
}

// ---------------------------------------------------------------------------
// cGameFlash
// ---------------------------------------------------------------------------

cGameFlash::cGameFlash(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    SetRender(&m_render);
    m_render.set_object(this);
    properties().RegisterValue("manual", m_manual);
    properties().RegisterValue("visible_time", m_visibleTime);
    properties().RegisterValue("random_min", m_randomMin);
    properties().RegisterValue("random_max", m_randomMax);
    properties().RegisterFunctions<cGameFlash, bool>("show_model", this, nullptr, &cGameFlash::OnShowModel);
}

cGameFlash::~cGameFlash() { SetRender(nullptr); }

const char* cGameFlash::GetType() const { return sm_typeKey; }

float cGameFlash::RandomWait() const
{
    // With 2, 5 and a draw of 0.5 the wait is 3.5. If the maximum is not above the minimum, the
    // minimum is used as it is.
    if (m_randomMax > m_randomMin)
        return m_randomMin + math_lib::frand() * (m_randomMax - m_randomMin);
    return m_randomMin;
}

void cGameFlash::Show(bool shown)
{
    m_shown = shown;
    // Hiding only sets the alpha to 0 and leaves the visibility flag alone. The local colour is
    // overwritten with white either way.
    geometry().SetLocalColor(sColor(1.f, 1.f, 1.f, shown ? 1.f : 0.f));
}

void cGameFlash::Update(float dt)
{
    m_timer -= dt;
    if (m_timer < 0.f) {
        // In manual mode the timer only ever hides; the model comes back through "show_model".
        if (m_manual) {
            Show(false);
            m_timer = RandomWait();
        } else {
            Show(!m_shown);
            // m_shown already holds the new state here: a model just shown stays for visible_time,
            // one just hidden waits a random time.
            m_timer = m_shown ? m_visibleTime : RandomWait();
        }
    }
    cGameObject::Update(dt);
}

// The value is ignored, so setting "show_model" to false shows the model too.
void cGameFlash::OnShowModel(const bool&)
{
    m_timer = m_visibleTime;
    Show(true);
}

// ---------------------------------------------------------------------------
// cGameClipPlane
// ---------------------------------------------------------------------------

cGameClipPlane::cGameClipPlane(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    SetRender(&m_render);
    m_render.set_object(this);
}

cGameClipPlane::~cGameClipPlane()
{
    SetRender(nullptr);
    // The device must not keep a camera that is gone as its current one.
    if (cGraphics* g = scene_graphics::Device())
        if (g->GetCurrentCamera() == &m_camera)
            g->SetCurrentCamera(nullptr);
}

const char* cGameClipPlane::GetType() const { return sm_typeKey; }

void cGameClipPlane::PreRender(std::vector<sRenderData>& list, const cCamera*& camera)
{
    if (m_render.is_cached())
        m_render.Cach();
    // Works on a copy, so the clip rectangle does not end up in the caller's camera. With a null
    // camera the previous copy stays in use.
    if (camera != nullptr)
        m_camera = *camera;
    const cBoundingBox& world = geometry().GetWorldBBox();
    if (world.IsEmpty()) {
        // Without a model there is no rectangle: the subtree is clipped away.
        m_camera.SetClipRect(true, sRect());
    } else {
        m_camera.SetClipRect(true, cBoundingBox(cVector3d(world.min.x, world.min.y, 0.f),
                                                cVector3d(world.max.x, world.max.y, 1.f)));
    }
    // The camera pointer is passed by reference: the subtree sees m_camera, and the caller's
    // pointer is put back so that objects prepared afterwards are not clipped.
    const cCamera* caller = camera;
    camera = &m_camera;
    cGameObject::PreRender(list, camera);
    camera = caller;
}
