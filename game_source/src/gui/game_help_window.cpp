#include "game_help_window.h"

#include <algorithm>
#include <cstdio>

#include "game_scene.h"
#include "input.h"
#include "object_creator.h"
#include "platform_manager.h"
#include "profile.h"
#include "scene_resource.h"
#include "screen_tools.h"

namespace {

bool IsTablet()
{
    const int target = Singletone<PlatformManager>::instance()->GetTargetPlatform();
    return target == 3 || target == 4;
}

void Show(const std::vector<cGameObject*>& list, int index, bool visible)
{
    if (index >= 0 && index < static_cast<int>(list.size()) && list[index] != nullptr)
        list[index]->SetVisible(visible);
}

}  // namespace

// ---------------------------------------------------------------------------
// GameHelpWindow

GameHelpWindow::GameHelpWindow(const std::string& name, cGameObject* parent) : cGameMenuBase(name, parent)
{
    res_ptr<cSceneResource> scene("help_window");
    if (scene && scene->get() != nullptr)
        Load(scene->get());
    ApplyActionRec("continue", "on_click", MakeCallback(this, &GameHelpWindow::OnClose));
    ApplyActionRec("credits", "on_click", MakeCallback(this, &GameHelpWindow::OnCredits));
    ApplyActionRec("next", "on_click", MakeCallback(this, &GameHelpWindow::OnNext));
    ApplyActionRec("prev", "on_click", MakeCallback(this, &GameHelpWindow::OnPrev));
    children().FindChildrenRec(m_pages, "page_", 1);

    if (!IsTablet()) {
        m_scroller = new cOwnedPageScroller("scroller", nullptr);
        cGameObject* page = children().FindChildRec("page");
        m_scroller->SetPages({page});
        m_scroller->SetContent(page != nullptr ? page->GetParent() : nullptr);
        m_scroller->SetSlider(children().FindChildRec("scroll"));
        m_scroller->Run();
        m_scroller->SetAxis(cVector3d(0.f, 1.f, 0.f));
        m_scroller->SetEasing(PageScroller::EASING_EASE_OUT);
    }
    m_currentPage = 0;
}

GameHelpWindow::~GameHelpWindow()
{
    cGameObject::Delete(m_scroller);
    m_scroller = nullptr;
}

void GameHelpWindow::Run()
{
    if (Profile::m_active != nullptr)
        Profile::m_active->SetVariable("global.helpWindowShowed", "true");
    for (cGameObject* page : m_pages)
        page->SetVisible(false);
    Show(m_pages, 0, true);
    m_currentPage = 0;
    cGameMenuBase::Run();
}

void GameHelpWindow::ShowPage(int page)
{
    Show(m_pages, m_currentPage, false);
    Show(m_pages, page, true);
    m_currentPage = page;
}

void GameHelpWindow::OnClose(cGameObject*) { Stop(); }

void GameHelpWindow::OnCredits(cGameObject*) { CallAction("on_credits"); }

void GameHelpWindow::OnNext(cGameObject*)
{
    if (m_currentPage + 1 < static_cast<int>(m_pages.size()))
        ShowPage(m_currentPage + 1);
}

void GameHelpWindow::OnPrev(cGameObject*)
{
    if (m_currentPage > 0)
        ShowPage(m_currentPage - 1);
}

void GameHelpWindow::Update(float dt)
{
    const int count = static_cast<int>(m_pages.size());
    if (cGameObject* next = children().FindChildRec("next"))
        next->SetEnable(m_currentPage < count - 1);
    if (cGameObject* prev = children().FindChildRec("prev"))
        prev->SetEnable(m_currentPage > 0);
    char counter[32];
    std::snprintf(counter, sizeof counter, "%i/%i", m_currentPage + 1, count);
    SetLabel(children().FindChildRec("pagecount"), std::string(counter));
    if (m_scroller != nullptr)
        m_scroller->Update(dt);
    cGameMenuBase::Update(dt);
}

bool GameHelpWindow::DoProcessInput()
{
    if (m_scroller != nullptr)
        m_scroller->ProcessInput(false);
    if (Singletone<cInput>::instance()->IsPressed(DEVICE_POINTER, 0)) {
        for (int i = 1; i <= static_cast<int>(m_pages.size()); ++i) {
            if (IsTouched(FindNumbered(this, "pic_", i))) {
                ShowPage(i - 1);
                break;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// GameTabControl

const char GameTabControl::sm_typeKey[] = "tab_control";

GameTabControl::GameTabControl(const std::string& name, cGameObject* parent) : cGameObject(name, parent) { }

GameTabControl::~GameTabControl() = default;

const char* GameTabControl::GetType() const { return sm_typeKey; }

void GameTabControl::RegisterClass()
{
    Singletone<cGameScene>::instance()->GetObjectFactory().RegisterClass<GameTabControl>();
}

void GameTabControl::PostLoad()
{
    cGameObject::PostLoad();
    m_tabs.clear();
    m_tabButtons.clear();
    children().FindChildren(m_tabs, "tab_", 1);
    children().FindChildren(m_tabButtons, "tab_button_", 1);
    for (cGameObject* button : m_tabButtons)
        button->SetAction("on_click", MakeCallback(this, &GameTabControl::OnTabClicked));
    for (cGameObject* tab : m_tabs)
        tab->SetVisible(false);
    Show(m_tabs, 0, true);
    m_currentTab = 0;
}

void GameTabControl::OnTabClicked(cGameObject* button)
{
    const auto it = std::find(m_tabButtons.begin(), m_tabButtons.end(), button);
    if (it == m_tabButtons.end())
        return;
    const int j = static_cast<int>(it - m_tabButtons.begin());
    Show(m_tabs, m_currentTab, false);
    Show(m_tabs, j, true);
    Show(m_tabButtons, m_currentTab, true);
    Show(m_tabButtons, j, false);
    m_currentTab = j;
}
