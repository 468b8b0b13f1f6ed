#include "scene_graphics_bridge.h"

#include "bbox_render.h"
#include "graphics.h"
#include "graphics_material.h"
#include "model_controller.h"
#include "texture_resource.h"

namespace scene_graphics {

cGraphics* Device()
{
    return Singletone<cGraphics>::m_bReady ? Singletone<cGraphics>::sm_pInstance : nullptr;
}

void SetModelOpaque(cModelControllerBase* model, bool opaque)
{
    if (model == nullptr)
        return;
    for (cMaterialController& m : model->materials()) {
        GraphicsMaterial* material = m.material();
        if (material == nullptr)
            continue;
        if (opaque)
            material->m_flags |= GraphicsMaterial::FLAG_OPAQUE_WHEN_CONSTANT_OPAQUE;
        else
            material->m_flags &= ~static_cast<uint32_t>(GraphicsMaterial::FLAG_OPAQUE_WHEN_CONSTANT_OPAQUE);
    }
}

void ApplyModelEffect(cModelControllerBase* model, const res_ptr<cShaderResource>& shader)
{
    if (model != nullptr)
        model->apply_effect(shader);
}

void ReloadModelTextures(cModelControllerBase* model)
{
    if (model == nullptr)
        return;
    for (cMaterialController& m : model->materials()) {
        GraphicsMaterial* material = m.material();
        if (material == nullptr)
            continue;
        for (MaterialSampler& sampler : material->m_samplers) {
            if (!sampler.m_textureRes)
                continue;  // no resource (none, or a texture object given directly)
            // The resource now registered under the name (another language's
            // pack may hold a new one); the old reference goes.
            const std::string name = sampler.m_textureRes->GetName();
            const res_ptr<cTextureResource> fresh(name);
            sampler.SetTexture(fresh.get());
        }
    }
}

void DrawBoundingBox(const cBoundingBox& box, const cMatrix4x4& world, cGameObject* object)
{
    // A box that holds nothing has no outline.
    if (Device() == nullptr || box.IsEmpty())
        return;
    Singletone<BBoxRender>::instance()->Render(box, world, object);
}

}  // namespace scene_graphics
