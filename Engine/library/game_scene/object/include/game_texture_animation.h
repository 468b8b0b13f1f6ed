#pragma once
// cGameTextureAnimation ("texture_animation"): an object that plays the
// flip-book animations of a texture animation resource through its
// TextureAnimationRender; "source" names the resource.
//
//     <texture_animation name="coin" source="coin_spin"/>
//     coin->animation().Play("spin");
#include <string>

#include "game_object.h"
#include "texture_animation_render.h"

class cGameTextureAnimation : public cGameObject {
public:
    static const char sm_typeKey[];  // "texture_animation"
    cGameTextureAnimation(const std::string& name, cGameObject* parent);

    const char* GetType() const override;
    // Loads the named texture animation and takes its box.
    void SetAnimation(const std::string& name);

    TextureAnimationRender& render() { return m_render; }

protected:
    ~cGameTextureAnimation() override;

private:
    TextureAnimationRender m_render;
};
