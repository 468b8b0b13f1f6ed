#pragma once
// StringList<Base>: a form that shows a list of names in a fixed set of slot
// objects ("user_text_0", "user_text_1", ... of its window), lets the player
// pick one, create a name, rename or delete the picked one, and confirm the
// pick with ok.  The list knows nothing of what the names stand for: a
// derived form gives them meaning through its virtual hooks.  Base is a
// form with a (name, parent) constructor: cGameMenuBase (a modal menu) or
// PageScroller (a paged list, string_list_with_scroll.h).
//
//     class cPlayersMenu : public StringList<cGameMenuBase> {
//     public:
//         cPlayersMenu() : StringList<cGameMenuBase>("players", nullptr)
//         {
//             Load(...);
//             Init(children().FindChildRec("window_users"), names, active, true);
//         }
//         void OnCreate(const std::wstring& name) override { store.Add(name); }
//         void OnOk(const std::wstring& name) override { store.Select(name); Stop(); }
//     };
//
// The window's direct children "create", "rename", "delete" and "ok" are
// its buttons.  All prompts use the shared boxes and the text entry window
// with the localised texts "enter_title", "enter_your_name",
// "delete_profile_title", "delete_profile_text_0/1", "name_conflict_title",
// "name_conflict_text", "exit_title", "quit_game" and "player" (the name
// given to an empty first name).  A rejected name reopens its prompt with
// that name as the start value.  Names compare by exact character codes.
// Quitting from the first-name prompt saves the game and the settings
// before the application ends.  Game thread, except Init, which runs where
// the derived form is built.
#include <algorithm>
#include <string>
#include <vector>

#include "callback.h"
#include "converter.h"
#include "game_edit_box.h"
#include "game_message_box.h"
#include "game_object.h"
#include "string_utils.h"
#include "text_manager.h"
#include "windows_support.h"

template <class Base>
class StringList : public Base {
public:
    StringList(const std::string& name, cGameObject* parent) : Base(name, parent) { }

    // Binds the list to its window once (a second call does nothing).
    void Init(cGameObject* window, const std::vector<std::wstring>& names, const std::wstring& selected,
              bool canCreate)
    {
        if (m_pWindow != nullptr)
            return;
        m_pWindow = window;
        m_bCanCreate = canCreate;
        if (window == nullptr)
            return;
        InitButtons();
        InitSlots(static_cast<unsigned>(names.size()));
        m_Names = names;
        m_Selected = selected;
        UpdateSlots();
        for (cGameObject* slot : m_Slots)
            slot->SetAction("on_click", MakeCallback(this, &StringList::OnSelect));
    }

    // Shows the names in the slots, marks the selected one and enables the
    // buttons.
    void UpdateSlots()
    {
        const std::size_t shown = std::min(m_Names.size(), m_Slots.size());
        for (std::size_t i = 0; i < shown; ++i) {
            cGameObject* slot = m_Slots[i];
            OnShow(m_Names[i], slot);
            slot->properties().SetVariable("text", utils::convert_to_display_string(m_Names[i]));
            slot->SetEnable(true);
            slot->properties().SetVariable("checked",
                                           !m_Selected.empty() && m_Selected == m_Names[i] ? "true" : "false");
        }
        for (std::size_t i = shown; i < m_Slots.size(); ++i) {
            cGameObject* slot = m_Slots[i];
            OnShow(std::wstring(), slot);
            slot->properties().SetVariable("text", std::string());
            slot->SetEnable(false);
        }
        if (m_pCreateButton != nullptr && m_bCanCreate)
            m_pCreateButton->SetEnable(m_Names.size() < m_Slots.size());
        if (m_pDeleteButton != nullptr)
            m_pDeleteButton->SetEnable(!m_Names.empty());
        if (m_pRenameButton != nullptr)
            m_pRenameButton->SetEnable(!m_Names.empty());
    }

