/*
 * Spreads a long name list over pages that the scroller moves sideways. Init stores the template
 * and calls the base Init, which calls back into InitSlots; that counts the window's slots and has
 * CreatePage build as many pages as the names need. The slots of all pages end up in m_Slots, in
 * page order, so the base class can match name and slot by index.
 */
#include "string_list_with_scroll.h"

#include <string>

#include "game_geometry.h"
#include "game_scene.h"
#include "windows_support.h"

StringListWithScroll::StringListWithScroll(const std::string& name, cGameObject* parent)
    : StringList<PageScroller>(name, parent)
{
}

StringListWithScroll::~StringListWithScroll() = default;

void StringListWithScroll::Init(cGameObject* window, const std::vector<std::wstring>& names,
                                const std::wstring& selected, const sObjectTemplate* pageTemplate)
{
    // Must come before the base Init, whose call to InitSlots reads it.
    m_pPageTemplate = pageTemplate;
    StringList<PageScroller>::Init(window, names, selected, false);
    // For a window without a "rename" button the base has put the "create" button in this member,
    // so that one is hidden instead.
    if (m_pRenameButton != nullptr)
        m_pRenameButton->SetVisible(false);
    if (m_pDeleteButton != nullptr)
        m_pDeleteButton->SetVisible(false);
}

void StringListWithScroll::Run()
{
    PageScroller::Run();
    SetModal(true);
}

void StringListWithScroll::Stop()
{
    cGameForm::Stop();
    SetModal(false);
}

void StringListWithScroll::InitSlots(unsigned count)
{
    m_Slots.clear();
    m_pWindow->children().FindChildren(m_Slots, "user_text_", 0);
    // Taken before any page is built, because CreatePage adds the slots of further pages to
    // m_Slots.
    m_SlotsPerPage = static_cast<unsigned>(m_Slots.size());
    // A window without slots has no pages to fill.
    if (m_pPageTemplate == nullptr || m_SlotsPerPage == 0 || m_SlotsPerPage >= count || m_pPagesParent != nullptr)
        return;
    // CreatePage spaces the pages by this box, so it is set before the first call.
    m_PageBox = m_pWindow->geometry().GetLocalBBox();
    cGameClipPlane* clip = new cGameClipPlane("pages_clip", nullptr);
    clip->geometry().SetLocalBBox(m_PageBox);
    m_pPagesParent = new cGameObject("pages_parent", clip);
    CreatePage();
    // With 10 slots and 25 names, left goes 25, 15, 5 and two pages join the first; with 20 names
    // it goes 20, 10 and one joins.
    for (unsigned left = count; m_SlotsPerPage < left; left -= m_SlotsPerPage)
        CreatePage();
    m_pages = m_Pages;
    m_content = m_Pages.front()->GetParent();
    if (cGameScene* scene = SceneIfReady())
        scene->SetParent(clip, m_pWindow, cCallback<cGameObject*>());
    else
        clip->children().SetOwner(m_pWindow, false);
}

void StringListWithScroll::CreatePage()
{
    cGameScene* scene = SceneIfReady();
    if (scene != nullptr)
        scene->Lock();
    const std::size_t k = m_Pages.size();
    cGameObject* page = new cGameObject("page_" + std::to_string(k), m_pPagesParent);
    cMatrix4x4 local;
    local.SetTranslation(cVector3d(static_cast<float>(k) * (m_PageBox.max.x - m_PageBox.min.x), 0.f, 0.f));
    page->geometry().SetLocalMatrix(local);
    page->geometry().MarkMatrixChanged();

    cGameObject* source = m_pWindow;
    // Page 0 takes the window's own contents; later pages need a fresh copy from the template, and
    // without a scene they stay empty.
    if (k > 0) {
        source = scene != nullptr ? scene->CreateObject(m_pPageTemplate, nullptr) : nullptr;
        if (source != nullptr)
            source->children().FindChildren(m_Slots, "user_text_", 0);
    }
    if (source != nullptr) {
        // Collected first, since changing a child's owner alters the group being walked.
        std::vector<cGameObject*> moved;
        for (cGameObject* child : source->children().GetChildren())
            if (std::string(child->GetType()) != "button" && child->GetName() != "pages_clip")
                moved.push_back(child);
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            (*it)->children().SetOwner(page, false);
            (*it)->motion().ResetOriginalMatrix(true);
        }
        // The copy is only a shell by now and goes with its leftover buttons; for page 0 the
        // source is the window itself and must stay.
        if (k > 0)
            cGameObject::Delete(source);
    }
    m_Pages.push_back(page);
    if (scene != nullptr)
        scene->Unlock();
}
