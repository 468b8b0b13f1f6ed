#pragma once
// InGameOptions: the window that pauses a running level.  It offers the
// main menu ("on_mainmenu"), going on playing (it closes), the options form
// and a replay of the level ("on_replay").  The form flow builds one at
// start-up and binds the two actions; the board runs it from its menu
// button and asks IsHold every frame whether the window, or the options form
// it opened, is still up.
//
//     InGameOptions* pause = new InGameOptions("in_game_options");   // the scene
//     pause->SetAction("on_mainmenu", MakeCallback(flow, &GameManager::OnRunMM));
//     pause->SetAction("on_replay", MakeCallback(flow, &GameManager::OnReplay));
//     scene->SetParent(pause, root);          // its owner attaches it
//     pause->Run();
//     if (pause->IsHold()) return;            // the board waits
//
// Buttons by path: "window_options/to_main_menu", ".../close",
// ".../options", ".../replay".  The options form is the framework's
// cGameOptions ("options"), built under the scene's camera on the first
// press of "options", run with the pause window closed, and deleted when it
// closes; the next press builds it again.  On it the cloud checkbox shows
// only while cloud sync is on, and the reset button is hidden.
#include <string>

#include "game_form.h"
#include "game_options.h"
#include "safe_game_form.h"

class InGameOptions : public cGameMenuBase {
public:
    // The window from the scene of that name (empty when it does not exist).
    explicit InGameOptions(const std::string& scene);

    void OnMainMenu(cGameObject* sender);
    void OnReplay(cGameObject* sender);
    void OnClose(cGameObject* sender);
    void OnOptions(cGameObject* sender);
    void OniCloudCheckboxChange(cGameObject* sender);

    // The window, or the options form it opened, is visible.
    bool IsHold();

    safe_game_form<cGameOptions, false>& GetOptionsSlot() { return m_optionsForm; }

protected:
    ~InGameOptions() override;

private:
    cGameObject* m_toMainMenu = nullptr;
    cGameObject* m_close = nullptr;
    cGameObject* m_options = nullptr;
    safe_game_form<cGameOptions, false> m_optionsForm;
};
