#pragma once
// cRenderTargetRender: the render component that draws part of the scene
// into an off-screen texture and then shows that texture, on a quad over the
// screen or on a model of its own (an animated sheet that bends the
// picture).  The "render_target" and "camera_screen" objects use it:
//
//     render.RenderBegin(0x00000000);          // a pooled target, cleared
//     scene->Render(subtree, list, camera);    // the subtree goes into it
//     render.RenderEnd();                      // popped, shown tinted
//
// The picture is shown with premultiplied-alpha blending (what was drawn
// onto the cleared target is premultiplied already) and tinted once by the
// alpha of the component's colour, so fading the owner fades the finished
// picture, not each child.  With a viewport of its own the component draws
// into that corner of the target only and shows just that corner.
//
// Every target a draw takes it gives back in the same draw: RenderEnd pops
// exactly what RenderBegin pushed.  Property word of its object: "filter"
// (the model's first material: "true"/"linear", "anisotropic", else point).
#include <memory>
#include <string>

#include "gles_graphics_object.h"
#include "model_controller.h"
#include "object_render.h"

class cCamera;
class cTexture;
class GraphicsMaterial;

class cRenderTargetRender : public cObjectRender {
public:
    cRenderTargetRender();
    ~cRenderTargetRender() override;

    // Animations of the model (nothing without one); resume and set_progress
    // do nothing, no animation counts as selected and the name is empty.
    float length() const override;
    float time() const override;
    void play(const std::string& name) override;
    void resume() override { }
    void set_loop(const std::string& name, bool loop) override;
    void set_time(float time) override;
    void set_progress(float) override { }
    void stop() override;
    bool is_animation_playing(const std::string& name) const override;
    bool is_selected_animation(const std::string&) const override { return false; }
    const std::string& animation_name() const override { return m_empty; }
    bool is_animation_playing() const override;
    bool is_looped() const override;
    // Registers "filter" on the object.
    void set_object(cGameObject* object) override;
    const cModelControllerBase* model() const override;
    cModelControllerBase* model() override;

    // Nothing: all drawing happens between RenderBegin and RenderEnd.
    void Render() override { }
    void Update(float dt) override;
    void UpdateBoundingBox() override;
    // Loads the model that shows the picture (its first material draws
    // with the shader "default"); a name that loads nothing leaves none.
    void SetModel(const std::string& name) override;
    void set_length(const std::string& name, float length) override;
    void set_texture_offset(float u, float v) override;

    // Starts drawing into a pooled screen-sized target (pushed), or into
    // `texture` (made current, nothing pushed): cleared to `clear` (AARRGGBB),
    // depth 1, stencil 0; the device's current camera applied again, then
    // the component's viewport (limited to the target) made current.
    virtual void RenderBegin(unsigned long clear);
    // Pops the target RenderBegin pushed and shows it (nothing when it
    // pushed none).
    virtual void RenderEnd();
    virtual void RenderBegin(unsigned long clear, cTexture* texture);
    // With a texture: returns to the target below and shows the texture;
    // without: RenderEnd().
    virtual void RenderEnd(cTexture* texture);
    // Shows the texture: on the full-screen quad without a model, else on
    // the model at the owner's place, tinted by the colour's alpha.
    virtual void RenderSelf(cTexture* texture);
    virtual void SetColor(const sColor& color) { m_color = color; }
    // After the subtree was drawn into the target: `camera` goes on again
    // when the subtree changed the device's current camera, then
    // RenderEnd(texture) with the depth test off.
    void EndPicture(cTexture* texture, cCamera* camera);

    // The part of the target to draw into (width or height 0: all of it).
    void SetViewport(const sViewport& viewport) { m_viewport = viewport; }
    const sViewport& GetViewport() const { return m_viewport; }
    void SetFilter(const std::string& text);
    const sColor& GetColor() const { return m_color; }

    // The depth of the device's render-target stack (0 without a device).
    static int TargetDepth();
    // Pushes `count` pooled screen-sized targets, each cleared to `clear`.
    static void PushTargets(int count, unsigned long clear);
    // Pops `count` targets (as far as the stack holds them).
    static void PopTargets(int count);
    bool HasModel() const { return m_model.model() != nullptr; }

private:
    cModelController m_model;
    std::shared_ptr<GraphicsMaterial> m_material;
    sColor m_color{1.f, 1.f, 1.f, 1.f};
    sViewport m_viewport{0, 0, 0, 0, 0.f, 1.f};
    sViewport m_savedViewport{0, 0, 0, 0, 0.f, 1.f};
    int m_pushed = 0;  // targets RenderBegin pushed that RenderEnd has not popped
};

// The update of an object that draws its subtree off screen.  Its colour is
// handed to the component and the owner takes its parent's colour for the
// frame, so its children are drawn untinted and the picture is tinted once.
// The owner's own colour comes back at the next update (unless something
// set a new one meanwhile), so a colour set once keeps tinting every frame.
// Targets the subtree's update leaves on the device's stack are popped.
//
//     m_tint.Restore(this);
//     cGameObject::Update(dt);
//     m_targetDepthChange = m_tint.Take(this, m_render);
class cPictureTint {
public:
    // Before the owner's update: puts its own colour back and notes the
    // depth of the render-target stack.
    void Restore(cGameObject* owner);
    // After the owner's update: recomputes the subtree, hands the colour
    // to the component, gives the owner its parent's colour and pops the
    // targets pushed since Restore.  Answers how many those were.
    int Take(cGameObject* owner, cRenderTargetRender& render);

private:
    sColor m_own{1.f, 1.f, 1.f, 1.f};
    sColor m_written{1.f, 1.f, 1.f, 1.f};
    bool m_taken = false;
    int m_depth = 0;
};
