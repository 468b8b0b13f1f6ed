#pragma once
// cFadeForm: a form that fades in while it appears and out while it
// disappears, and works until somebody stops it.  The fade moves only the
// alpha of the form's own colour (white), which the scene hands down to
// every descendant, so the whole window fades as one.  The results forms
// and the store derive from it.
//
//     class cResultsForm : public cFadeForm {
//     public:
//         cResultsForm(const std::string& name, cGameObject* parent) : cFadeForm(name, parent)
//         {
//             m_fadeTime = 0.25f;              // before the first Run
//         }
//     };
//     form->Run();      // alpha 0 -> 1 over m_fadeTime, then "main" plays
//     form->Stop();     // alpha 1 -> 0, then stopped and hidden
//
// The property "skip_fade" set to "true" makes the form opaque on its first
// appear frame; the disappear phase always fades.
#include <string>

#include "game_form.h"

class cFadeForm : public cGameForm {
public:
    cFadeForm(const std::string& name, cGameObject* parent);

    void Run() override;
    // Nothing when the state is the current one; else the form's state
    // change, then the fade's start for that state.
    void SelectState(enGameFormState state) override;
    bool OnAppear(float dt) override;
    bool OnDisappear(float dt) override;

    float GetAlpha() const;

    float m_fadeTime = 0.5f;   // seconds of one fade
    float m_fadeTimer = 0.f;   // seconds left of the fade in progress

protected:
    ~cFadeForm() override;

private:
    void SetAlpha(float alpha);
};
