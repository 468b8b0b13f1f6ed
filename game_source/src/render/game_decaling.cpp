/*
 * Draws geometry together with a decal texture that the object owns as a render target. PostLoad
 * sizes the texture and an orthographic camera from the local bounding box and looks up the shader
 * variables. Render makes sure the texture has been cleared, hands it and the world-to-decal
 * matrix to the unlit or the light shaders, and then calls the base class to draw. Objects add
 * themselves to the manager on construction and leave it on destruction.
 */
#include "game_decaling.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "game_scene.h"
#include "graphics.h"
#include "scene_graphics_bridge.h"
#include "shader_resource.h"
#include "texture.h"

const char cGameDecalingObject::sm_typeKey[] = "decaling_object";

namespace {

constexpr int kDecalUnit = 1;

cShaderVariable VariableOf(const res_ptr<cShaderResource>& shader, const char* name)
{
    // A shader that is absent or has no effect yields a default variable, so nothing is looked up
    // through a null pointer.
    cShaderEffect* effect = shader ? shader->GetEffect() : nullptr;
    return effect != nullptr ? effect->GetVariable(name) : cShaderVariable();
}

}  // namespace

// ---------------------------------------------------------------------------
// Manager

void cGameDecalingManager::RegisterClass()
{
    Singletone<cGameScene>::instance()->GetObjectFactory().RegisterClass<cGameDecalingObject>();
}

void cGameDecalingManager::Remove(cGameDecalingObject* object)
{
    const auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it != m_objects.end())
        m_objects.erase(it);
}

// ---------------------------------------------------------------------------
// Object

cGameDecalingObject::cGameDecalingObject(const std::string& name, cGameObject* parent)
    : cGameGeometryEx(name, parent)
{
    Singletone<cGameDecalingManager>::instance()->Add(this);
}

cGameDecalingObject::~cGameDecalingObject()
{
    // The ready flag and the static pointer are used instead of instance(), so an object destroyed
    // after the manager does not call into it.
    if (Singletone<cGameDecalingManager>::m_bReady)
        Singletone<cGameDecalingManager>::sm_pInstance->Remove(this);
    delete m_texture;
}

const char* cGameDecalingObject::GetType() const { return sm_typeKey; }

void cGameDecalingObject::PostLoad()
{
    cGameGeometry::PostLoad();
    geometry().MarkBBoxChanged();
    const cBoundingBox& box = geometry().GetLocalBBox();
    const cVector3d size = box.IsEmpty() ? cVector3d() : box.GetSize();
    // The texture size drops fractions while the camera covers the full box: 120.7 by 64.2 gives a
    // texture of 120 by 64. A side shorter than 1 gives no texture at all.
    const int width = static_cast<int>(size.x);
    const int height = static_cast<int>(size.y);
    m_camera.SetOrthoOffs(box.IsEmpty() ? 0.f : box.min.x, box.IsEmpty() ? 0.f : box.min.y, size.x, size.y, 1.f,
                          2000.f);
    delete m_texture;
    m_texture = nullptr;
    // The flag belongs to the old texture; without this reset the new one would never be cleared.
    m_textureCleared = false;
    if (width > 0 && height > 0)
        m_texture = new cTexture(width, height, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_RENDER_TARGET);
    cGraphics* g = scene_graphics::Device();
    // Loading may run on another thread, where the clear is left out; Render then does it before
    // its first draw.
    if (g != nullptr && g->IsRenderThread())
        ClearTexture();

    m_decalShader = "default_decal";
    m_decalTexture = VariableOf(m_decalShader, "g_TextureDecal");
    m_worldToDecal = VariableOf(m_decalShader, "g_WorldToDecal");
    m_decalTime = VariableOf(m_decalShader, "g_Time");
    m_prepareShader = "decal_prepare";
    m_prepareTexture = VariableOf(m_prepareShader, "g_TextureDecal");
    m_projectToRT = VariableOf(m_prepareShader, "g_ProjectToRT");
    m_projectDecal = VariableOf(m_prepareShader, "g_ProjectDecal");
    m_decalPos = VariableOf(m_prepareShader, "g_DecalPos");

    m_decalMatrix = geometry().GetLocalMatrix();
    properties().SetVariable("filter", "true");
    LoadLightShaders("m3_bump_point_light_decals", "m3_bump_line_light_decals", "m3_bump_dir_light_decals");
    SetUnlitShader("default_decal");
    SetEffect(m_unlitShader, false);
}

void cGameDecalingObject::ClearTexture()
{
    cGraphics* g = scene_graphics::Device();
    if (m_texture == nullptr || g == nullptr || m_textureCleared)
        return;
    // Set only once a texture and a device exist, so a call that came too early is made up for by
    // a later one.
    m_textureCleared = true;
    // Scissoring would limit the clear to its rectangle, so it is turned off for the clear and the
    // previous rasterizer state is put back afterwards.
    RasterizerState* raster = g->GetCurrentRasterizerState();
    g->EnableScissor(false);
    g->PushRT(m_texture);
    g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, 0x00000000u, 1.f, 0);
    g->PopRT();
    if (raster != nullptr)
        g->SetRasterizerState(raster);
}

void cGameDecalingObject::Update(float dt)
{
    // Runs from 0 to 1 over 10 units of dt and then restarts at 0, dropping any excess.
    m_time += 0.1f * dt;
    if (m_time > 1.f)
        m_time = 0.f;
    cGameGeometryEx::Update(dt);
}

void cGameDecalingObject::PreRender(std::vector<sRenderData>&, const cCamera*&) { }

cMatrix4x4 cGameDecalingObject::WorldToDecal() const
{
    // Factors apply from left to right: the inverse takes a world point into the object's space,
    // then the camera projects the local box that the texture covers.
    return geometry().inverse() * m_camera.GetProjectionMatrix();
}

void cGameDecalingObject::Render()
{
    ClearTexture();
    const cMatrix4x4 worldToDecal = WorldToDecal();
    m_decalTime.SetValue(m_time);
    if (m_texture != nullptr)
        m_texture->select(kDecalUnit);
    m_decalTexture.SetTextureId(kDecalUnit);
    // Without the light flag the variable found in PostLoad is enough. With it, any of the three
    // light shaders may do the drawing, so each receives the matrix and the texture unit, looked
    // up by name on each draw.
    if (!properties().HasFlag(cObjectProperty::FLAG_LIGHT_REC)) {
        m_worldToDecal.SetValue(worldToDecal);
    } else {
        for (GraphicsEx::cLightShader* shader :
             {static_cast<GraphicsEx::cLightShader*>(&m_pointShader), static_cast<GraphicsEx::cLightShader*>(&m_lineShader),
              static_cast<GraphicsEx::cLightShader*>(&m_dirShader)}) {
            VariableOf(shader->GetShader(), "g_WorldToDecal").SetValue(worldToDecal);
            VariableOf(shader->GetShader(), "g_TextureDecal").SetTextureId(kDecalUnit);
        }
    }
    cGameGeometryEx::Render();
}
