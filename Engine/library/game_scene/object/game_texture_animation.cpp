/*
 * Shows a texture animation through a render component that gets its model by name from the
 * "source" property.
 */
#include "game_texture_animation.h"

const char cGameTextureAnimation::sm_typeKey[] = "texture_animation";

cGameTextureAnimation::cGameTextureAnimation(const std::string& name, cGameObject* parent)
    : cGameObject(name, parent)
{
    SetRender(&m_render);
    m_render.set_object(this);
    properties().RegisterFunctions<cGameTextureAnimation, std::string>("source", this, nullptr,
                                                                       &cGameTextureAnimation::SetAnimation);
}

cGameTextureAnimation::~cGameTextureAnimation()
{
    // The component goes before the base part: nothing may reach it later.
    SetRender(nullptr);
}

const char* cGameTextureAnimation::GetType() const { return sm_typeKey; }

void cGameTextureAnimation::SetAnimation(const std::string& name)
{
    m_render.SetModel(name);
    // Comes after SetModel, since the box has to match the new model and not the one shown before.
    m_render.UpdateBoundingBox();
}
