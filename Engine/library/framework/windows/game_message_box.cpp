/*
 * Runs the three shared message windows (OK, yes/no and edit box) through static functions. Create
 * builds the windows and must come first: until then Show finds a null slot and does nothing. Show
 * fills in the texts and callbacks and then runs the window; a button or key later fires the
 * matching callback and stops it. The static slots are the shared state, and the on_delete
 * callback empties a slot when its window is deleted, so a later Create can build that window
 * again.
 */
#include "game_message_box.h"

#include "converter.h"
#include "framework_hooks.h"
#include "game_camera.h"
#include "game_edit_box.h"
#include "game_scene.h"
#include "rate_menu.h"
#include "text_manager.h"
#include "windows_support.h"

cGameMessageBoxOk* cGameMessageBox::m_pMB_OK = nullptr;
cGameMessageBoxYesNo* cGameMessageBox::m_pMB_YN = nullptr;
cGameEditBox* cGameMessageBox::m_pEdit = nullptr;

namespace {

// A null object is accepted, so a layout that lacks a text child just shows no such text.
void SetText(cGameObject* object, const std::string& text)
{
    if (object != nullptr)
        object->properties().SetVariable("text", text);
}

// Without a ready scene nothing happens here, and Create does not try again for a box that already
// exists. The scene therefore has to be ready before the first Create if the boxes are to hang
// under the camera.
void QueueUnderCamera(cGameObject* window)
{
    if (cGameScene* scene = SceneIfReady())
        scene->SetParent(window, scene->GetCamera(), cCallback<cGameObject*>());
}

// A shared window leaves its slot when the scene deletes it.
template <class T>
void Forget(T*& slot, cGameObject* object)
{
    if (slot == object)
        slot = nullptr;
}

// One callback serves all three windows. It compares the deleted object with each slot, so only
// the matching slot is cleared and the other two stay usable.
void OnSharedDeleted(cGameObject* object)
{
    Forget(cGameMessageBox::m_pMB_OK, object);
    Forget(cGameMessageBox::m_pMB_YN, object);
    Forget(cGameMessageBox::m_pEdit, object);
}

// Shows a window only from idle, disappear or stopped.
bool MayShow(const cGameForm* window)
{
    // An empty slot counts as not showable, which turns Show into a silent no-op before Create and
    // after a box was deleted.
    if (window == nullptr)
        return false;
    const int state = window->GetState();
    return state == FORM_STATE_IDLE || state == FORM_STATE_DISAPPEAR || state == FORM_STATE_STOPPED;
}

void ShowOkHook(const std::wstring& title, const std::wstring& text) { cGameMessageBox::Show(title, text); }

// Reads the slot at call time, so callers get null while no OK box exists.
cGameForm* GetOkHook() { return cGameMessageBox::m_pMB_OK; }

}  // namespace

// --- OK box ----------------------------------------------------------------------

cGameMessageBoxOk::cGameMessageBoxOk() : cGameMenuBase("Message Box ( Ok )", nullptr), m_pOnOk(&ActionSlot("on_ok"))
{
    LoadSceneInto(this, "mb_ok");
    animation().SetLoop("working", true);
    ApplyActionRec("ok", "on_click", MakeCallback(this, &cGameMessageBoxOk::OnOk));
    // Both text children are looked up once and kept as plain pointers. They may be null, which
    // SetText allows for.
    m_pTitle = children().FindChildRec("text_title");
    m_pText = children().FindChildRec("text_window");
    QueueUnderCamera(this);
}

cGameMessageBoxOk::~cGameMessageBoxOk() = default;

void cGameMessageBoxOk::SetTitle(const std::string& text) { SetText(m_pTitle, text); }

void cGameMessageBoxOk::SetMessage(const std::string& text) { SetText(m_pText, text); }

void cGameMessageBoxOk::OnOk(cGameObject*)
{
    // Only a box that is up answers: a second tap while it fades out would
    // run the callback again.
    if (IsFormShowing(this))
        AnswerAndStop(this, *m_pOnOk);
}

