#pragma once
// cBoard: the level form of a match-three level.  It owns what is on the
// level screen: the grid (cGameField), the board's object pools, the
// physics world the chips' bodies live in (stepped at 1/30 s by whoever
// runs the frame: the game object, through the seam board.physics), the
// three fragment animators the pieces of exploded chips fly in ("back_",
// "front_" and "camera_fragments"), the special-bonus panel and the objects
// flying over the board; it loads its
// scene by name and lays the grid out from it.  cBoard::sm_this is the live
// board, through which chips, bonuses and effects reach the field, the
// pools and the board's objects.
//
//     cBoard* board = new cBoard("main_scene", camera);   // on the loading thread
//     board->SetHelpManager(help);                        // the form flow
//     board->Run();
//     ...
//     cGameField& field = cBoard::sm_this->GetGameField();
//
// Scene objects the board uses by name: "frame_parent" (direct child, the
// effect root: parent of chips and pooled effects, holder of "cells_clip",
// what a shake moves), "grid_start" (anywhere below: a box of one cell's
// size whose position is the top-left cell's centre), "clock",
// "yellow_totem_end", the special-bonus slots "special_slot_<n>", the
// crystal bar "crystal_receiver", the sand box "sand" with the sand line
// "sand_y" (its local y is where grains land) and the score frenzy's
// objects (sand.h).  A missing one leaves what needs it out.
#include <string>

#include <memory>

#include "board_objects_manager.h"
#include "board_parts.h"
#include "crystal_receiver.h"
#include "fragment_animator.h"
#include "fly_object_animator.h"
#include "game_field.h"
#include "game_form.h"
#include "help_manager.h"
#include "phys_engine2d.h"
#include "sand.h"
#include "simple_animator.h"
#include "special_bonus_panel.h"

class cBoard : public cGameForm, public iHelpManagerHolder, public iFieldShake {
public:
    // The level form now running (null when none).
    static cBoard* sm_this;
    // The fixed step of the board's physics world.
    static constexpr float kPhysicsStep = 1.f / 30.f;

    // The board from the scene of that name (screen format included); its
    // physics world becomes the current one.
    cBoard(const std::string& name, cGameObject* parent);

    // The form's update, then the shake, the flying objects, the panel, the
    // crystal receiver and, while the form runs, the field.
    void Update(float dt) override;
    // The form's input, the special-bonus panel's taps, then the touch
    // handed to every chip on the field and, while the form runs, the
    // field's input pass.
    bool DoProcessInput() override;
    // Appearing, working or disappearing: the level is on screen and its
    // field plays.
    bool IsRunning() const;

    // A level is prepared: the pools and caches filled ahead (the chips'
    // fragment sets of every colour in play, the dynamite's shards, the
    // bonuses and what they start, the match-three effect's bars and
    // glows).
    void CacheData();
    // The level is killed: the flying pieces cleared, the field reset, the
    // sand emptied.
    void Kill();

    // Shakes the effect root (nothing on target platform 6): a shake
    // started while one runs is one step stronger, up to `limit` steps
    // (amplitude 1, 2, 3 at most), and lasts 0.6 s.
    void AddShake(int limit) override;
    // A glint over the chips as a wave (about two cells in three), from the
    // top-left cell or, with fromCentre, from the middle of the grid: the
    // scene "chips_idle"'s "chip_idle_parent" on each chip's model, later
    // the farther the cell.
    void StartIdleEffect(int fromCentre);
    // The sand's frenzy words ("score_frenzy_is_on", "score_frenzy_is_off",
    // "double_score_frenzy"); the level flow answers them.
    void OnSandChangeState(const std::string& state);

    // --- Members ----------------------------------------------------------------
    cGameField& GetGameField() { return m_gameField; }
    cBoardObjectsManager& GetObjectsManager() { return m_objectsManager; }
    SpecialBonusPanel& GetSpecialBonusPanel() { return m_specialBonusPanel; }
    cFlyObjectAnimator& GetFlyAnimator() { return m_flyAnimator; }
    cPhysScene& GetPhysScene() { return m_physScene; }
    // The fragment animators: behind the field, in front of it and nearest
    // the camera.
    cFragmentAnimator* GetBackFragments() const { return m_backFragments; }
    cFragmentAnimator* GetFrontFragments() const { return m_frontFragments; }
    cFragmentAnimator* GetCameraFragments() const { return m_cameraFragments; }
    // The parts chips and bonuses report to (each null until it is there).
    sBoardParts& GetParts() { return m_parts; }
    cCrystalReceiver& GetCrystalReceiver() { return m_crystalReceiver; }
    // The sand (null only while the board is being made).
    cSand* GetSand() const { return m_sand.get(); }
    const cSimpleAnimator& GetShake() const { return m_shake; }
    HelpManager* GetHelpManager() const { return m_helpManager; }
    void SetHelpManager(HelpManager* help) override { m_helpManager = help; }

    // The effect root ("frame_parent"), or the board without one.
    cGameObject* GetEffectRoot() { return m_frameParent != nullptr ? m_frameParent : this; }
    // The level clock ("clock"), or null.
    cGameObject* GetClock() const { return m_clock; }
    // What score texts and crystals aim at ("yellow_totem_end"), or the board.
    cGameObject* GetScore() { return m_score != nullptr ? m_score : this; }

    // The level state (2 while the level is played).
    int m_state = 0;
    // The field sets it after every swap that matched; the board reads and
    // clears it.
    bool m_moveMade = false;

protected:
    ~cBoard() override;

private:
    // First, so that it goes last: the bodies of chips in the pools leave it
    // while it stands.
    cPhysScene m_physScene;
    sBoardParts m_parts;
    cGameField m_gameField;
    cFlyObjectAnimator m_flyAnimator;
    SpecialBonusPanel m_specialBonusPanel;
    cCrystalReceiver m_crystalReceiver;
    std::unique_ptr<cSand> m_sand;
    cSimpleAnimator m_shake;
    int m_shakeSteps = 0;
    cBoardObjectsManager m_objectsManager;
    HelpManager* m_helpManager = nullptr;
    cGameObject* m_frameParent = nullptr;
    cGameObject* m_clock = nullptr;
    cGameObject* m_score = nullptr;
    cFragmentAnimator* m_backFragments = nullptr;
    cFragmentAnimator* m_frontFragments = nullptr;
    cFragmentAnimator* m_cameraFragments = nullptr;
};
