#pragma once
// cModelRender: the render component that draws one model of a gscene file
// (a cModelController) for its object: geometry objects, buttons, check
// boxes, sliders, flashes and the other model-drawing types keep one as a
// member and point their render slot at it.
//
//     class cMyModelObject : public cGameObject {
//         cModelRender m_render;
//     public:
//         cMyModelObject(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
//         {
//             SetRender(&m_render);
//             m_render.set_object(this);
//         }
//         ~cMyModelObject() override { SetRender(nullptr); }
//     };
//     object->SetModel("props.crate");                       // loads the model
//     object->properties().SetVariable("intensive", "true");  // additive blending
//     object->animation().Play("open");
//
// Property words it answers for its object: "shader" (the shader resource
// every material draws with), "filter" ("true"/"linear" linear,
// "anisotropic", anything else point), "model", "intensive" (additive
// blending) and "alpha_blend" (blending on or off; off wins over
// "intensive").  The animation controls go to the model's animator on its
// layer 0 and do nothing without one.
//
// A highlighted object (highlight type 1) is drawn once more underneath, a
// little deeper, in a flat colour picked from the component's address.
#include <string>

#include "model_controller.h"
#include "object_render.h"

class cAnimator;

// The animation controls of a model instance, shared by the components that
// hold one.  Without an animator every operation does nothing and answers
// 0, false or the empty name.
namespace model_animation {

void Play(cModelControllerBase& model, const std::string& name);
void Stop(cModelControllerBase& model);
void Resume(cModelControllerBase& model);
void SetLoop(cModelControllerBase& model, const std::string& name, bool loop);
void SetLength(cModelControllerBase& model, const std::string& name, float length);
void SetTime(cModelControllerBase& model, float time);
void SetForward(cModelControllerBase& model, bool forward);
float Length(const cModelControllerBase& model);
float Time(const cModelControllerBase& model);
bool IsLooped(const cModelControllerBase& model);
bool IsForward(const cModelControllerBase& model);
bool IsPlaying(const cModelControllerBase& model);
const std::string& Name(const cModelControllerBase& model);
// Advances a playing animator by dt.  A stopped one is advanced by 0 (so
// it writes its vertices again) only when the instance's private vertex
// copy was lost and an animation is selected.
void Update(cModelController& model, float dt);

}  // namespace model_animation

class cModelRender : public cObjectRender {
public:
    // `load_textures_at_once`: SetModel loads the textures with the model
    // (else the first draw does, through Cach).
    explicit cModelRender(bool load_textures_at_once);
    // The scene's choice (cGameScene::GetModelTexturesWithModels; at once
    // when there is no scene).
    cModelRender();
    ~cModelRender() override;

    int OnSetUnregisteredProperty(int id, const std::string& text) override;

    float length() const override;
    float time() const override;
    void play(const std::string& name) override;
    void resume() override;
    void set_loop(const std::string& name, bool loop) override;
    void set_forward(bool forward) override;
    void set_time(float time) override;
    void set_progress(float progress) override;
    void stop() override;
    bool is_animation_playing(const std::string& name) const override;
    bool is_selected_animation(const std::string& name) const override;
    // Also makes picking and collision of the object use the model.
    void set_object(cGameObject* object) override;
    // True while the model's textures are not loaded.
    bool is_cached() const override;
    const std::string& animation_name() const override;
    bool is_animation_playing() const override;
    bool is_looped() const override;
    bool is_forward() const override;
    const cModelControllerBase* model() const override { return &m_model; }
    cModelControllerBase* model() override { return &m_model; }

    void Render() override;
    void Update(float dt) override;
    // The model's box becomes the object's local box (empty without a model).
    void UpdateBoundingBox() override;
    // Loads the model (resource.model), sets its blend state, the shader
    // "default" when the device runs shaders, and the object's box.
    void SetModel(const std::string& name) override;
    void set_length(const std::string& name, float length) override;
    void set_texture_offset(float u, float v) override;
    void Cach() override;

    // Every material of the model draws with the named shader resource.
    void SetShader(const std::string& name);
    // Blending on when "alpha_blend"; source alpha over one minus source
    // alpha, or onto one when "intensive".  One shared state for every
    // material.
    void UpdateBlendState();
    // The filter mode on the first material.
    void UpdateFilter();

    cModelController& controller() { return m_model; }
    int GetFilter() const { return m_filter; }

private:
    cModelController m_model;
    bool m_alphaBlend = true;
    bool m_intensive = false;
    int m_filter = 0;  // 0 point, 1 linear, 2 anisotropic
    bool m_loadTexturesAtOnce;
};
