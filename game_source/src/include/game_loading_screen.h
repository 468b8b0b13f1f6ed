#pragma once
// GameLoadingScreen: the game's first screen.  On the loading thread it
// prepares what the main menu needs (the message boxes' sounds, the form
// flow's shared windows and cached resources, the main menu itself) while
// the game thread plays the scene's loading movie and progress animations;
// it leaves by raising "on_complete" when the progress animation has
// played out.  Once loading is done the window's close asks the player
// first ("exit_title", "quit_game"); "yes" quits through the form flow.
//
//     GameLoadingScreen* loading = new GameLoadingScreen();   // scene "game_loading"
//     loading->SetAction("on_game", MakeCallback(&game, &cGame::OnGame));
//     loading->SetAction("on_complete", start);
//     loading->RunThread();
#include "callback.h"
#include "game_loading_screen_base.h"

class cGame;
class cGameObject;

class GameLoadingScreen : public cGameLoadingScreenBase {
public:
    GameLoadingScreen();

    void Run() override;
    // One step of the loading thread; true while work remains.
    bool OnLoading() override;
    // On the game thread once loading is done: the quit question becomes
    // the close handler.
    void OnComplete() override;
    void OnMainMenu(cGameObject*) { }

    int GetStep() const { return m_step; }
    float GetLoadedShare() const { return m_fLoaded; }
    bool IsLoaded() const { return m_bLoaded; }

protected:
    ~GameLoadingScreen() override;

private:
    cCallback<cGameObject*>* m_pOnGame = nullptr;
    int m_step = 0;
};

// The quit question (the application's close handler after loading).
void AskToQuitGame(bool);

// Start-up steps around the loading screen: the shared message boxes, and
// the loading screen itself with "on_game" and "on_complete" bound (false
// when no screen could be made).
void StartMessageBoxes();
bool StartLoadingScreen(cGame& game, const cCallback<cGameObject*>& start);
