/*
 * Joins a list of names to the one shared profile manager, which holds the real profiles; m_Names
 * and m_Selected are only the menu's copies. Run refreshes those copies at each showing, while the
 * hooks for create, rename and delete change the manager at once, so closing the menu undoes
 * nothing. OnOk ends the visit: it selects, validates, stops and only then raises the back action.
 */
#include "game_profile_menu.h"

#include "game_camera.h"
#include "game_scene.h"
#include "profile_manager.h"
#include "windows_support.h"

namespace {

cProfileManager* Profiles() { return Singletone<cProfileManager>::instance(); }

}  // namespace

cGameProfileMenu::cGameProfileMenu(const std::string&, cGameObject* parent)
    : StringList<cGameMenuBase>("Profile Menu", parent),
      m_pOnBack(&ActionSlot("on_back")),
      m_pOnCreateNew(&ActionSlot("on_create_new"))
{
    LoadSceneInto(this, "profile_menu");
    animation().SetLoop("working", true);
    if (cGameObject* window = children().FindChildRec("window_users")) {
        std::vector<std::wstring> names;
        Profiles()->GetProfileNames(names);
        Init(window, names, Profiles()->GetActiveName(), true);
        for (cGameObject* slot : m_Slots)
            slot->properties().SetVariable("replaceMissingCharacters", "true");
    }
    if (cGameScene* scene = SceneIfReady())
        scene->SetParent(this, scene->GetCamera(), cCallback<cGameObject*>());
}

cGameProfileMenu::~cGameProfileMenu() = default;

void cGameProfileMenu::Run()
{
    cGameMenuBase::Run();
    // UpdateSlots takes no arguments, so both the names and the selection must be set before it;
    // the list from the constructor may be out of date by now.
    Profiles()->GetProfileNames(m_Names);
    m_Selected = Profiles()->GetActiveName();
    UpdateSlots();
}

bool cGameProfileMenu::IsNameValid(const std::wstring& name)
{
    return !name.empty() && !Profiles()->IsProfileExist(name);
}

bool cGameProfileMenu::IsRenameValid(const std::wstring& oldName, const std::wstring& newName)
{
    // An unchanged name is refused too: "Ann" to "Ann" fails because "Ann" already exists.
    return Profiles()->IsProfileExist(oldName) && IsNameValid(newName);
}

void cGameProfileMenu::OnCreate(const std::wstring& name)
{
    Profiles()->CreateNew(name);
    // The game never runs without an active profile: the first one made
    // while none is active becomes active at once.
    if (Profiles()->GetActiveName().empty())
        Profiles()->Select(name, true);
    FireAction(*m_pOnCreateNew);
}

void cGameProfileMenu::OnRename(const std::wstring& oldName, const std::wstring& newName)
{
    Profiles()->Rename(oldName, newName);
}

void cGameProfileMenu::OnDelete(const std::wstring& name)
{
    // Read before Delete, after which the manager may no longer report this name as active.
    const bool wasActive = Profiles()->GetActiveName() == name;
    Profiles()->Delete(name);
    if (!wasActive)
        return;
    // The list moves its selection to the next name (the previous one for
    // the last); that profile becomes active now, so none is ever missing
    // while another exists.
    const auto it = std::find(m_Names.begin(), m_Names.end(), name);
    // Relies on m_Names still holding the deleted name, since its place decides the successor.
    if (it == m_Names.end() || m_Names.size() < 2)
        return;
    // With A, B, C, deleting B picks C and deleting C picks B; at least two names are present, so
    // stepping back from the last stays in range.
    const auto next = it + 1 != m_Names.end() ? it + 1 : it - 1;
    Profiles()->Select(*next, false);
}

void cGameProfileMenu::OnOk(const std::wstring& name)
{
    Profiles()->Select(name, true);
    Profiles()->ValidateCurrentProfile();
    // Stop may end this object's life, so the guard is tested before m_pOnBack is read.
    cLifeGuard life(this);
    Stop();
    if (life)
        FireAction(*m_pOnBack);
}

void cGameProfileMenu::OnShow(const std::wstring& name, cGameObject* slot) { Profiles()->ProfileShow(name, slot); }

bool cGameProfileMenu::DoProcessInput()
{
    if (KeyReleased(input_const::KEY_CLOSE)) {
        cGameObject* ok = m_pWindow != nullptr ? m_pWindow->children().FindChild("ok") : nullptr;
        // Runs the button's own action, so key and button share one path; a layout without the
        // button can still be closed.
        if (ok != nullptr)
            ok->CallAction("on_click");
        else
            Stop();
        return true;
    }
    return cGameObject::DoProcessInput();
}
