#pragma once
// cBoard: the level form of a match-three level, form 5 of the form flow.
// It owns what is on the level screen: the grid (cGameField), the board's
// object pools, the physics world the chips' bodies live in (stepped at
// 1/30 s by whoever runs the frame: the game object, through the seam
// board.physics), the three fragment animators the pieces of exploded chips
// fly in ("back_", "front_" and "camera_fragments"), the special-bonus
// panel, the objects flying over the board, the resource cache of the level,
// the slots of the two results windows, the counting score text and the
// level's point light.  cBoard::sm_this is the live board, through which
// chips, bonuses and effects reach the field, the pools and the board's
// objects.
//
//     cBoard* board = new cBoard("main_scene", nullptr);  // the flow's loading thread
//     board->SetHelpManager(help);                        // the form flow
//     board->SetAction("on_menu", ...);                   // and "on_shop", "on_ls", "on_ss"
//     board->Run();            // resumes the saved level, or starts the level record's
//     ...                      // Update: the level's states (enBoardState)
//     board->Stop();           // leaving: a level in play is saved into the profile
//
// A level goes from dealing through the countdown to play and on to its
// end: a timed level's clock runs out at 60 s, the bonuses left on the
// field fire one by one, the field settles and the timed results show; a
// classic level ends when the crystal receiver has its crystals; a puzzle
// level is three rounds of a fixed layout, won when the field is empty,
// replayed when no move is left, and followed by the store.  Leaving always
// stops the form and then raises the pending action ("on_ls", "on_ss",
// "on_shop") on the board once it has stopped; the form flow binds those.
//
// Scene objects the board uses by name (a missing one is left out; the four
// marked * log an error when missing): "frame_parent" (direct child: what a
// shake moves, the effect root, holder of "crystal" and "cells_clip", the
// clip rectangle the chips hang under),
// "grid_start" (a box of one cell's size whose position is the top-left
// cell's centre), "leftpanel_slider2"* (direct child, the clock face
// playing "timer"; hidden with "clock" in a puzzle), "scores_full"*,
// "scores_left"* and "scores_right"* (the score texts), "time" (the clock
// text), "clock", "left_panel_clock_patch",
// "hint", "shuffle", "menu", "back", "restart", "skip" (the buttons),
// "yellow_totem_end", "sand_y" (the local y where the sand's grains land),
// "background", "res_level", "puzzle_mod_parent", "default_mod_parent",
// the special-bonus slots "special_slot_<n>", the totem panel
// "totem_place", the crystal bar
// "crystal_receiver", the sand box "sand" and the score frenzy's objects
// (sand.h), the puzzle buttons' captions "caption_back", "caption_restart"
// and "caption_skip" (each with its "show_hint_button_back", "..._restart"
// or "..._skip" and "hide_hint_all_buttons"); and on the board itself the
// motions "main", "gears_rotate", "timer" and "lizard1" to "lizard3".
//
// Threads: the constructor runs on the flow's loading thread (it sets
// sm_this there); everything else on the game thread.
#include <memory>
#include <string>
#include <vector>

#include "board_objects_manager.h"
#include "board_parts.h"
#include "crystal_receiver.h"
#include "field_parts.h"
#include "fragment_animator.h"
#include "fly_object_animator.h"
#include "game_decaling.h"
#include "game_field.h"
#include "game_form.h"
#include "help_manager.h"
#include "match3_level.h"
#include "match3_stats_form.h"
#include "object_cache.h"
#include "phys_engine2d.h"
#include "safe_game_form.h"
#include "sand.h"
#include "simple_animator.h"
#include "special_bonus_panel.h"
#include "text_number_animator.h"
#include "timed_stats_form.h"
#include "totem_board.h"

class cGameEffectAnimation;

// The record whose address the sand is handed when the board makes it; the
// sand keeps it and neither the sand nor the board reads it.
class cStarProgress {};

namespace GraphicsEx {
class cPointLight;
}

