#pragma once
// cGameLogo: one splash form of the logo chain in front of the loading
// screen.  It shows its scene, stops by itself once its "working" motion
// and animation have played (at once without them or without a scene), can
// be skipped by a tap after its first 0.3 s, and runs its owner as it
// starts to disappear, so the next form comes up while it fades.  The owner
// carries the property "logo_end": "false" while the logo lives, "true"
// once it has stopped.
//
//     cGameLogo* first = new cGameLogo("studio_logo", loadingScreen);
//     cGameLogo* last = new cGameLogo("publisher_logo", first);
//     last->Run();        // shows publisher, then studio, then the loading screen
//
// A tap skips to the point of the disappear phase that mirrors how far the
// interrupted phase had come (30 % into appear: disappear from 70 %).
// Game thread, except the constructor, which may run where its owner is built.
#include <string>

#include "game_form.h"
#include "resource_manager.h"

class cTextureResource;

class cGameLogo : public cGameForm {
public:
    cGameLogo(const std::string& name, cGameForm* owner);

    // Puts the texture into slot 0 of the first material of the "logo"
    // object's model; an empty reference is logged "GameLogo: texture not
    // found".
    void SetLogoTexture(const res_ptr<cTextureResource>& texture);

    // The skipping tap; does not pass input on.
    bool DoProcessInput() override;
    void Update(float dt) override;
    void SelectState(enGameFormState state) override;

    float GetInputDelay() const { return m_fInputDelay; }

protected:
    ~cGameLogo() override;

private:
    cGameForm* m_pOwner;
    float m_fInputDelay = 0.3f;
};
