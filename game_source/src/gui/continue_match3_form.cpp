#include "continue_match3_form.h"

#include "windows_support.h"

ContinueMatch3Form::ContinueMatch3Form()
    : cGameMenuBase("Message Box (Yes/No )", nullptr), m_onYes(ActionSlot("on_yes")), m_onNo(ActionSlot("on_no"))
{
    LoadSceneInto(this, "mb_yn");
    animation().SetLoop("working", true);
    ApplyAction("window_profile_small/yes", "on_click", MakeCallback(this, &ContinueMatch3Form::OnYes));
    ApplyAction("window_profile_small/no", "on_click", MakeCallback(this, &ContinueMatch3Form::OnNo));
    SetMessage(TextUtf8("continue_match3_text"));
}

ContinueMatch3Form::~ContinueMatch3Form() = default;

void ContinueMatch3Form::OnYes(cGameObject*)
{
    if (IsFormShowing(this))
        AnswerAndStop(this, m_onYes);
}

void ContinueMatch3Form::OnNo(cGameObject*)
{
    if (IsFormShowing(this))
        AnswerAndStop(this, m_onNo);
}

void ContinueMatch3Form::SetMessage(const std::string& text)
{
    if (cGameObject* window = children().FindChildEx("window_profile_small/text_window"))
        window->properties().SetVariable("text", text);
    else
        OnYes(nullptr);
}

bool ContinueMatch3Form::DoProcessInput()
{
    if (KeyPressed(input_const::KEY_CONFIRM)) {
        OnYes(nullptr);
        return true;
    }
    if (KeyPressed(input_const::KEY_ESCAPE)) {
        OnNo(nullptr);
        return true;
    }
    return false;
}
