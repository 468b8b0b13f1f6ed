#pragma once
// SaveSlotsMenu: lists the shipped save slots (the profile manager loads
// their names only in cheat mode) and copies the picked one into the active
// profile on ok, then closes.  A pick-only paged list on the profile menu's
// layout ("profile_menu", whose "window_users" is also the page template);
// each Run selects the first slot again.  No close key, no cancel.
//
//     safe_game_form<SaveSlotsMenu, false> m_slots;   // name "save_slots_menu"
//     m_slots.Load(false);
//     m_slots.m_pForm->Run();
//
// Game thread, except the constructor.
#include <string>

#include "resource_manager.h"
#include "scene_resource.h"
#include "string_list_with_scroll.h"

class SaveSlotsMenu : public StringListWithScroll {
public:
    SaveSlotsMenu(const std::string& name, cGameObject* parent);

    void Run() override;
    void OnRename(const std::wstring& oldName, const std::wstring& newName) override;
    void OnOk(const std::wstring& name) override;
    void OnDelete(const std::wstring& name) override;

protected:
    ~SaveSlotsMenu() override;

    res_ptr<cSceneResource> m_Scene;
};
