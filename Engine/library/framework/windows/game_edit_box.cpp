#include "game_edit_box.h"

#include "collision.h"
#include <cstdlib>

#include "converter.h"
#include "graphics_text.h"
#include "text_render.h"
#include "log.h"
#include "platform.h"
#include "profile_manager.h"
#include "windows_support.h"

namespace {

const char kLayout[] = "window_profile_small_q/";

bool IsBlank(wchar_t c) { return static_cast<unsigned>(c) <= 32u; }

// The text render that draws the object's text (text objects, edit fields),
// or null.
const cTextRender* TextRenderOf(cGameObject* object) { return dynamic_cast<const cTextRender*>(object->GetRender()); }

std::wstring ObjectText(cGameObject* object)
{
    if (const cTextRender* render = TextRenderOf(object))
        return render->GetText();
    std::string text;
    object->properties().GetVariable("text", text);
    return converter::to_wide(text);
}

// The font of the object's text render (its "font_id" for other objects);
// a font the graphics device does not know draws nothing.
bool ObjectFontDraws(cGameObject* object, wchar_t c)
{
    if (!Singletone<cGraphicsText>::m_bReady)
        return false;
    int id = 0;
    if (const cTextRender* render = TextRenderOf(object)) {
        id = render->GetFontID();
    } else {
        std::string text;
        object->properties().GetVariable("font_id", text);
        id = std::atoi(text.c_str());
    }
    return Singletone<cGraphicsText>::sm_pInstance->IsCharExist(id, static_cast<int>(c));
}

void Enable(cGameObject* object, bool enabled)
{
    if (object != nullptr)
        object->SetEnable(enabled);
}

}  // namespace

cGameEditBox::cGameEditBox()
    : cGameMenuBase("Edit Box", nullptr),
      m_pOnAccept(&ActionSlot("on_accept")),
      m_pOnCancel(&ActionSlot("on_cancel")),
      m_pOnEdit(&ActionSlot("on_edit"))
{
    sTextFieldObjectAccess access;
    access.get_text = &ObjectText;
    access.can_draw = &ObjectFontDraws;
    SetTextFieldObjectAccess(access);
    if (!LoadSceneInto(this, "edit_box")) {
        LOG_MESSAGE("edit_box is empty!!!!!!!!!");
        return;
    }
    animation().SetLoop("working", true);
    const std::string layout = kLayout;
    ApplyAction(layout + "ok", "on_click", MakeCallback(this, &cGameEditBox::OnAccept));
    ApplyAction(layout + "cancel", "on_click", MakeCallback(this, &cGameEditBox::OnCancel));
    m_pEditObject = children().FindChildEx(layout + "edit_box");
    m_pOkButton = children().FindChildRec("ok");
    m_pCancelButton = children().FindChildRec("cancel");
    SetCallbackOnStateEntering(MakeCallback(this, &cGameEditBox::OnWorkingStateEnter), FORM_STATE_WORKING);
}

cGameEditBox::~cGameEditBox() = default;

void cGameEditBox::SetTitle(const std::string& text)
{
    if (cGameObject* title = children().FindChildEx(std::string(kLayout) + "text_title"))
        title->properties().SetVariable("text", text);
}

void cGameEditBox::SetMessage(const std::string& text)
{
    if (cGameObject* message = children().FindChildEx(std::string(kLayout) + "text_window"))
        message->properties().SetVariable("text", text);
}

void cGameEditBox::SetValue(const std::string& text) { m_value = converter::to_wide(text); }

void cGameEditBox::GetValue(std::string& out) const { out = converter::to_utf8(m_value); }

void cGameEditBox::SetText(const std::wstring& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    m_value = text.substr(first, last - first);
    if (m_pEditObject != nullptr)
        m_pEditObject->properties().SetVariable("text", m_value);
    const cCallback<cGameObject*> callback = *m_pOnEdit;
    callback(nullptr);
}

void cGameEditBox::UpdateButtons(bool closed)
{
    Enable(m_pOkButton, closed && !m_value.empty());
    std::vector<std::wstring> names;
    const bool anyProfile = Singletone<cProfileManager>::instance()->GetProfileNames(names);
    Enable(m_pCancelButton, closed && anyProfile);
}

void cGameEditBox::Run()
{
    m_editing = true;
    m_fieldOpened = false;
    // The start value stays: it is shown now, and the platform field starts
    // with it when it opens.
    SetText(m_value);
    cGameMenuBase::Run();
    Enable(m_pOkButton, false);
    Enable(m_pCancelButton, false);
}

void cGameEditBox::Stop()
{
    m_editing = false;
    HideTextField();
    cGameMenuBase::Stop();
}

void cGameEditBox::Update(float dt)
{
    if (m_editing) {
        std::wstring text;
        bool closed = true;
        GetUserProfileName(text, closed);
        // The field's text counts once this window opened the field (which
        // starts with the value); until then the value stays as it is.
        SetText(m_fieldOpened ? text : m_value);
        // Until the field opens, the window counts as being edited.
        UpdateButtons(m_fieldOpened && closed);
    }
    cGameForm::Update(dt);
}

bool cGameEditBox::DoProcessInput()
{
    if (KeyReleased(input_const::KEY_CLOSE)) {
        Answer(*m_pOnCancel);
        return true;
    }
    if (KeyPressed(input_const::POINTER_BUTTON_0) && m_pEditObject != nullptr) {
        const cRay ray = m_pEditObject->get_ray();
        if (m_pEditObject->geometry().GetLocalBBox().IsIntersect(ray)) {
            ShowTextField(m_pEditObject);
            m_fieldOpened = true;
            Enable(m_pOkButton, false);
            Enable(m_pCancelButton, false);
        }
    }
    return cGameObject::DoProcessInput();
}

void cGameEditBox::Answer(const cCallback<cGameObject*>& callback)
{
    // Only a window that is up answers: a second tap while it disappears
    // would run the owner's answer again.
    if (IsFormShowing(this))
        AnswerAndStop(this, callback);
}

void cGameEditBox::OnAccept(cGameObject*) { Answer(*m_pOnAccept); }

void cGameEditBox::OnCancel(cGameObject*) { Answer(*m_pOnCancel); }

void cGameEditBox::OnWorkingStateEnter(cGameObject*)
{
    if (m_pEditObject != nullptr) {
        ShowTextField(m_pEditObject);
        m_fieldOpened = true;
    }
}