// The level's own state, on top of the form's.
enum enBoardState : int32_t {
    BS_DEALING = 0,                // the chips fall in
    BS_COUNTDOWN = 1,              // the start text (countdown, round text) plays
    BS_PLAYING = 2,                // the player moves; the clock runs
    BS_TIME_UP = 3,                // timed: the time-up effect plays
    BS_BONUS_DISCHARGE = 4,        // the bonuses left on the field fire one by one
    BS_SETTLING = 5,               // the field comes to rest before the results
    BS_RESULTS = 6,                // a results form or a question is in front
    BS_PUZZLE_INTRO = 7,           // puzzle: the start text and the puzzle tutorial
    BS_ROUND_WON = 8,              // puzzle: the round-won text
    BS_ROUND_FAILED = 9,           // puzzle: the round-failed text
    BS_ROUND_WON_CLEARING = 10,    // puzzle: the chips left blow away, next round
    BS_ROUND_FAILED_CLEARING = 11, // puzzle: the chips left blow away, the round again
    BS_PUZZLE_COMPLETE = 12,       // puzzle: all three rounds won, the extra star
};

class cBoard : public cGameForm, public iHelpManagerHolder, public iFieldShake {
public:
    // The level form now running (null when none).
    static cBoard* sm_this;
    // The fixed step of the board's physics world.
    static constexpr float kPhysicsStep = 1.f / 30.f;
    // A timed level lasts this long; its "warning" starts this much before.
    static constexpr float kTimedLevelLength = Match3Level::kTimedLevelLength;
    static constexpr float kWarningTime = 55.f;
    // The hint button's price and its rest after a press.
    static constexpr int kHintCost = 1000;
    static constexpr float kHintCooldown = 3.f;
    // The levels a puzzle level follows: puzzle i + 1 comes after the level
    // of entry i.
    static const int PUZZLE_FOLLOWS_LEVEL[14];

    // The board from the scene of that name (screen format included); its
    // physics world becomes the current one.  The preloader's "progress"
    // goes 0.0, 0.2, 0.5, 0.8, 1.0 on the way.
    cBoard(const std::string& name, cGameObject* parent);

    // --- The form ----------------------------------------------------------------
    // One frame of the level (board_states.cpp).
    void Update(float dt) override;
    // The level's input (board_input.cpp): the special-bonus panel's taps,
    // then the touch handed to every chip and the field's input pass.
    bool DoProcessInput() override;
    // Resumes a level saved in the profile, opens the editor's level file,
    // or starts the level record's level; then the form appears.
    void Run() override;
    // Leaves the level: a level in play is saved into the profile.
    void Stop() override;
    // Stopped: the pending action is raised; any state: the countdown may
    // start (it acts only once the form works).
    void SelectState(enGameFormState state) override;
    // Appearing, working or disappearing.
    bool IsRunning() const;

    // --- The level ---------------------------------------------------------------
    // Prepares the level loaded in the field (music, mode look, receiver,
    // the add-score bonus) and starts the countdown and the deal.  A level
    // taken up again (`resumed`) had its opening gifts when it began: the
    // add-score bonus and the random bonuses of the deal are not given
    // again.
    void Startup(bool resumed = false);
    // The level record's level from its start (the flag changes nothing).
    void Restart(bool keepBonuses);
    // Everything of the level off the board.
    void Kill();
    // Writes the level in progress into the profile (a puzzle's whatever
    // its clock shows, another level's before 60 s of play) and saves the
    // profile.
    void SaveProfile();
    // The puzzle record and the layout of the current round.
    void LoadPuzzleLevel();
    // Replaces a fresh classic or timed field by a tutorial layout while
    // that tutorial is due; true when a layout was loaded.
    bool StartupHintLevel();
    // Opens play: the start text, or first a difficulty question (never
    // with skipPrompts).  Acts only while the form works.
    void StartCountDown(bool skipPrompts);
    void OnLowerDifficultyYes(cGameObject*);
    void OnLowerDifficultyNo(cGameObject*);
    void OnUpperDifficultyYes(cGameObject*);
    // The panel's texts once a frame: crystals, clock, score, moves.
    void UpdateTexts(float dt);
    // Fills the level's caches and pools (on the loading thread).
    void CacheData();

    // --- Buttons -------------------------------------------------------------------
    void OnMenuButtonClicked(cGameObject*);
    // One hint arrow; from a button it costs 1000 points and rests the
    // button 3 s (null: the free automatic hint).
    void OnHintButtonClicked(cGameObject* button);
    void OnShuffleButtonClicked(cGameObject*);
    // Puzzle undo: back to the state before the last move.
    void OnBackButtonClicked(cGameObject*);
    void OnRestartButtonClicked(cGameObject*);
    void OnSkipButtonClicked(cGameObject*);

