#pragma once
// CreditsWindow: the game's credits, one authored animation "credits" of
// the window's scene (text, speed and length are the scene's).  The window
// starts it when it runs and closes itself when it has run through, which
// earns the trophy "credits_viewed", or at a tap while it works, which
// does not.
//
//     CreditsWindow* credits = new CreditsWindow("credits", camera);   // scene "credits"
//     credits->m_bDeleteOnStop = true;
//     credits->SetCallbackOnStateEntering(MakeCallback(this, &cOwner::OnCreditsStopped), FORM_STATE_STOPPED);
//     credits->Run();
#include <string>

#include "game_form.h"

class CreditsWindow : public cGameMenuBase {
public:
    // Loads the scene named like the window, when it exists.
    CreditsWindow(const std::string& name, cGameObject* parent);

    void Run() override;
    void Update(float dt) override;
    bool DoProcessInput() override;

protected:
    ~CreditsWindow() override;
};
