#pragma once
// LevelScreen: the level-select screen of one stage.  The stage's eight
// levels stand on a ring of columns ("column1" to "column8" of the scene
// "level_screen_form"), each carrying the level's chest (ChestObject with
// its medals, its extra star, locked or finished).  One column is selected;
// "left", "right" and a horizontal swipe on "slide_area" turn the ring,
// "play" or a tap on the front chest ("chest_click") starts the selected
// level; "shop", "map" and "minigame" lead to the store, the stage map and
// the slot machine.
//
// After a won level the screen plays the progress (see eAnimState): the
// finished chest's gold flies into the stage's progress bar, the ring turns
// to the next level, its chains break and its medal slots open one by one;
// after a stage's last level its key is won ("on_map" follows); after the
// last level of the last stage the brilliant, the end-of-game window and
// the credits.
//
//     LevelScreen* screen = new LevelScreen("level_screen", nullptr);  // a loader thread may build it
//     screen->SetHelpManager(help);
//     screen->SetAction("on_play", MakeCallback(flow, &GameManager::OnRunMatch3));
//     ...                                           // "on_shop", "on_map", "run_credits"
//     screen->Run();
//
// The screen reads and writes the active profile: "global.currentStage"
// (the stage shown; written when a level starts), the level record's
// number (the current level: the column selected when the screen opens,
// written when a progress moves it; after a puzzle the reached level
// stands for it), the reached level ("MATCH3_LEVEL", only read: levels
// above it are locked), the medals of each level and the progress
// variables "global.animateProgressToLevel" and "...ToStage".  Levels are
// numbered from 1 across the stages: column p of stage s is s x 8 + p + 1.
#include <string>
#include <vector>

#include "game_form.h"
#include "help_manager.h"
#include "math_lib.h"
#include "safe_game_form.h"
#include "simple_animator.h"

class ChestObject;
class GameFinishWindow;
class cGameMagicEmitter;

class LevelScreen : public cGameForm, public iHelpManagerHolder {
public:
    enum eAnimState {
        Idle,           // input and buttons are taken
        LiftUp,         // the columns rise pair by pair from the selected one outwards
        LiftDown,       // the columns sink pair by pair toward the selected one
        PlayLift,       // the selected column rises for play, the others sink
        ChestFlight,    // the finished chest's gold flies to its progress slot
        ChestComplete,  // "chest_complete_" + n on the form
        GetKey,         // "get_key" (a stage finished)
        GetBrilliant,   // "get_brilliant" (the last stage finished)
        FinishWindow,   // the end-of-game window is shown
        Credits,        // the credits run until "on_credits_stopped"
        UnlockNext,     // the ring turns to the next level; its unlock follows
        Unlocking,      // the selected chest plays "unlock"
        MedalSlots,     // its medal slots open one by one
        SlotStar,       // its star slot shows
    };

    LevelScreen(const std::string& name, cGameObject* parent);

    void SetHelpManager(HelpManager* help) override { m_helpManager = help; }

    void Run() override;
    void Stop() override;
    void SelectState(enGameFormState state) override;
    bool OnDisappear(float dt) override;
    void Update(float dt) override;
    bool DoProcessInput() override;

    int GetLevel() const { return m_position + m_stage * 8 + 1; }
    void SetPosition(int position);
    void LoadStage(int stage);
    void UpdateStage();
    void Scroll(int direction);
    void SwitchAnimState(eAnimState state);
    void StartLiftUpAnim();
    void StartLiftDownAnim();
    void StartPlayAnim();

    void OnLeft(cGameObject* sender);
    void OnRight(cGameObject* sender);
    void OnPlay(cGameObject* sender);
    void OnPlayYes(cGameObject* sender);
    void OnPlayNo(cGameObject*) { }
    void OnShop(cGameObject* sender);
    void OnMap(cGameObject* sender);
    void OnMinigame(cGameObject* sender);
    void OnCreditsStopped(cGameObject* sender);
    void OnGameFinishWindowLoadComplete(GameFinishWindow*) { }

    // What the owner and the tests read.
    eAnimState GetAnimState() const { return m_animState; }
    int GetPosition() const { return m_position; }
    int GetStage() const { return m_stage; }
    bool IsProgressPending() const { return m_progressPending; }
    bool IsChestEffectPending() const { return m_chestEffectPending; }
    bool IsHighlightFading() const { return m_highlightFading; }
    int GetMedalSlot() const { return m_medalSlot; }
    const std::vector<cGameObject*>& GetColumns() const { return m_columns; }
    const std::vector<ChestObject*>& GetChests() const { return m_chests; }
    ChestObject* GetSelectedChest() const;
    cGameMagicEmitter* GetEmitter() const { return m_emitter; }
    const cSimpleAnimator& GetFlight() const { return m_flightAnimator; }
    safe_game_form<GameFinishWindow, false>& GetGameFinishSlot() { return m_gameFinishForm; }
    const std::string& GetPendingAction() const { return m_pendingAction; }

protected:
    ~LevelScreen() override;

private:
    bool IsHelpHold() const;
    bool IsIdleAndFree() const { return m_animState == Idle && !IsHelpHold(); }
    // The sequence's step of one frame (Update).
    void StepAnimState(float dt);
    // One step of a column wave; true once it has reached its end column
    // and both front columns are done.
    bool StepWave(const std::string& name, int endColumn, bool sound);
    // Raises the pending action (the state becomes Idle).
    void RaisePending();
    // After a wave: the progress, or the pending action.
    void AfterWave();
    void StartUnlock();
    void ShowHints();
    void Tint(int column, float grey);
    cGameObject* Column(int index) const;
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    int Opposite() const;

    HelpManager* m_helpManager = nullptr;
    cGameObject* m_slideArea = nullptr;
    cGameObject* m_chestClick = nullptr;
    safe_game_form<GameFinishWindow, false> m_gameFinishForm;
    std::vector<cGameObject*> m_columns;
    std::vector<ChestObject*> m_chests;
    cSimpleAnimator m_flightAnimator;
    cGameMagicEmitter* m_emitter = nullptr;
    std::string m_scrollAnim;
    std::string m_pendingAction;
    cRay m_swipeStart;
    bool m_swipeDone = true;
    int m_prevPosition = 0;
    int m_position = 0;
    int m_stage = 0;
    int m_waveLeft = 0;
    int m_waveRight = 0;
    int m_medalSlot = 0;
    float m_medalTimer = 0.f;
    bool m_progressPending = false;
    bool m_chestEffectPending = false;
    bool m_highlightFading = false;
    eAnimState m_animState = Idle;
};