    // --- Score frenzy ------------------------------------------------------------
    // The sand's words: "score_frenzy_is_on", "score_frenzy_is_off",
    // "double_score_frenzy".
    void OnSandChangeState(const std::string& state);

    // --- Results and navigation ---------------------------------------------------
    void OnTimedStatFormLoadComplete(TimedStatsForm* form);
    void OnMatch3StatFormLoadComplete(cMatch3StatsForm* form);
    void OnReplayMatch3(cGameObject*);
    void OnNext(cGameObject*);
    void OnLevelScreen(cGameObject*);
    void OnStageScreen(cGameObject*);
    void OnShop(cGameObject*);
    void OnFinished(cGameObject*);

    // --- Shake, glint, report ----------------------------------------------------------
    // Shakes "frame_parent" (nothing on target platform 6): a shake started
    // while one runs is one step stronger, up to `strength` steps
    // (amplitude 1, 2, 3 at most); it lasts 0.6 s and ends at rest.
    void AddShake(int strength) override;
    // A glint over about two chips in three, as a wave from the corner cell
    // (0) or from the centre (not 0).
    void StartIdleEffect(int fromCentre);
    // The analytics event of a puzzle round: 0 skipped, 1 won, 2 failed.
    void ReportMinigame(int result);

    // --- Members ----------------------------------------------------------------
    cGameField& GetGameField() { return m_gameField; }
    cBoardObjectsManager& GetObjectsManager() { return m_objectsManager; }
    SpecialBonusPanel& GetSpecialBonusPanel() { return m_specialBonusPanel; }
    cTotemBoard& GetTotemBoard() { return m_totemBoard; }
    cFlyObjectAnimator& GetFlyAnimator() { return m_flyAnimator; }
    cPhysScene& GetPhysScene() { return m_physScene; }
    cFragmentAnimator* GetBackFragments() const { return m_backFragments; }
    cFragmentAnimator* GetFrontFragments() const { return m_frontFragments; }
    cFragmentAnimator* GetCameraFragments() const { return m_cameraFragments; }
    // The parts chips and bonuses report to (each null until it is there).
    sBoardParts& GetParts() { return m_parts; }
    cCrystalReceiver& GetCrystalReceiver() { return m_crystalReceiver; }
    // The sand (null only while the board is being made).
    cSand* GetSand() const { return m_sand.get(); }
    // What the sand was handed as its star progress.
    cStarProgress* GetStarProgress() { return &m_starProgress; }
    HelpManager* GetHelpManager() const { return m_helpManager; }
    // Keeps the hints and hands them to the timed results form too.
    void SetHelpManager(HelpManager* help) override;
    safe_game_form<TimedStatsForm, false>& GetTimedStatsSlot() { return m_timedStatsForm; }
    safe_game_form<cMatch3StatsForm, false>& GetMatch3StatsSlot() { return m_match3StatsForm; }
    TextNumberAnimator& GetScoreAnimator() { return m_scoreAnimator; }
    const cSimpleAnimator& GetShake() const { return m_simpleAnimator; }
    const cObjectCache& GetObjectCache() const { return m_objectCache; }
    GraphicsEx::cPointLight* GetLight() const { return m_light.get(); }
    cGameObject* GetEffectsParent() const { return m_effectsParent; }
    cGameObject* GetStartTextEffect() const { return m_startTextEffect; }

    // The effect root ("frame_parent"), or the board without one.
    cGameObject* GetEffectRoot() { return m_frameParent != nullptr ? m_frameParent : this; }
    // The parent of the chips: the effect root's "cells_clip", a clip
    // rectangle over the cells, so that chips waiting above the field or
    // standing in a row above it before the level starts are not drawn
    // over the frame; the effect root when the scene has none.
    cGameObject* GetChipRoot() { return m_cellsClip != nullptr ? m_cellsClip : GetEffectRoot(); }
    // Where the clock is drawn ("clock"), or the board.
    cGameObject* GetClock() { return m_clock != nullptr ? m_clock : this; }
    // What the yellow totem's flight aims at ("yellow_totem_end"), or the board.
    cGameObject* GetScore() { return m_score != nullptr ? m_score : this; }