// Close reacts to the key's release, confirm to its press. The result is false even when a key was
// handled, unlike in the yes/no box.
bool cGameMessageBoxOk::DoProcessInput()
{
    if (KeyReleased(input_const::KEY_CLOSE) || KeyPressed(input_const::KEY_CONFIRM))
        OnOk(nullptr);
    return false;
}

// --- Yes/no box --------------------------------------------------------------------

cGameMessageBoxYesNo::cGameMessageBoxYesNo()
    : cGameMenuBase("Message Box (Yes/No )", nullptr), m_pOnYes(&ActionSlot("on_yes")), m_pOnNo(&ActionSlot("on_no"))
{
    LoadSceneInto(this, "mb_yn");
    animation().SetLoop("working", true);
    ApplyAction("window_profile_small/yes", "on_click", MakeCallback(this, &cGameMessageBoxYesNo::OnYes));
    ApplyAction("window_profile_small/no", "on_click", MakeCallback(this, &cGameMessageBoxYesNo::OnNo));
    QueueUnderCamera(this);
}

cGameMessageBoxYesNo::~cGameMessageBoxYesNo() = default;

void cGameMessageBoxYesNo::SetTitle(const std::string& text)
{
    SetText(children().FindChildEx("window_profile_small/text_title"), text);
}

void cGameMessageBoxYesNo::SetMessage(const std::string& text)
{
    cGameObject* object = children().FindChildEx("window_profile_small/text_window");
    if (object != nullptr)
        SetText(object, text);
    else
        Answer(m_pOnYes);
}

// Buttons and keys share this state check, so the first answer wins: a tap on yes followed by
// escape during the fade runs only on_yes.
void cGameMessageBoxYesNo::Answer(cCallback<cGameObject*>* slot)
{
    if (IsFormShowing(this))
        AnswerAndStop(this, *slot);
}

void cGameMessageBoxYesNo::OnYes(cGameObject*) { Answer(m_pOnYes); }

void cGameMessageBoxYesNo::OnNo(cGameObject*) { Answer(m_pOnNo); }

bool cGameMessageBoxYesNo::DoProcessInput()
{
    // Tested before confirm, so if both arrive in the same pass the answer is no.
    if (KeyReleased(input_const::KEY_CLOSE) || KeyPressed(input_const::KEY_ESCAPE)) {
        Answer(m_pOnNo);
        return true;
    }
    if (KeyPressed(input_const::KEY_CONFIRM)) {
        Answer(m_pOnYes);
        return true;
    }
    return false;
}

// --- Facade ------------------------------------------------------------------------

void cGameMessageBox::Create()
{
    const cCallback<cGameObject*> forget = MakeCallback(&OnSharedDeleted);
    if (m_pMB_OK == nullptr) {
        m_pMB_OK = new cGameMessageBoxOk();
        m_pMB_OK->SetAction("on_delete", forget);
    }
    if (m_pMB_YN == nullptr) {
        m_pMB_YN = new cGameMessageBoxYesNo();
        m_pMB_YN->SetAction("on_delete", forget);
    }
    if (m_pEdit == nullptr) {
        m_pEdit = new cGameEditBox();
        m_pEdit->SetAction("on_delete", forget);
        if (cGameScene* scene = SceneIfReady()) {
            scene->Lock();
            // The other two boxes queue themselves in their constructors; the edit box is queued
            // here, with the scene locked around the call.
            QueueUnderCamera(m_pEdit);
            scene->Unlock();
        }
    }
    sFrameworkHooks& hooks = GetFrameworkHooks();
    hooks.show_ok_box = &ShowOkHook;
    hooks.get_ok_box = &GetOkHook;
    InstallRateMenu();
}

void cGameMessageBox::Show(const std::wstring& title, const std::wstring& text)
{
    // Passes an empty callback so that on_ok is set anew and does not keep the one from an earlier
    // caller.
    Show(title, text, cCallback<cGameObject*>());
}

