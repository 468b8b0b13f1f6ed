/*
 * Registers the scene object types with a creator and defines the few members that three of the
 * simpler types need. RegisterSceneObjectTypes makes one RegisterClass call per type, and
 * shaders_on decides whether two of them take part. The target objects here supply just a type
 * key, while the clear_z object also connects a render component to itself for as long as it
 * lives.
 */
#include "scene_object_types.h"

#include "game_button.h"
#include "game_camera.h"
#include "game_checkbox.h"
#include "game_edit.h"
#include "game_focus_group.h"
#include "game_geometry.h"
#include "game_light.h"
#include "game_particle_objects.h"
#include "game_post_effect.h"
#include "game_render_target.h"
#include "game_slider.h"
#include "game_sound_control.h"
#include "game_subscene.h"
#include "game_system_text.h"
#include "game_text.h"
#include "game_texture_animation.h"
#include "game_water2d.h"
#include "ios_ad.h"
#include "render_group.h"

// The keys are static arrays, so the pointer GetType hands out stays valid without anyone owning
// or freeing it.
const char cGameTargetObject::sm_typeKey[] = "target_object";
const char cGameDynamicTargetObject::sm_typeKey[] = "dynamic_target_object";
const char cGameZClearer::sm_typeKey[] = "clear_z";

// Inside a member function sm_typeKey means the class's own array, which hides a base member of
// the same name. A derived type therefore needs its own GetType besides its own key, or the
// inherited one would return the base's key.
const char* cGameTargetObject::GetType() const { return sm_typeKey; }
const char* cGameDynamicTargetObject::GetType() const { return sm_typeKey; }

cGameZClearer::cGameZClearer(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    // The link is made in both directions: the object gets its render component, and the component
    // gets its object. m_clearer is a member and is destroyed before the base part, which is why
    // the destructor has to detach it first.
    SetRender(&m_clearer);
    m_clearer.set_object(this);
}

cGameZClearer::~cGameZClearer()
{
    // The component goes before the base part: nothing may reach it later.
    SetRender(nullptr);
}

const char* cGameZClearer::GetType() const { return sm_typeKey; }

void RegisterSceneObjectTypes(cSceneObjectCreator& creator, bool shaders_on)
{
    // One line per type, in this order.  Types whose classes are not built
    // yet are listed where their registration belongs.
    creator.RegisterClass<cGameObject>();                 //  1 "object"
    creator.RegisterClass<cGameGeometry>();               //  2 "geometry"
    creator.RegisterClass<cGameCamera>();                 //  3 "camera"
    creator.RegisterClass<cGameCameraEx>();               //  4 "camera_ex"
    creator.RegisterClass<cGameCameraScreen>();           //  5 "camera_screen"
    creator.RegisterClass<cGameButton>();                 //  6 "button"
    creator.RegisterClass<APIButton>();                   //  7 "api_button"
    creator.RegisterClass<cGameAnimatedButton>();         //  8 "anim_button"
    creator.RegisterClass<cGameText>();                   //  9 "text"
    creator.RegisterClass<cGameFlash>();                  // 10 "flash"
    creator.RegisterClass<cGameSlider>();                 // 11 "slider"
    creator.RegisterClass<cGameCheckbox>();               // 12 "checkbox"
    creator.RegisterClass<cGameRenderTarget>();           // 13 "render_target"
    creator.RegisterClass<cGameParticles>();              // 14 "psystem"
    creator.RegisterClass<cGameTextEdit>();               // 15 "textedit"
    creator.RegisterClass<cGameEdit>();                   // 16 "editbox"
    creator.RegisterClass<cGameButtonText>();             // 17 "button_text"
    creator.RegisterClass<cGameMenuItem>();               // 18 "menu_item"
    creator.RegisterClass<cGameEmitter>();                // 19 "emitter"
    creator.RegisterClass<cGameClipPlane>();              // 20 "clip_rect"
    creator.RegisterClass<cGameSoundControl>();           // 21 "sound_control"
    creator.RegisterClass<cGameZClearer>();               // 22 "clear_z"
    creator.RegisterClass<cGameTextureAnimation>();       // 23 "texture_animation"
    creator.RegisterClass<cGameSystemText>();             // 24 "system_text"
    // With shaders off these two are left out, and 34 types are registered instead of 36. The
    // numbers in the comments count them either way: "radio" stays 27 although it is then the 25th
    // call.
    if (shaders_on) {
        creator.RegisterClass<cGamePostEffect>();         // 25 "posteffect"
        creator.RegisterClass<cGameMotionBlur>();         // 26 "motionblur"
    }
    creator.RegisterClass<cGameRadio>();                  // 27 "radio"
    creator.RegisterClass<cGameLight>();                  // 28 "scene_light"
    creator.RegisterClass<cGameWater2d>();                // 29 "water2d"
    creator.RegisterClass<cGameFocusGroup>();             // 30 "focus_group"
    creator.RegisterClass<cGameSubscene>();               // 31 "subscene"
    creator.RegisterClass<cGameSubsceneChanger>();        // 32 "subscene_changer"
    creator.RegisterClass<ciOSAd>();                      // 33 "ad"
    creator.RegisterClass<cGameTargetObject>();           // 34 "target_object"
    creator.RegisterClass<cGameDynamicTargetObject>();    // 35 "dynamic_target_object"
    creator.RegisterClass<GameRenderGroupObject>();       // 36 "render_group"
}
