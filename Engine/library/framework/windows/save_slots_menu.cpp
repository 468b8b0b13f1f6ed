/*
 * Fills a paged pick list with the save slot names of the profile manager and turns a confirmed
 * pick into a load from that slot. The constructor builds the slots and pages for the names
 * present at that time; Run reads the names again but only refreshes those slots, so their number
 * stays as built.
 */
#include "save_slots_menu.h"

#include "game_camera.h"
#include "game_scene.h"
#include "profile_manager.h"
#include "windows_support.h"

namespace {

cProfileManager* Profiles() { return Singletone<cProfileManager>::instance(); }

}  // namespace

SaveSlotsMenu::SaveSlotsMenu(const std::string& name, cGameObject* parent) : StringListWithScroll(name, parent)
{
    m_Scene = "profile_menu";
    if (!m_Scene.empty() && m_Scene->get() != nullptr)
        Load(m_Scene->get());
    animation().SetLoop("working", true);
    // Without this window the list stays unbound: m_Slots is empty and the UpdateSlots call in Run
    // changes nothing.
    if (cGameObject* window = children().FindChildRec("window_users")) {
        std::vector<std::wstring> names;
        Profiles()->GetSaveSlotsNames(names);
        const std::wstring selected = names.empty() ? std::wstring() : names.front();
        // The page template: the window's own template, found as the window was.
        const sObjectTemplate* page = m_Scene.empty() ? nullptr : FindTemplateRec(m_Scene->get(), "window_users");
        StringListWithScroll::Init(window, names, selected, page);
    }
    if (cGameScene* scene = SceneIfReady())
        scene->SetParent(this, scene->GetCamera(), cCallback<cGameObject*>());
}

SaveSlotsMenu::~SaveSlotsMenu() = default;

void SaveSlotsMenu::Run()
{
    std::vector<std::wstring> names;
    Profiles()->GetSaveSlotsNames(names);
    // Set before UpdateSlots, which compares it with each shown name to set the "checked" mark.
    m_Selected = names.empty() ? std::wstring() : names.front();
    m_Names = names;
    UpdateSlots();
    StringListWithScroll::Run();
}

void SaveSlotsMenu::OnRename(const std::wstring& oldName, const std::wstring& newName)
{
    Profiles()->RenameSaveSlot(oldName, newName);
}

void SaveSlotsMenu::OnOk(const std::wstring& name)
{
    // With no names the selection is empty; ok then loads nothing and just closes the menu.
    if (!name.empty())
        Profiles()->LoadFromSaveSlot(name);
    Stop();
}

void SaveSlotsMenu::OnDelete(const std::wstring& name) { Profiles()->DeleteSaveSlot(name); }
