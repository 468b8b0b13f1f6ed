#include "cursor.h"

#include "game_variables.h"
#include "graphics.h"
#include "model_controller.h"
#include "scene_graphics_bridge.h"
#include "shader_resource.h"

namespace {
const char* const kSettings[] = {"hardware_cursor", "system_cursor"};
}  // namespace

cCursor::cCursor()
{
    screen_reset();
    cGameVariables* vars = Singletone<cGameVariables>::instance();
    vars->RegisterFunctions<cCursor, bool>(kSettings[0], true, this, &cCursor::GetHardwareCursor,
                                           &cCursor::SetHardwareCursor);
    vars->RegisterFunctions<cCursor, bool>(kSettings[1], true, this, &cCursor::GetSystemCursor,
                                           &cCursor::SetSystemCursor);
}

cCursor::~cCursor()
{
    // The settings store may outlive the cursor: its two entries go back to
    // plain texts holding the current values.
    if (!Singletone<cGameVariables>::m_bReady)
        return;
    cGameVariables* vars = Singletone<cGameVariables>::sm_pInstance;
    for (const char* name : kSettings)
        vars->m_properties.Register(PropertyCollection::getNameId(name), std::make_shared<PropertyValueStore>());
}

void cCursor::screen_reset()
{
    const cGraphics* g = scene_graphics::Device();
    if (g == nullptr)
        return;
    const float width = static_cast<float>(g->GetScreenWidth());
    const float height = static_cast<float>(g->GetScreenHeight());
    if (width <= 0.f || height <= 0.f)
        return;
    m_camera.SetView(cMatrix4x4(cVector3d(0.f, 0.f, -1000.f)));
    m_camera.SetOrthoOffs(0.f, 0.f, width, height, 1.f, 2000.f);
}

void cCursor::add_cursor(const std::string& name, const std::string& model)
{
    // A fresh instance: nothing of an earlier model stays held.
    std::unique_ptr<cModelController>& entry = m_models[name];
    entry.reset(new cModelController());
    entry->Load(model);
    entry->apply_effect(res_ptr<cShaderResource>("default"));
}

void cCursor::add_cursor_offset(const std::string& name, const cVector3d& offset) { m_offsets[name] = offset; }

const cModelController* cCursor::GetModel(const std::string& name) const
{
    const auto it = m_models.find(name);
    return it != m_models.end() ? it->second.get() : nullptr;
}

bool cCursor::GetOffset(const std::string& name, cVector3d& offset) const
{
    const auto it = m_offsets.find(name);
    if (it == m_offsets.end())
        return false;
    offset = it->second;
    return true;
}

void cCursor::update(float)
{
    // Nothing is ever selected: no cursor follows the pointer.
}

void cCursor::render()
{
    if (m_selectedModel == nullptr || !m_shown || m_system)
        return;
    // No operation of this system selects and shows a cursor.
}
