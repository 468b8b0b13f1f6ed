/*
 * Draws its subtree into a picture of its own while it is active, and acts as a plain object
 * otherwise. In the normal pass PreRender lists only this object; Render then enters DoRender,
 * which runs a nested host pass with m_collecting set, and in that pass PreRender hands on the
 * children.
 */
#include "game_render_target.h"

#include <algorithm>

#include "camera.h"
#include "graphics.h"
#include "scene_graphics_bridge.h"
#include "scene_host.h"

const char cGameRenderTarget::sm_typeKey[] = "render_target";

cGameRenderTarget::cGameRenderTarget(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    SetRender(&m_render);
    m_render.set_object(this);
    SetSort(5);
    cObjectProperty& p = properties();
    p.RegisterValue("force", m_force);
    p.RegisterValue("fill_color", m_fillColor);
    p.RegisterValue("auto_size", m_autoSize);
    p.RegisterValue("clear_z", m_clearZ);
}

cGameRenderTarget::~cGameRenderTarget() { SetRender(nullptr); }

const char* cGameRenderTarget::GetType() const { return sm_typeKey; }

bool cGameRenderTarget::IsActive() const { return m_force || m_render.is_animation_playing(); }

void cGameRenderTarget::Update(float dt)
{
    // What Take changed in the last update is put back before the subtree updates, and taken again
    // afterwards if the object is active.
    m_tint.Restore(this);
    cLifeGuard life(this);
    cGameObject::Update(dt);
    if (life)
        m_targetDepthChange = IsActive() ? m_tint.Take(this, m_render) : 0;
}

void cGameRenderTarget::PreRender(std::vector<sRenderData>& list, const cCamera*& camera)
{
    if (!IsActive()) {
        cGameObject::PreRender(list, camera);
        return;
    }
    // Without this flag the object would list itself again inside its own draw and never reach its
    // children.
    if (!m_collecting) {
        list.push_back(sRenderData(this, camera, 0));
        return;
    }
    PreRenderChildren(list, camera);
}

void cGameRenderTarget::Render()
{
    if (IsActive())
        DoRender(nullptr);
}

void cGameRenderTarget::DoRender(cTexture* texture)
{
    cGraphics* g = scene_graphics::Device();
    iSceneHost* host = GetSceneHost();
    if (g == nullptr || host == nullptr)
        return;
    // As many targets as the subtree's update left on the stack, cleared to
    // the fill colour; they are given back at the end of this draw.
    const int extra = std::max(0, m_targetDepthChange);
    // A negative depth change counts as 0. PopTargets below gets the same number, which keeps the
    // stack balanced.
    cRenderTargetRender::PushTargets(extra, m_fillColor);
    g->EnableScissor(false);
    cCamera* remembered = g->GetCurrentCamera();

    m_render.RenderBegin(m_fillColor, texture);
    m_list.clear();
    m_collecting = true;
    host->Render(this, m_list, remembered);
    m_collecting = false;
    cGameObject::Render();

    m_render.EndPicture(texture, remembered);

    cRenderTargetRender::PopTargets(extra);
}