void cGameMessageBox::Show(const std::wstring& title, const std::wstring& text, const cCallback<cGameObject*>& onOk)
{
    cGameMessageBoxOk* box = m_pMB_OK;
    // A request made while the box is busy is dropped, not queued, and its onOk will not run. The
    // overloads below do the same.
    if (!MayShow(box))
        return;
    box->SetTitle(converter::to_utf8(title));
    box->SetMessage(converter::to_utf8(text));
    box->SetAction("on_ok", onOk);
    box->SetSortOrder(false);
    box->Run();
}

void cGameMessageBox::Show(const std::wstring& title, const std::wstring& text, const cCallback<cGameObject*>& onYes,
                           const cCallback<cGameObject*>& onNo)
{
    cGameMessageBoxYesNo* box = m_pMB_YN;
    if (!MayShow(box))
        return;
    box->SetTitle(converter::to_utf8(title));
    box->SetMessage(converter::to_utf8(text));
    // The action names must match the slots looked up in the box's constructor, and they are set
    // before Run so that the first answer already finds them.
    box->SetAction("on_yes", onYes);
    box->SetAction("on_no", onNo);
    box->SetSortOrder(false);
    box->Run();
}

void cGameMessageBox::Show(const std::wstring& title, const std::wstring& text, const std::string& value,
                           const cCallback<cGameObject*>& onAccept, const cCallback<cGameObject*>& onCancel,
                           const cCallback<cGameObject*>& onEdit)
{
    cGameEditBox* box = m_pEdit;
    if (!MayShow(box))
        return;
    box->SetTitle(converter::to_utf8(title));
    box->SetMessage(converter::to_utf8(text));
    box->SetValue(value);
    box->SetAction("on_accept", onAccept);
    box->SetAction("on_cancel", onCancel);
    box->SetAction("on_edit", onEdit);
    box->SetSortOrder(false);
    box->Run();
    // Enabled again on each show; a layout without a cancel child is accepted.
    if (cGameObject* cancel = box->children().FindChildRec("cancel"))
        cancel->SetEnable(true);
}

cGameMessageBox::cGameMessageBox(const std::string& titleKey, const std::string& textKey)
{
    const cTextManager* texts = Singletone<cTextManager>::instance();
    // Two wide strings select the OK overload without a callback. The object itself holds nothing,
    // so a temporary is enough to show a message.
    Show(texts->get_text(titleKey), texts->get_text(textKey));
}

void cGameMessageBox::Close()
{
    cGameForm* windows[] = {m_pMB_OK, m_pMB_YN, m_pEdit};
    // Calls Stop directly instead of AnswerAndStop, so this path fires none of the answer
    // callbacks itself.
    for (cGameForm* window : windows)
        if (window != nullptr && window->IsVisible())
            window->Stop();
}

bool cGameMessageBox::IsAnyShown()
{
    // Reports false as long as any of the three slots is null, even if another box is visible.
    if (m_pMB_OK == nullptr || m_pMB_YN == nullptr || m_pEdit == nullptr)
        return false;
    return m_pMB_OK->IsVisible() || m_pMB_YN->IsVisible() || m_pEdit->IsVisible();
}

void cGameMessageBox::SetAppearSound(const std::string& name)
{
    cGameForm* windows[] = {m_pMB_OK, m_pMB_YN, m_pEdit};
    // Reaches only the boxes that exist now. Call it after Create, and again if a box has been
    // rebuilt since.
    for (cGameForm* window : windows)
        if (window != nullptr)
            window->m_appearSound = name;
}

void cGameMessageBox::SetDisappearSound(const std::string& name)
{
    cGameForm* windows[] = {m_pMB_OK, m_pMB_YN, m_pEdit};
    for (cGameForm* window : windows)
        if (window != nullptr)
            window->m_disappearSound = name;
}
