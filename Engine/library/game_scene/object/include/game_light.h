#pragma once
// cGameLight, the scene object type "scene_light": a point light that
// follows the object and lights the frames in which the render pass's
// collection reaches the object (the object and all its ancestors visible;
// its own transparency or the camera's view do not matter).  Of the lights
// seen in a frame the first eight get the hardware's light slots.
//
//     <scene_light name="sun" diffuse="1 0.9 0.8" local="... 0 0 -300"/>
//
// The light is the object's entry of the scene's light list, made with the
// object and destroyed with it (which frees its slot).  Without a scene the
// object has no light.
#include <string>
#include <vector>

#include "game_object.h"
#include "game_scene.h"

class cGameLight : public cGameObject {
public:
    static const char sm_typeKey[];  // "scene_light"
    cGameLight(const std::string& name, cGameObject* parent);

    const char* GetType() const override;
    // The light takes the object's world matrix and is marked seen, then
    // the base collection runs.
    void PreRender(std::vector<sRenderData>& list, const cCamera*& camera) override;
    void Update(float dt) override;

    // The diffuse colour ("diffuse"), alpha 1.
    void SetDiffuse(const cVector3d& colour);

    // The frame's light passes of the scene's light list.
    static void ClearLights();
    static void EnableLights();

    // Null without a scene.
    cLight* GetLight() const { return m_entry != nullptr ? &m_entry->light : nullptr; }

protected:
    ~cGameLight() override;

private:
    cGameScene::sSceneLight* m_entry = nullptr;
};
