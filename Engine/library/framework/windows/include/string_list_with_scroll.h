#pragma once
// StringListWithScroll: the name list over the page-scrolling form, for
// lists longer than one window of slots.  When the names need more slots
// than the window holds, it builds further pages, each a copy of the
// window's contents made from the window's object template, sets them side
// by side (one window width apart) in a clip object the size of the window
// ("pages_clip" / "pages_parent" / "page_<k>"), and lets the scroller move
// them page by page.  Buttons stay in the window, outside the scrolling
// area.  It is a pick-only list: no creating, and the rename and delete
// buttons are hidden.  It is modal while shown.
//
//     class cSlotsMenu : public StringListWithScroll {
//         cSlotsMenu() : StringListWithScroll("slots", nullptr)
//         {
//             m_scene = "slots_menu";
//             Load(...);
//             Init(children().FindChildRec("window_users"), names, names[0],
//                  m_scene->get_by_name("slots_menu/window_users"));
//         }
//     };
//
// A window without slots builds no pages.  Page building holds the scene
// lock; it runs on the thread that constructs the form.
#include <string>
#include <vector>

#include "math_lib.h"
#include "page_scroller.h"
#include "string_list.h"

struct sObjectTemplate;

class StringListWithScroll : public StringList<PageScroller> {
public:
    StringListWithScroll(const std::string& name, cGameObject* parent);

    // The list's Init without creating, remembering the page template; then
    // the rename and delete buttons are hidden.
    void Init(cGameObject* window, const std::vector<std::wstring>& names, const std::wstring& selected,
              const sObjectTemplate* pageTemplate);

    // The scroller's Run, then modal.
    void Run() override;
    // The form's Stop, then not modal.
    void Stop() override;
    // The window's slots, and the pages the names need.
    void InitSlots(unsigned count) override;
    // Builds the next page.
    void CreatePage();

    const std::vector<cGameObject*>& GetPages() const { return m_Pages; }
    cGameObject* GetPagesParent() const { return m_pPagesParent; }
    unsigned GetSlotsPerPage() const { return m_SlotsPerPage; }

protected:
    ~StringListWithScroll() override;

    const sObjectTemplate* m_pPageTemplate = nullptr;
    cGameObject* m_pPagesParent = nullptr;
    std::vector<cGameObject*> m_Pages;
    unsigned m_SlotsPerPage = 0;
    cBoundingBox m_PageBox;
};