    // --- Hooks -----------------------------------------------------------------
    virtual bool IsNameValid(const std::wstring& name)
    {
        return !name.empty() && std::find(m_Names.begin(), m_Names.end(), name) == m_Names.end();
    }
    virtual bool IsRenameValid(const std::wstring& oldName, const std::wstring& newName)
    {
        if (m_Names.empty())
            return false;
        return std::find(m_Names.begin(), m_Names.end(), oldName) != m_Names.end() && IsNameValid(newName);
    }
    // Collects the window's slots (the count of names is not used here).
    virtual void InitSlots(unsigned count)
    {
        (void)count;
        m_Slots.clear();
        m_pWindow->children().FindChildren(m_Slots, "user_text_", 0);
    }
    virtual void OnCreate(const std::wstring&) { }
    virtual void OnRename(const std::wstring&, const std::wstring&) { }
    virtual void OnOk(const std::wstring&) { }
    virtual void OnDelete(const std::wstring&) { }
    // Every slot at every refresh; an empty name for an empty slot.
    virtual void OnShow(const std::wstring&, cGameObject*) { }

    // --- Buttons ---------------------------------------------------------------
    // A null sender (a prompt's answer: the boxes call with null) starts from
    // the player's last input.
    void OnCreateNewPressed(cGameObject* sender)
    {
        const std::string start = sender == nullptr ? LastInput() : std::string();
        cGameMessageBox::Show(Text("enter_title"), Text("enter_your_name"), start,
                              MakeCallback(this, &StringList::OnCreateNewOk),
                              MakeCallback(this, &StringList::OnCreateNewCancel), cCallback<cGameObject*>());
        if (cGameMessageBox::m_pEdit != nullptr)
            if (cGameObject* cancel = cGameMessageBox::m_pEdit->children().FindChildRec("cancel"))
                cancel->SetEnable(m_bCancelAlways || !m_Names.empty());
    }
    void OnRenamePressed(cGameObject* sender)
    {
        const std::string start = sender == nullptr ? LastInput() : converter::to_utf8(m_Selected);
        cGameMessageBox::Show(Text("enter_title"), Text("enter_your_name"), start,
                              MakeCallback(this, &StringList::OnRenameOk), cCallback<cGameObject*>(),
                              cCallback<cGameObject*>());
    }
    void OnDeletePressed(cGameObject*)
    {
        const std::wstring text = Text("delete_profile_text_0") + utils::convert_to_display_string(m_Selected) +
                                  Text("delete_profile_text_1");
        cGameMessageBox::Show(Text("delete_profile_title"), text, MakeCallback(this, &StringList::OnDeleteOk),
                              cCallback<cGameObject*>());
    }
    void OnOkPressed(cGameObject*) { OnOk(m_Selected); }
    void OnSelect(cGameObject* object)
    {
        const auto it = std::find(m_Slots.begin(), m_Slots.end(), object);
        if (it == m_Slots.end())
            return;
        const std::size_t index = static_cast<std::size_t>(it - m_Slots.begin());
        if (index >= m_Names.size())
            return;
        m_Selected = m_Names[index];
        UpdateSlots();
    }

