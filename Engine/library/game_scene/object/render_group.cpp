/*
 * Draws a subtree as a single entry of the scene's render list. PreRender normally adds just the
 * group itself; Render then sets m_collecting and passes m_list to the host, and a PreRender call
 * made during that time fills m_list with the contents instead.
 */
#include "render_group.h"

#include "camera.h"
#include "graphics.h"
#include "scene_graphics_bridge.h"
#include "scene_host.h"

const char GameRenderGroupObject::sm_typeKey[] = "render_group";

GameRenderGroupObject::GameRenderGroupObject(const std::string& name, cGameObject* parent)
    : cGameObject(name, parent)
{
    m_list.reserve(100);
}

GameRenderGroupObject::~GameRenderGroupObject() = default;

const char* GameRenderGroupObject::GetType() const { return sm_typeKey; }

void GameRenderGroupObject::PreRender(std::vector<sRenderData>& list, const cCamera*& camera)
{
    if (!m_collecting) {
        list.push_back(sRenderData(this, camera, 0));
        return;
    }
    m_list.clear();
    cGameObject::PreRender(m_list, camera, false);
}

void GameRenderGroupObject::Render()
{
    if (m_collecting) {
        // The group as an entry of its own list (a highlight): its own part.
        cGameObject::Render();
        return;
    }
    cGraphics* g = scene_graphics::Device();
    iSceneHost* host = GetSceneHost();
    if (g == nullptr || host == nullptr)
        return;
    cCamera* remembered = g->GetCurrentCamera();
    cLifeGuard life(this);
    m_collecting = true;
    host->Render(this, m_list, remembered);
    // Drawing may destroy the group, so its members are reset only if it is still alive.
    if (!life)
        return;
    m_list.clear();
    m_collecting = false;
    // Puts the earlier camera back if drawing left another one current.
    if (remembered != nullptr && g->GetCurrentCamera() != remembered)
        remembered->ApplyCamera();
}
