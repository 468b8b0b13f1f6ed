#pragma once
// cGame: the game as the application base sees it.  The application's
// frame calls Update and then Render; deactivation calls Save and then
// GameWillGoBackground.  Update fixes the order in which every service of
// the game advances in a frame; Render draws through the render manager;
// Save writes the player's state.  The developer command line
// (UseCommandLine) starts the game in a chosen situation.
//
//     cGame game;                                   // starts the menu music
//     cCallback<cGameObject*> start = MakeCallback(&game, &cGame::OnGame);
//     bool no_loading = game.UseCommandLine(args, start, start);
//     loading->SetAction("on_complete", start);     // the intro once the logos are done
//     Singletone<ciPhoneApplication>::instance()->Run(&game);
//
// Developer keys (with cheats on): 124 held speeds time up ten times, 123
// slows it down; 122 toggles the frame-rate overlay, 120 physics debug
// drawing, 118 dumps the texture and model lists.  On target platform 4 the
// digit keys 18 to 21 zoom into a quarter of the screen and 23 back out.
#include <string>
#include <vector>

#include "callback.h"
#include "debug_manager.h"
#include "game_base.h"
#include "resource_manager.h"

class cGameObject;
class cSoundResource;

class cGame : public cGameBase {
public:
    cGame();
    ~cGame() override;

    bool IsGraphicsReady() override;
    // One frame of game logic; always true.
    bool Update(float dt) override;
    // The scene, the sound device and the sound manager only.
    void StandBy() override;
    void Render() override;
    void Save() override;
    void GameDidBecomeActive() override { }
    void GameWillGoBackground() override { }

    // The loading screen's end: the intro plays once the logos are done.
    void OnGame(cGameObject*) { m_playIntro = true; }
    void OnActivate(bool) { }

    // Applies the developer options, each found wherever it stands in
    // `args`; true when the loading screen is to be left out ("-empty").
    // `onGame` is only read; `start` may be replaced.
    bool UseCommandLine(const std::vector<std::string>& args, const cCallback<cGameObject*>& onGame,
                        cCallback<cGameObject*>& start);

    bool IsIntroPending() const { return m_playIntro; }
    bool IsDebugOverlayShown() const { return m_showDebug; }
    bool IsPhysicsDebugShown() const { return m_showPhysicsDebug; }

private:
    cDebugManager m_debug;
    bool m_showDebug = false;
    bool m_showPhysicsDebug = false;
    res_ptr<cSoundResource> m_menuMusic;
    bool m_playIntro = false;
};

// Places the scene camera on a part of the screen (target platform 4 only):
// a and c pick the quarter, d magnifies.
void SetCameraSize(float a, float c, float d);

// The start actions of the developer command line (the object is ignored).
namespace game_start {
void OnStore(cGameObject*);
void OnMatch3(cGameObject*);
void OnPuzzle(cGameObject*);
void OnCity(cGameObject*);
}  // namespace game_start
