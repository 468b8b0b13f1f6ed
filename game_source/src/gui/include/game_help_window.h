#pragma once
// GameHelpWindow: the modal window of game tips, one page at a time, with
// "next" and "prev", the counter "pagecount" ("2/5"), thumbnails "pic_1",
// "pic_2", ... that jump to their page, "credits" (raises the window's
// "on_credits") and "continue" (closes it).  The pages are "page_1",
// "page_2", ... anywhere below the window.  On phones (every target but the
// tablets 3 and 4) the long page "page" also scrolls up and down by drag,
// through a page scroller whose slider is "scroll".  Every run starts on the
// first page and marks "global.helpWindowShowed" in the active profile.
//
//     GameHelpWindow* help = new GameHelpWindow("gameHelpWindow", menu);
//     help->SetAction("on_credits", MakeCallback(flow, &GameManager::RunCredits));
//     help->Run();
//
// GameTabControl: the scene object type "tab_control", whose direct children
// "tab_1", "tab_2", ... are pages selected by the direct children
// "tab_button_1", "tab_button_2", ...; the selected tab's button is hidden
// (the scene shows the selected look under it).
//
//     <tab_control name="tabs">
//       <object name="tab_1"/> <object name="tab_2"/>
//       <button name="tab_button_1" visible="false"/> <button name="tab_button_2"/>
//     </tab_control>
#include <string>
#include <vector>

#include "game_form.h"

class cOwnedPageScroller;

class GameHelpWindow : public cGameMenuBase {
public:
    GameHelpWindow(const std::string& name, cGameObject* parent);

    void Run() override;
    void Update(float dt) override;
    // The scroller's input, then the thumbnails; never consumes the input.
    bool DoProcessInput() override;

    void OnClose(cGameObject* sender);
    void OnCredits(cGameObject* sender);
    void OnNext(cGameObject* sender);
    void OnPrev(cGameObject* sender);

    int GetCurrentPage() const { return m_currentPage; }
    const std::vector<cGameObject*>& GetPages() const { return m_pages; }
    cOwnedPageScroller* GetScroller() const { return m_scroller; }

protected:
    ~GameHelpWindow() override;

private:
    void ShowPage(int page);

    std::vector<cGameObject*> m_pages;
    int m_currentPage = 0;
    cOwnedPageScroller* m_scroller = nullptr;  // owned; null on tablets
};

class GameTabControl : public cGameObject {
public:
    static const char sm_typeKey[];  // "tab_control"

    GameTabControl(const std::string& name, cGameObject* parent);

    void PostLoad() override;
    const char* GetType() const override;
    void OnTabClicked(cGameObject* button);

    int GetCurrentTab() const { return m_currentTab; }

    static void RegisterClass();

protected:
    ~GameTabControl() override;

private:
    std::vector<cGameObject*> m_tabs;
    std::vector<cGameObject*> m_tabButtons;
    int m_currentTab = 0;
};
