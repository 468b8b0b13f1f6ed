/*
 * Draws a lit model in several passes over the same geometry. Render asks the light manager for
 * the lights that reach the world box, then for each pass sets a light's effect, binds its values
 * and calls DrawPass, which must come last. DrawPass holds a blending change for the length of one
 * draw and picks either the base class's draw or DrawTinted, for which Render boils each light
 * down to a single colour. The shader wrappers have to be filled by PostLoad first: with shaders
 * on, an object whose directional wrapper has no effect gets a plain draw.
 */
#include "game_geometry_ex.h"

#include <cstdlib>
#include <vector>

#include "game_scene.h"
#include "graphics.h"
#include "graphics_material.h"
#include "scene_graphics_bridge.h"
#include "shader_resource.h"
#include "string_utils.h"

const char cGameGeometryEx::sm_typeKey[] = "geometryex";

namespace {

// Keeps the materials' blending for one pass and puts it back after.
class cBlendSwap {
public:
    cBlendSwap(cModelControllerBase* model, bool additive)
    {
        // With nothing to swap, m_saved stays empty and the destructor leaves the materials alone.
        if (model == nullptr || !additive)
            return;
        // Adds source colour times source alpha to the target: 0.5 at alpha 0.4 over 0.3 gives
        // 0.5. The alpha factors zero and one keep the target's alpha as the first pass left it.
        BlendStateDesc add;
        add.enabled = true;
        add.colorSrc = render_state_values::kSrcAlpha;
        add.colorDst = render_state_values::kOne;
        add.alphaSrc = render_state_values::kZero;
        add.alphaDst = render_state_values::kOne;
        cGraphics* g = scene_graphics::Device();
        BlendState* state = g != nullptr ? g->CreateBlendState(add) : nullptr;
        for (cMaterialController& m : model->materials()) {
            GraphicsMaterial* material = m.material();
            if (material == nullptr)
                continue;
            m_saved.push_back({material, material->m_blendState, material->m_flags});
            material->m_blendState = state;
            // An opaque material would switch its blending off.
            material->m_flags &= ~static_cast<uint32_t>(GraphicsMaterial::FLAG_OPAQUE_WHEN_CONSTANT_OPAQUE);
        }
    }
    ~cBlendSwap()
    {
        for (const sSaved& s : m_saved) {
            s.material->m_blendState = s.state;
            s.material->m_flags = s.flags;
        }
    }
    // A copy would write the saved values back a second time, at the end of its own life.
    cBlendSwap(const cBlendSwap&) = delete;
    cBlendSwap& operator=(const cBlendSwap&) = delete;

private:
    struct sSaved {
        // Not owned, so the materials must outlive the pass.
        GraphicsMaterial* material;
        BlendState* state;
        uint32_t flags;
    };
    std::vector<sSaved> m_saved;
};

// How much of a light at `light` falls on a surface at `at` that faces the
// camera (normal -z), given its strength there.
float FacingStrength(const cVector3d& light, const cVector3d& at, float strength)
{
    cVector3d toLight = light - at;
    const float length = toLight.Length();
    // Cosine between the normal (0, 0, -1) and the direction to the light. A light at (3, 0, -4)
    // from the point has length 5 and facing 0.8, so strength 0.5 becomes 0.4. A light on the far
    // side counts 0, and one on the point itself counts 1, which avoids dividing by zero.
    const float facing = length > 0.00001f ? -toLight.z / length : 1.f;
    return strength * (facing > 0.f ? facing : 0.f);
}

sColor Tint(const sColor& colour, float strength)
{
    // Alpha stays 1 because the additive blend multiplies by it; scaling it too would count the
    // strength twice.
    return sColor(colour.r * strength, colour.g * strength, colour.b * strength, 1.f);
}

// The directional pass's light: the ambient light and the directional
// light's diffuse colour, each channel at most 1.
sColor AmbientAndDiffuse(const sColor& ambient, const sColor& diffuse)
{
    auto sum = [](float a, float b) { return a + b < 1.f ? a + b : 1.f; };
    return sColor(sum(ambient.r, diffuse.r), sum(ambient.g, diffuse.g), sum(ambient.b, diffuse.b), 1.f);
}

}  // namespace

cGameGeometryEx::cGameGeometryEx(const std::string& name, cGameObject* parent) : cGameGeometry(name, parent)
{
    properties().RegisterFunctions<cGameGeometryEx, std::string>("mat_specular", this, nullptr,
                                                                  &cGameGeometryEx::SetMaterialSpecular);
    properties().RegisterValue("lighting_z", m_lightingZ);
}

cGameGeometryEx::~cGameGeometryEx() = default;

const char* cGameGeometryEx::GetType() const { return sm_typeKey; }

void cGameGeometryEx::RegisterClass()
{
    Singletone<cGameScene>::instance()->GetObjectFactory().RegisterClass<cGameGeometryEx>();
}

void cGameGeometryEx::LoadLightShaders(const std::string& point, const std::string& line, const std::string& dir)
{
    m_pointShader.Load(res_ptr<cShaderResource>(point));
    m_lineShader.Load(res_ptr<cShaderResource>(line));
    m_dirShader.Load(res_ptr<cShaderResource>(dir));
}

// Only stores the shader; a lit Render puts it on the object when its passes are done.
void cGameGeometryEx::SetUnlitShader(const std::string& name) { m_unlitShader = name; }

void cGameGeometryEx::PostLoad()
{
    cGameGeometry::PostLoad();
    LoadLightShaders("m3_bump_point_light_default", "m3_bump_line_light_default", "m3_bump_dir_light_default");
    SetUnlitShader("default");
}

