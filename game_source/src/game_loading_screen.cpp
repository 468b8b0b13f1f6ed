/*
 * Shows the start-up loading screen and does its work in small steps. StartLoadingScreen makes the
 * screen, binds the game's actions and starts its thread; OnLoading then takes one step per call,
 * with m_step choosing the work and m_bLoaded ending it. The shared windows are made a step before
 * the main menu, whose loaded callback looks for the continue box.
 */
#include "game_loading_screen.h"

#include "game.h"
#include "game_main_menu.h"
#include "game_manager.h"
#include "game_message_box.h"
#include "iphone_application.h"
#include "main_menu.h"
#include "text_manager.h"

GameLoadingScreen::GameLoadingScreen() : cGameLoadingScreenBase(false, true)
{
    m_pOnGame = &ActionSlot("on_game");
    m_step = 0;
    Singletone<GameManager>::instance();
    SetAction("on_complete", MakeCallback(this, &GameLoadingScreen::OnMainMenu));
    m_progressName = "progress";
}

GameLoadingScreen::~GameLoadingScreen() = default;

void GameLoadingScreen::Run()
{
    cGameLoadingScreenBase::Run();
    for (const char* name : {"loading", "movie_loading"}) {
        motion().Play(name);
        animation().Play(name);
    }
    motion().SetLoop("movie_loading_looped", true);
    animation().SetLoop("movie_loading_looped", true);
    motion().Play("movie_loading_looped");
    animation().Play("movie_loading_looped");
}

bool GameLoadingScreen::OnLoading()
{
    static const float kShare[9] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 1.0f};
    GameManager* flow = Singletone<GameManager>::instance();
    switch (m_step) {
    case 0:
        cGameMessageBox::SetAppearSound("window");
        cGameMessageBox::SetDisappearSound("close_window");
        break;
    case 1:
        flow->LoadResources();
        break;
    case 2: {
        safe_game_form<MainMenu, true>& slot = flow->GetMainMenuSlot();
        slot.m_bShowPreloader = true;
        // Set before LoadNoThread, so that it is in place when the menu is ready.
        slot.m_onLoaded = MakeCallback(flow, &GameManager::OnMainMenuLoadingComplete);
        slot.LoadNoThread();
        break;
    }
    default:
        break;
    }
    // The first nine calls find m_step at 0 to 8 and read kShare, from 0.1 up to 1.0. The tenth
    // finds 9, past the end of the table, sets m_bLoaded instead and so returns false.
    if (m_step <= 8)
        m_fLoaded = kShare[m_step];
    else
        m_bLoaded = true;
    ++m_step;
    return !m_bLoaded;
}

void AskToQuitGame(bool)
{
    cTextManager* texts = Singletone<cTextManager>::instance();
    cGameMessageBox::Show(texts->get_text("exit_title"), texts->get_text("quit_game"),
                          MakeCallback(Singletone<GameManager>::instance(), &GameManager::OnQuitGame),
                          cCallback<cGameObject*>());
}

void GameLoadingScreen::OnComplete()
{
    Singletone<ciPhoneApplication>::instance()->SetCloseHandler(MakeCallback(&AskToQuitGame));
}

void StartMessageBoxes() { cGameMessageBox::Create(); }

bool StartLoadingScreen(cGame& game, const cCallback<cGameObject*>& start)
{
    GameLoadingScreen* loading = new GameLoadingScreen();
    loading->SetAction("on_game", MakeCallback(&game, &cGame::OnGame));
    // Takes the place of the OnMainMenu action bound in the constructor.
    if (start)
        loading->SetAction("on_complete", start);
    loading->RunThread();
    return true;
}
