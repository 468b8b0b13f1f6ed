#pragma once
// cGameProfileMenu: the menu in which the player manages player profiles:
// the name list (string_list.h) over a modal menu, each hook passed to the
// profile manager.  It lists the profiles in order of character codes,
// creates, renames and deletes them at once, and makes the picked one
// active on ok, then raises "on_back" (with the menu).  "on_create_new"
// follows every new profile.  The menu keeps an active profile whenever one
// exists: deleting the active profile selects the one the list moves to,
// and a profile created while none is active becomes active.
//
//     safe_game_form<cGameProfileMenu, false> m_profiles;   // name "profile_menu"
//     m_profiles.Load(false);
//     m_profiles.m_pForm->SetAction("on_back", MakeCallback(this, &cMenu::OnProfileBack));
//     m_profiles.m_pForm->Run();
//
// Layout: the scene "profile_menu"; its object "window_users" is the list's
// window.  The close key acts as ok.  Game thread, except the constructor.
#include <string>

#include "game_form.h"
#include "string_list.h"

class cGameProfileMenu : public StringList<cGameMenuBase> {
public:
    // The object name is always "Profile Menu".
    cGameProfileMenu(const std::string& name, cGameObject* parent);

    bool DoProcessInput() override;
    // Reloads the names and the selection from the profile manager.
    void Run() override;
    bool IsNameValid(const std::wstring& name) override;
    bool IsRenameValid(const std::wstring& oldName, const std::wstring& newName) override;
    void OnCreate(const std::wstring& name) override;
    void OnRename(const std::wstring& oldName, const std::wstring& newName) override;
    void OnOk(const std::wstring& name) override;
    void OnDelete(const std::wstring& name) override;
    void OnShow(const std::wstring& name, cGameObject* slot) override;

protected:
    ~cGameProfileMenu() override;

    cCallback<cGameObject*>* m_pOnBack;
    cCallback<cGameObject*>* m_pOnCreateNew;
};
