#pragma once
// The model objects of the scene:
//
// cGameGeometry ("geometry"): a plain object drawn by a cModelRender; the
// base of the water object and the physics actor.  It is collected for
// drawing only once its model is loaded.
//
// cGameFlash ("flash"): a model that blinks.  Automatic, it hides at its
// first update, then shows for "visible_time" seconds (0.3) after hidden
// waits drawn between "random_min" and "random_max" (5 and 10 s); with
// "manual" it stays hidden except for "visible_time" after each write of
// "show_model".  Shown means colour (1, 1, 1, 1), hidden (1, 1, 1, 0).
//
// cGameClipPlane ("clip_rect"): draws its subtree clipped to the x and y
// extent of its own model's world box (the model itself is not drawn).  A
// clip rectangle inside another clips to its own rectangle only.
//
//     <geometry name="crate" model="props.crate"/>
//     <flash name="glint" model="fx.glint" manual="true"/>
//     <clip_rect name="window" model="ui.window_area"> ... </clip_rect>
#include <string>
#include <vector>

#include "camera.h"
#include "game_object.h"
#include "model_render.h"

class cGameGeometry : public cGameObject {
public:
    static const char sm_typeKey[];  // "geometry"
    cGameGeometry(const std::string& name, cGameObject* parent);

    const char* GetType() const override;
    // Collected while its own model render holds a loaded model (another
    // render component: as any object).
    void PreRender(std::vector<sRenderData>& list, const cCamera*& camera) override;

    cModelRender& render() { return m_render; }
    const cModelRender& render() const { return m_render; }

protected:
    ~cGameGeometry() override;

    cModelRender m_render;
};

class cGameFlash : public cGameObject {
public:
    static const char sm_typeKey[];  // "flash"
    cGameFlash(const std::string& name, cGameObject* parent);

    const char* GetType() const override;
    // Counts the timer down and shows or hides the model when it runs out,
    // then the base update.
    void Update(float dt) override;
    // Shows the model now for the visible time, whatever the value.
    void OnShowModel(const bool& value);

    bool IsShown() const { return m_shown; }
    float GetTimer() const { return m_timer; }
    cModelRender& render() { return m_render; }

protected:
    ~cGameFlash() override;

private:
    float RandomWait() const;
    void Show(bool shown);

    cModelRender m_render;
    float m_timer = 0.f;
    float m_visibleTime = 0.3f;
    float m_randomMin = 5.f;
    float m_randomMax = 10.f;
    bool m_shown = true;
    bool m_manual = false;
};

class cGameClipPlane : public cGameObject {
public:
    static const char sm_typeKey[];  // "clip_rect"
    cGameClipPlane(const std::string& name, cGameObject* parent);

    const char* GetType() const override;
    // Draws nothing: the model only gives the rectangle.
    void Render() override { }
    // Collects the subtree with a copy of the incoming camera that clips to
    // the object's box.
    void PreRender(std::vector<sRenderData>& list, const cCamera*& camera) override;

    const cCamera& GetClipCamera() const { return m_camera; }
    cModelRender& render() { return m_render; }

protected:
    ~cGameClipPlane() override;

private:
    cCamera m_camera;
    cModelRender m_render;
};
