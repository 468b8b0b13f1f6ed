#pragma once
// cGameEditBox: the text entry window behind cGameMessageBox, asking the
// player for a short name.  The typing happens in the platform's text field
// (ShowTextField), which the window opens over its edit object once it has
// appeared and which starts with the window's start value; every frame the
// window copies the field's text, trimmed of blanks and control characters
// at both ends, into its value and the edit object, and enables OK (a
// non-empty value) and cancel (at least one profile exists) once the field
// is closed.  The owner's "on_accept" reads the result with GetValue.
//
//     cGameMessageBox::Show(title, text, "Player", MakeCallback(this, &cMenu::OnName),
//                           MakeCallback(this, &cMenu::OnNoName), cCallback<cGameObject*>());
//     void cMenu::OnName(cGameObject*)
//     {
//         std::string name;
//         cGameMessageBox::m_pEdit->GetValue(name);
//     }
//
// Layout: the scene resource "edit_box" with "window_profile_small_q/"
// "text_title", "text_window", "edit_box", "ok" and "cancel".  Without it
// the window logs "edit_box is empty!!!!!!!!!" and only the close key or
// cGameMessageBox::Close end it.  The close key (code 4) cancels while the
// window is up; a press on
// the edit object opens the field again.  Game thread only.
#include <string>

#include "callback.h"
#include "game_form.h"

class cGameEditBox : public cGameMenuBase {
public:
    cGameEditBox();

    void SetTitle(const std::string& text);
    void SetMessage(const std::string& text);
    // The start value (UTF-8); shown and kept until the player types.
    void SetValue(const std::string& text);
    // The current value as UTF-8.
    void GetValue(std::string& out) const;
    const std::wstring& GetWideValue() const { return m_value; }
    // The value trimmed at both ends (codes up to 32), written into the edit
    // object; "on_edit" fires on every call.
    void SetText(const std::wstring& text);
    // OK: a value and a closed field; cancel: a closed field and a profile.
    void UpdateButtons(bool closed);

    // Shows the window with the start value; both buttons start disabled.
    void Run() override;
    // Closes the platform field, then the menu's Stop.
    void Stop() override;
    // Follows the platform field while editing, then the form's update.
    void Update(float dt) override;
    bool DoProcessInput() override;

    // The buttons' answers: the owner's callback, then Stop; only while the
    // window is up (appearing or working), so a tap while it disappears
    // answers nothing.
    void OnAccept(cGameObject*);
    void OnCancel(cGameObject*);
    // Entering working opens the platform field.
    void OnWorkingStateEnter(cGameObject*);

    bool IsEditing() const { return m_editing; }
    cGameObject* GetEditObject() const { return m_pEditObject; }

protected:
    ~cGameEditBox() override;

private:
    void Answer(const cCallback<cGameObject*>& callback);

    cCallback<cGameObject*>* m_pOnAccept;
    cCallback<cGameObject*>* m_pOnCancel;
    cCallback<cGameObject*>* m_pOnEdit;
    bool m_editing = false;
    // This showing opened the platform field (its text is followed from then on).
    bool m_fieldOpened = false;
    std::wstring m_value;
    cGameObject* m_pEditObject = nullptr;
    cGameObject* m_pOkButton = nullptr;
    cGameObject* m_pCancelButton = nullptr;
};