    // The level state (enBoardState); Run sets it.  A board that was never
    // run takes touches for its chips, but its field neither moves nor
    // takes input until the form runs.
    int32_t m_state = BS_PLAYING;
    // The field sets it after every swap that matched; the puzzle's undo
    // snapshot clears it (true: the field changed since the last snapshot).
    bool m_snapshotPending = true;
    float m_stateTimer = 0.f;
    float m_idleTime = 0.f;
    float m_lizardTime = 0.f;
    float m_idleEffectTime = 0.f;
    float m_hintCooldown = 0.f;
    bool m_puzzleMode = false;
    int32_t m_doubleFrenzyCount = 0;
    int32_t m_puzzleRound = -1;
    std::string m_music;
    std::string m_pendingAction;

protected:
    // The frenzy loop stops; an editor level is written back to its file.
    ~cBoard() override;

private:
    // A pooled one-shot effect of that scene at the field's centre (depth
    // -810, flat), started under `parent` with `motion`; its "text" child
    // shows `text` when it is a text object.  Null without the scene.
    cGameEffectAnimation* StartTextEffect(const std::string& scene, cGameObject* parent, const std::string& motion,
                                          const std::wstring& text);
    // Shows a results form: runs the one in the slot (and calls the slot's
    // callback with it), or builds and runs it.
    template <class T>
    void ShowResults(safe_game_form<T, false>& slot);
    // The state step of Update (step 6).
    void StepState(float dt);
    // The frame's play housekeeping while the field is idle (step 14.3).
    void IdleHousekeeping(float dt);
    // The end tests of play (step 16).
    void TestLevelEnd(bool idleFrame);
    // The "count" of the puzzle round now played.
    int PuzzleRoundCount() const;
    int PuzzleRoundNumber() const { return m_puzzleRound < 0 ? 1 : m_puzzleRound + 1; }
    void AskDifficulty(bool lower);
    // The caption of the puzzle button under the pointer shows, the others
    // hide; each fades from the strength it has.
    void ShowPuzzleCaptions();
    void TouchCheats();
    // The board stream of the level record rewritten with the field (and a
    // puzzle's round kept beside it).
    void SaveFieldIntoLevel();
    // A puzzle's round into the profile, where a resume finds it.
    void KeepPuzzleRound();
    // The possible moves of the field.
    int CountMoves();
    // The crystals of a level record's colours into the receiver.
    void LoadCrystals(const std::vector<int32_t>& colours);

    // First, so that it goes last: the bodies of chips in the pools leave it
    // while it stands.
    cPhysScene m_physScene;
    sBoardParts m_parts;
    safe_game_form<cMatch3StatsForm, false> m_match3StatsForm;
    safe_game_form<TimedStatsForm, false> m_timedStatsForm;
    cObjectCache m_objectCache;
    cDecalHandler m_decalHandler;
    cGameField m_gameField;
    cFlyObjectAnimator m_flyAnimator;
    cCrystalReceiver m_crystalReceiver;
    SpecialBonusPanel m_specialBonusPanel;
    cTotemBoard m_totemBoard;
    cBoardObjectsManager m_objectsManager;
    cFragmentAnimator* m_backFragments = nullptr;
    cFragmentAnimator* m_frontFragments = nullptr;
    cFragmentAnimator* m_cameraFragments = nullptr;
    HelpManager* m_helpManager = nullptr;
    cGameObject* m_crystal = nullptr;
    cGameObject* m_time = nullptr;
    cGameObject* m_effectsParent = nullptr;
    cGameObject* m_startTextEffect = nullptr;
    cGameObject* m_timerParent = nullptr;
    cGameObject* m_scoresFull = nullptr;
    cGameObject* m_scoresLeft = nullptr;
    cGameObject* m_scoresRight = nullptr;
    cGameObject* m_hintButton = nullptr;
    cGameObject* m_clockPatch = nullptr;
    cGameObject* m_shuffleButton = nullptr;
    // The puzzle mode's buttons, enabled by the board's state each frame.
    cGameObject* m_backButton = nullptr;
    cGameObject* m_restartButton = nullptr;
    cGameObject* m_skipButton = nullptr;
    TextNumberAnimator m_scoreAnimator;
    cStarProgress m_starProgress;
    std::unique_ptr<cSand> m_sand;
    std::unique_ptr<GraphicsEx::cPointLight> m_light;
    cSimpleAnimator m_simpleAnimator;
    int m_shakeSteps = 0;
    cGameObject* m_frameParent = nullptr;
    cGameObject* m_cellsClip = nullptr;  // "frame_parent/cells_clip"
    cGameObject* m_clock = nullptr;
    cGameObject* m_score = nullptr;
};
