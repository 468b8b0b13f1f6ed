#pragma once
// The shared message windows: an OK box (title, text, one button), a yes/no
// box (title, text, two buttons) and the text entry window (game_edit_box.h).
// cGameMessageBox is a static facade: Create builds the three windows once
// under the scene's camera, Show fills one and runs it.  A Show is dropped
// while its window is appearing or working (the first caller keeps it);
// every answer calls its callback with a null object before the window
// starts to disappear, so a callback may open another box but not the same
// one again.
//
//     cGameMessageBox::Create();                                  // start-up, any thread
//     cGameMessageBox::Show(L"Saved", L"Your game was saved.");
//     cGameMessageBox::Show(title, text, MakeCallback(this, &cMenu::OnQuitYes),
//                           cCallback<cGameObject*>());           // yes / no
//     cGameMessageBox("exit_title", "quit_game");                 // OK box by text keys
//
// A screen may own a private yes/no box that deletes itself once closed:
//
//     cGameMessageBoxYesNo* box = new cGameMessageBoxYesNo();
//     box->m_bDeleteOnStop = true;
//     box->SetAction("on_yes", MakeCallback(this, &cScreen::OnYes));
//     box->SetTitle("Quit?");  box->SetMessage("Leave the level?");
//     box->Run();
//
// Layouts: the scene resources "mb_ok" ("text_title", "text_window", "ok"
// anywhere) and "mb_yn" ("window_profile_small/text_title", ".../text_window",
// ".../yes", ".../no").  A missing layout leaves an empty window that only
// the keys or Close can end.
//
// Keys: the close key (code 4) answers OK in the OK box and "no" in the
// yes/no box, Escape (53) answers "no", the confirm button (device 1,
// button 0) answers OK or "yes".
//
// Threads: Create may run on a loader thread (it takes the scene lock);
// everything else runs on the game thread.
#include <string>

#include "callback.h"
#include "game_form.h"

class cGameEditBox;

class cGameMessageBoxOk : public cGameMenuBase {
public:
    cGameMessageBoxOk();

    // UTF-8 texts into the title and text objects (skipped when missing).
    void SetTitle(const std::string& text);
    void SetMessage(const std::string& text);

    // The OK button: acts only while the box is appearing or working; calls
    // "on_ok" with a null object, then stops the box.
    void OnOk(cGameObject*);

    // The close key or the confirm button act as OK; answers false.
    bool DoProcessInput() override;

protected:
    ~cGameMessageBoxOk() override;

private:
    cCallback<cGameObject*>* m_pOnOk;
    cGameObject* m_pTitle = nullptr;
    cGameObject* m_pText = nullptr;
};

class cGameMessageBoxYesNo : public cGameMenuBase {
public:
    cGameMessageBoxYesNo();

    void SetTitle(const std::string& text);
    // Without a text object, a box that is up answers "yes" at once.
    void SetMessage(const std::string& text);

    // The buttons: only while appearing or working, the callback (null
    // object), then Stop.
    void OnYes(cGameObject*);
    void OnNo(cGameObject*);

    // The close key and Escape answer "no", the confirm button "yes"; true
    // whenever one of them was seen.
    bool DoProcessInput() override;

protected:
    ~cGameMessageBoxYesNo() override;

private:
    // The answer of either button while the box is up.
    void Answer(cCallback<cGameObject*>* slot);

    cCallback<cGameObject*>* m_pOnYes;
    cCallback<cGameObject*>* m_pOnNo;
};

class cGameMessageBox {
public:
    // Builds each shared window that does not exist yet and queues it under
    // the camera.  Installs the framework's OK-box hooks.
    static void Create();

    // The OK box, with no callback (an earlier one is replaced by nothing).
    static void Show(const std::wstring& title, const std::wstring& text);
    // The OK box with its callback.
    static void Show(const std::wstring& title, const std::wstring& text, const cCallback<cGameObject*>& onOk);
    // The yes/no box.
    static void Show(const std::wstring& title, const std::wstring& text, const cCallback<cGameObject*>& onYes,
                     const cCallback<cGameObject*>& onNo);
    // The text entry window with its UTF-8 start value.
    static void Show(const std::wstring& title, const std::wstring& text, const std::string& value,
                     const cCallback<cGameObject*>& onAccept, const cCallback<cGameObject*>& onCancel,
                     const cCallback<cGameObject*>& onEdit);

    // Temporaries that show a box.
    cGameMessageBox(const std::wstring& title, const std::wstring& text) { Show(title, text); }
    cGameMessageBox(const std::wstring& title, const std::wstring& text, const cCallback<cGameObject*>& onOk)
    {
        Show(title, text, onOk);
    }
    cGameMessageBox(const std::wstring& title, const std::wstring& text, const cCallback<cGameObject*>& onYes,
                    const cCallback<cGameObject*>& onNo)
    {
        Show(title, text, onYes, onNo);
    }
    cGameMessageBox(const std::wstring& title, const std::wstring& text, const std::string& value,
                    const cCallback<cGameObject*>& onAccept, const cCallback<cGameObject*>& onCancel,
                    const cCallback<cGameObject*>& onEdit)
    {
        Show(title, text, value, onAccept, onCancel, onEdit);
    }
    // The OK box with the localised texts of the two keys.
    cGameMessageBox(const std::string& titleKey, const std::string& textKey);

    // Stops every shared window that is visible; no callback runs.
    static void Close();
    // Whether one of the shared windows is visible (false while they do not
    // all exist).
    static bool IsAnyShown();

    // The sound resource of that name into the appear / disappear slot of
    // each existing window.
    static void SetAppearSound(const std::string& name);
    static void SetDisappearSound(const std::string& name);

    // The shared windows; null until Create.  Nothing resets them while the
    // scene lives (the windows' own "on_delete" clears them).
    static cGameMessageBoxOk* m_pMB_OK;
    static cGameMessageBoxYesNo* m_pMB_YN;
    static cGameEditBox* m_pEdit;
};
