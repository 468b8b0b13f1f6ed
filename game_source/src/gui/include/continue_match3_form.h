#pragma once
// ContinueMatch3Form: the yes/no box that asks whether to go on with the
// level the player left unfinished (its board is kept in the profile).  It
// shows the question "continue_match3_text" in the shared yes/no layout
// "mb_yn".  The form flow builds one at start-up and binds "on_yes" (resume
// the saved level) and "on_no" (start the level anew).
//
//     ContinueMatch3Form* box = new ContinueMatch3Form();
//     box->SetAction("on_yes", MakeCallback(flow, &GameManager::OnContinueMatch3));
//     box->SetAction("on_no", MakeCallback(flow, &GameManager::OnNewMatch3));
//     scene->SetParent(box, root);            // its owner attaches it
//     box->Run();
//
// An answer is taken only while the box is appearing or working, so a box
// that is already closing cannot be answered twice: the buttons
// "window_profile_small/yes" and ".../no", the confirm button (yes) and
// Escape (no).  The answer's action is called with a null object, then the
// box closes.
#include <string>

#include "game_form.h"

class ContinueMatch3Form : public cGameMenuBase {
public:
    ContinueMatch3Form();

    void OnYes(cGameObject* sender);
    void OnNo(cGameObject* sender);
    // The question's text; without a text object a box that is up answers
    // yes at once.
    void SetMessage(const std::string& text);
    // The keys: true when one of them went down in this frame.
    bool DoProcessInput() override;

protected:
    ~ContinueMatch3Form() override;

private:
    cCallback<cGameObject*>& m_onYes;
    cCallback<cGameObject*>& m_onNo;
};
