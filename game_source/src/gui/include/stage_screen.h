#pragma once
// StageScreen: the map of the game's five stages inside the main menu.  It
// takes over the menu scene's object "stage_screen" (stages "stage_1" to
// "stage_5" below its "stages", doors, lights, birds) and plays its own
// motions on itself ("door_open_" + n, "light_up_stage_" + n, "key_unlock"
// + n, ...), its panel's on the menu form ("hide_stage_screen_panel",
// "show_restart_window", ...).  Doors of the stages reached stand open; the
// stage under the finger lights up and its description goes into the
// menu's "stage_screen_text"; a tap on an open stage starts it and raises
// "on_level_screen" once its animations have ended; a tap on a locked door
// plays its locked animation and counts toward a trophy.  After a finished
// stage the map first plays the next door's unlock (key, then door); after
// the last stage it shows the restart window with the player's rank and
// score, and once the question whether to start a new game.
//
//     StageScreen* map = new StageScreen("stage_screen_root", menu);
//     map->Load(menu->children().FindChildRec("stage_screen"), menu);
//     map->SetSharedData(help);
//     map->SetAction("on_level_screen", MakeCallback(flow, &GameManager::OnRunLS));
//     map->Reset();                   // from the active profile
//     map->SetEnable(true); map->Run(true);
//
// Stages are counted from 0 in the code and from 1 in every name.  Block
// states: 0 idle (input taken), 1 door unlock pending, 2 key unlocking, 3
// door opening, 4 mini game open (developer key), 5 stage starting.
#include <string>
#include <vector>

#include "game_object.h"
#include "help_manager.h"
#include "simple_animator.h"

class cSoundPlayer;

class StageScreen : public cGameObject, public iHelpManagerHolder {
public:
    enum enBlockState : int {
        BLOCK_NONE = 0,
        BLOCK_UNLOCK_PENDING = 1,
        BLOCK_KEY_UNLOCKING = 2,
        BLOCK_DOOR_OPENING = 3,
        BLOCK_MINIGAME = 4,
        BLOCK_STAGE_STARTING = 5,
    };

    StageScreen(const std::string& name, cGameObject* parent);

    void Load(cGameObject* root, cGameObject* menu);
    void SetSharedData(HelpManager* help) { m_helpManager = help; }
    void SetHelpManager(HelpManager* help) override { SetSharedData(help); }

    void Reset();
    void Run(bool animated);
    void Stop();
    bool IsBlocked() const { return m_blockState != BLOCK_NONE; }
    void HideSmallScreenWindow();
    void SetTextDesc(int stage);
    void LightUpStage(int stage);
    void OpenStage(int stage);
    void ShowRestartWindow(bool animated);

    void OnRestartGame(cGameObject* sender);
    void OnRestartGameYes(cGameObject* sender);
    void OnRestartGameNo(cGameObject* sender);

    bool DoProcessInput() override;
    void Update(float dt) override;

    // The description of a stage as SetTextDesc writes it.
    static std::wstring StageDescription(int stage);
    // The restart window's text.
    static std::wstring RestartText();

    int GetBlockState() const { return m_blockState; }
    const std::vector<cGameObject*>& GetStages() const { return m_stages; }
    cGameObject* GetStageRoot() const { return m_stageRoot; }
    cSoundPlayer* GetDoorHighlight() const { return m_doorHighlight; }
    RandomAnimationPlayer& GetBirds() { return m_birds; }

protected:
    ~StageScreen() override;

private:
    // The stage under the touch (-1 for none).
    int StageUnderTouch(int progress) const;
    void DeveloperKeys();
    void AdvanceBlockState();
    // Starts the light name for a stage, mirrored from the progress of the
    // opposite name when that one still plays.
    void TurnLight(int stage, const std::string& on, const std::string& off);

    HelpManager* m_helpManager = nullptr;
    cGameObject* m_stageRoot = nullptr;
    cGameObject* m_menu = nullptr;
    cSoundPlayer* m_doorHighlight = nullptr;
    RandomAnimationPlayer m_birds;
    std::vector<cGameObject*> m_stages;
    int m_shownDescStage = -2;
    int m_blockState = BLOCK_NONE;
};