    // --- Prompt answers --------------------------------------------------------
    void OnCreateNewOk(cGameObject*)
    {
        std::wstring name = converter::to_wide(LastInput());
        if (name.empty()) {
            if (!m_Names.empty())
                return;
            name = Text("player");
            if (name.empty())
                name = L"Player";
        }
        if (!IsNameValid(name)) {
            cGameMessageBox::Show(Text("name_conflict_title"), Text("name_conflict_text"),
                                  MakeCallback(this, &StringList::OnCreateNewPressed));
            return;
        }
        m_Selected = name;
        m_Names.push_back(name);
        UpdateSlots();
        OnCreate(name);
    }
    void OnCreateNewCancel(cGameObject*)
    {
        if (!m_Names.empty())
            return;
        cGameMessageBox::Show(Text("exit_title"), Text("quit_game"), MakeCallback(this, &StringList::OnExit),
                              MakeCallback(this, &StringList::OnCreateNewPressed));
    }
    void OnRenameOk(cGameObject*)
    {
        const std::wstring name = converter::to_wide(LastInput());
        if (name == m_Selected)
            return;
        if (!IsRenameValid(m_Selected, name)) {
            cGameMessageBox::Show(Text("name_conflict_title"), Text("name_conflict_text"),
                                  MakeCallback(this, &StringList::OnRenamePressed));
            return;
        }
        const auto it = std::find(m_Names.begin(), m_Names.end(), m_Selected);
        if (it == m_Names.end())
            return;
        *it = name;
        const std::wstring old = m_Selected;
        OnRename(old, name);
        m_Selected = name;
        UpdateSlots();
    }
    void OnDeleteOk(cGameObject*)
    {
        const auto it = std::find(m_Names.begin(), m_Names.end(), m_Selected);
        if (m_Names.empty() || it == m_Names.end())
            return;
        const std::size_t index = static_cast<std::size_t>(it - m_Names.begin());
        OnDelete(m_Selected);
        if (m_Names.size() == 1)
            m_Selected.clear();
        else if (index + 1 < m_Names.size())
            m_Selected = m_Names[index + 1];
        else
            m_Selected = m_Names[index - 1];
        m_Names.erase(m_Names.begin() + static_cast<std::ptrdiff_t>(index));
        if (m_Names.empty() && m_bCanCreate)
            OnCreateNewPressed(this);
        UpdateSlots();
    }
    // Saves the game and the settings, then ends the application.
    void OnExit(cGameObject*) { SaveGameAndTerminate(); }

    const std::vector<cGameObject*>& GetSlots() const { return m_Slots; }
    const std::vector<std::wstring>& GetNames() const { return m_Names; }
    const std::wstring& GetSelected() const { return m_Selected; }
    cGameObject* GetWindow() const { return m_pWindow; }
    cGameObject* GetCreateButton() const { return m_pCreateButton; }
    cGameObject* GetRenameButton() const { return m_pRenameButton; }
    cGameObject* GetDeleteButton() const { return m_pDeleteButton; }

    cGameObject* m_pWindow = nullptr;
    std::vector<cGameObject*> m_Slots;
    cGameObject* m_pRenameButton = nullptr;
    cGameObject* m_pDeleteButton = nullptr;
    bool m_bCanCreate = true;
    bool m_bCancelAlways = true;
    cGameObject* m_pCreateButton = nullptr;
    std::vector<std::wstring> m_Names;
    std::wstring m_Selected;

protected:
    ~StringList() override = default;

private:
    static std::wstring Text(const std::string& key) { return Singletone<cTextManager>::instance()->get_text(key); }
    // The text entry window's value (empty without the window).
    static std::string LastInput()
    {
        std::string value;
        if (cGameMessageBox::m_pEdit != nullptr)
            cGameMessageBox::m_pEdit->GetValue(value);
        return value;
    }

    void InitButtons()
    {
        const cGameObjectsGroup& group = m_pWindow->children();
        m_pCreateButton = group.FindChild("create");
        m_pRenameButton = group.FindChild("rename");
        m_pDeleteButton = group.FindChild("delete");
        cGameObject* ok = group.FindChild("ok");
        if (m_bCanCreate) {
            if (m_pCreateButton != nullptr) {
                m_pCreateButton->SetAction("on_click", MakeCallback(this, &StringList::OnCreateNewPressed));
                m_pCreateButton->CachObject();
            }
        } else if (m_pRenameButton == nullptr) {
            m_pRenameButton = m_pCreateButton;
            if (m_pRenameButton != nullptr && m_pRenameButton->children().size() > 0 &&
                m_pRenameButton->children()[0] != nullptr)
                m_pRenameButton->children()[0]->properties().SetVariable("text_id", "rename");
        }
        if (m_pRenameButton != nullptr)
            m_pRenameButton->SetAction("on_click", MakeCallback(this, &StringList::OnRenamePressed));
        if (m_pDeleteButton != nullptr)
            m_pDeleteButton->SetAction("on_click", MakeCallback(this, &StringList::OnDeletePressed));
        if (ok != nullptr)
            ok->SetAction("on_click", MakeCallback(this, &StringList::OnOkPressed));
    }
};
