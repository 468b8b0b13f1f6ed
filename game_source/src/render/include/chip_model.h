#pragma once
// cChipModel: the visible model of a chip (a "geometry" object the chip
// makes under its jerker from the chip's template).  It draws with a
// material of its own and, while the chip is tracked as moving, with the
// motion-blur shader "m3_chip_blur", which smears the texture along the
// chip's screen velocity.
//
//     cChipModel* model = new cChipModel("model", jerker);
//     model->Load(scene->get_by_name("chips/redchip", nullptr));  // PostLoad makes the material
//     model->SetTracking(true);        // a match starts: measure the velocity
//     model->SetBlurScale(4.f);        // and smear harder
//     model->ClearVelocity();          // back in the pool: sharp again
//
// The velocity is measured in Update (x and y of the world position, z 0)
// while tracking is on and kept while it is off.  The blur starts one
// frame late: a draw decides from the velocity whether the next one blurs.
// The blur's step in texture coordinates is the velocity times the blur
// scale times 0.000001, at most 0.0005 either way (texture v runs against
// world y).  Without shaders (OpenGL ES 1.1) the chip draws sharp with its
// material (texture times constant colour).
#include <memory>
#include <string>

#include "game_geometry.h"
#include "resource_manager.h"

class GraphicsMaterial;
class cShaderResource;

class cChipModel : public cGameGeometry {
public:
    cChipModel(const std::string& name, cGameObject* parent);

    // Makes the chip's material from the texture of the model's first
    // material (one filtered stage: texture times constant colour, shader
    // "default"); a model without materials keeps none.
    void PostLoad() override;
    // Base update, then the velocity (only for dt > 0).
    void Update(float dt) override;
    // Chooses the shader, puts the chip's material into the model's first
    // slot and draws.
    void Render() override;

    void SetTracking(bool on) { m_tracking = on; }
    bool IsTracking() const { return m_tracking; }
    void SetBlurScale(float scale) { m_blurScale = scale; }
    float GetBlurScale() const { return m_blurScale; }
    // Velocity 0 and tracking off (the chip's pool entry).
    void ClearVelocity();
    const cVector3d& GetVelocity() const { return m_velocity; }
    // Whether the last draw left the next one blurring.
    bool IsBlurring() const { return m_blurring; }
    // The blur step a velocity and scale give ("g_TexCoordInc").
    static cVector2d BlurStep(const cVector3d& velocity, float scale);

    const std::shared_ptr<GraphicsMaterial>& GetMaterial() const { return m_material; }

protected:
    ~cChipModel() override;

private:
    std::shared_ptr<GraphicsMaterial> m_material;
    std::shared_ptr<GraphicsMaterial> m_own;  // the model's first material
    res_ptr<cShaderResource> m_blurShader;
    res_ptr<cShaderResource> m_defaultShader;
    cVector3d m_previous;
    cVector3d m_velocity;
    float m_blurScale = 1.f;
    bool m_blurring = false;
    bool m_tracking = false;
};