void cGameGeometryEx::SetMaterialSpecular(const std::string& text)
{
    // Set first, so a text with the wrong number of parts ends as white and not as the previous
    // colour.
    m_materialSpecular = sColor(1.f, 1.f, 1.f, 1.f);
    std::vector<std::string> parts;
    utils::split(text, ", ", parts);
    if (parts.size() != 3)
        return;
    m_materialSpecular.r = static_cast<float>(std::atof(parts[0].c_str()));
    m_materialSpecular.g = static_cast<float>(std::atof(parts[1].c_str()));
    m_materialSpecular.b = static_cast<float>(std::atof(parts[2].c_str()));
}

void cGameGeometryEx::Render() { Render(true); }

void cGameGeometryEx::Render(bool lit)
{
    cGraphics* g = scene_graphics::Device();
    const bool shaders = g != nullptr && g->IsShadersOn();
    // The missing effect matters only with shaders on, since the fixed pipeline draws from the
    // tint alone.
    if (!lit || !properties().HasFlag(cObjectProperty::FLAG_LIGHT_REC) || g == nullptr ||
        (shaders && m_dirShader.GetEffect() == nullptr)) {
        cGameGeometry::Render();
        return;
    }

    const cBoundingBox& box = geometry().GetWorldBBox();
    GraphicsEx::sLightList lights;
    GraphicsEx::cLightManager* manager = Singletone<GraphicsEx::cLightManager>::instance();
    manager->GetLights(box, lights);
    // The one point at which tint strengths are worked out; an empty box has no usable middle, so
    // the object's origin stands in.
    const cVector3d centre = box.IsEmpty() ? geometry().GetWorldMatrix().GetTranslation() : box.GetCenter();

    SetEffect(m_dirShader.GetShader(), false);
    m_dirShader.Bind(*lights.m_dir);
    m_dirShader.SetAmbient(manager->m_ambient);
    m_dirShader.SetMaterialSpecular(m_materialSpecular);
    DrawPass(false, AmbientAndDiffuse(manager->m_ambient, lights.m_dir->m_diffuse));

    // A missing point shader drops only these passes; the line lights below are still drawn.
    if (!lights.m_points.empty() && (!shaders || m_pointShader.GetEffect() != nullptr)) {
        SetEffect(m_pointShader.GetShader(), false);
        // Makes a point light's z relative to the object: with the object at z 10 and lighting_z 2
        // the offset is 8, so a light at z -5 counts as being at 3.
        const float offset = geometry().GetWorldMatrix().GetTranslation().z - m_lightingZ;
        for (GraphicsEx::cPointLight* light : lights.m_points) {
            m_pointShader.Bind(*light, offset);
            m_pointShader.SetMaterialSpecular(m_materialSpecular);
            const cVector3d at(light->m_position.x, light->m_position.y, light->m_position.z + offset);
            const float strength = GraphicsEx::Attenuation(light->m_attenuation, (at - centre).Length());
            DrawPass(true, Tint(light->m_diffuse, FacingStrength(at, centre, strength)));
        }
    }

    if (!lights.m_lines.empty() && (!shaders || m_lineShader.GetEffect() != nullptr)) {
        SetEffect(m_lineShader.GetShader(), false);
        for (GraphicsEx::cLineLight* light : lights.m_lines) {
            m_lineShader.Bind(*light);
            m_lineShader.SetMaterialSpecular(m_materialSpecular);
            // Falloff uses the nearest point of the segment, the angle its middle. For a line from
            // (-10, 0, -3) to (10, 0, -3) and a centre at (8, 0, 0), the distance is 3, while
            // facing is 3 / 8.54, about 0.35.
            const float d = GraphicsEx::DistanceToSegment(centre, light->m_start, light->m_end);
            const cVector3d middle = (light->m_start + light->m_end) * 0.5f;
            const float strength = GraphicsEx::Attenuation(light->m_attenuation, d);
            DrawPass(true, Tint(light->m_diffuse, FacingStrength(middle, centre, strength)));
        }
    }

    // Without this a later plain draw would still use the last light's shader.
    SetEffect(m_unlitShader, false);
}

void cGameGeometryEx::DrawPass(bool additive, const sColor& tint)
{
    cObjectRender* render = GetRender();
    // Lives to the end of the function, so the materials get their own blending back only after
    // the draw.
    cBlendSwap blend(render != nullptr ? render->model() : nullptr, additive);
    cGraphics* g = scene_graphics::Device();
    // DrawTinted draws through m_render, so it fits only while that is the render in use; another
    // one takes the base draw, without the tint.
    if (g != nullptr && !g->IsShadersOn() && render == &m_render)
        DrawTinted(tint);
    else
        cGameGeometry::Render();
}

void cGameGeometryEx::DrawTinted(const sColor& tint)
{
    cModelController& model = m_render.controller();
    cGraphics* g = scene_graphics::Device();
    if (model.model() == nullptr || g == nullptr)
        return;
    if (!model.textures_loaded())
        m_render.Cach();
    const bool depthWrite = g->IsZWriteEnabled();
    // When the device's default is depth writing off, the setting is neither changed here nor
    // restored below.
    const bool chooseDepthWrite = !g->GetDefaultDepthWriteOff();
    if (chooseDepthWrite)
        g->EnableZWrite(properties().HasFlag(cObjectProperty::FLAG_OPAQUE));
    g->SetWorldMatrix(geometry().GetWorldMatrix());
    // The tint's alpha of 1 leaves the object's own transparency as it is.
    model.render(geometry().GetWorldColor() * tint);
    if (chooseDepthWrite)
        g->EnableZWrite(depthWrite);
}
