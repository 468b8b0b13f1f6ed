#pragma once
// cTotem: one of the seven colour totems beside the board, the common base
// of the kinds (one per chip colour).  A totem knows its colour and upgrade
// level, shows its small picture on the totem panel ("<colour>_small") and
// its animated figure (the template "l<level>" of the scene
// "<colour>_totem_anim_level<level>"), plays the steps of its life and
// counts its activations:
//
//     hidden (0) --Prepare()--> prepared (1) --Activate()--> activated (2)
//         ^                                        |  (Activate again)
//         +---------------- Hide(animated) --------+
//
// Each step plays a motion and the animation of the same name on the totem
// (its figure follows) and on the small picture: "movie_prepare",
// "movie_wait" (looped while nothing else plays), "movie_activate", "hide";
// "show_big_totem", "activate_totem", "hide_big_totem".  A kind overrides
// Load (to find the objects of its figure its effects start from) and
// Activate (to start its effects), calling the base first.
//
//     cBlueTotem* blue = new cBlueTotem("totem", panel);   // the totem board
//     blue->Init(&totemBoard, movieTexture);
//     blue->Load(profile->bonusLevel("blue_totem"));
//     ...
//     std::string key;
//     blue->CreateVariableName("add", key);   // "blue_totem/l2_a1_add"
//     int n = Singletone<XmlParameters>::instance()->GetInt(key);
//
// In cheat mode a tap on the figure loads the totem at level 4.  Game
// thread only.
#include <memory>
#include <string>

#include "chip_color.h"
#include "game_object.h"
#include "math_lib.h"

class cBoard;
class cTexture;
class cTotemBoard;

class cTotem : public cGameObject {
public:
    enum enState : int {
        STATE_HIDDEN = 0,
        STATE_PREPARED = 1,
        STATE_ACTIVATED = 2,
    };

    // Colour none, level -1, no board, picture or figure.
    cTotem(const std::string& name, cGameObject* parent);

    // Joins the totem board (at its colour in the board's table), takes the
    // name "<colour>_totem" and finds the small picture on the panel.  The
    // texture is only kept.
    void Init(cTotemBoard* board, const std::shared_ptr<cTexture>& texture);

    using cGameObject::Load;
    // Stores the level.  Below 1 the small picture is hidden and nothing
    // else changes; otherwise the small picture shows, the figure of the
    // level replaces the one before and the totem rests at the end of
    // "hide".
    virtual void Load(int level);
    // Hidden -> prepared: the big totem comes up.
    virtual void Prepare();
    // One activation: counted in the level's record and the statistics.
    virtual void Activate();
    // Back to hidden, with the animation or at its end at once; the
    // activations start again from 0.
    void Hide(bool animated);
    // Stops the totem's animations and sets it at the end of "hide".
    void StopVideo();

    // While "movie_activate" plays in the activated state.
    bool IsActivationPlaying() const;
    // While a step other than the wait loop plays (or the activation).
    bool IsAnimating() const;

    // Appends "<name>/l<level>_a<activations>", then "_<suffix>" unless the
    // suffix is empty: the key of a tuning parameter of the kind.
    void CreateVariableName(const std::string& suffix, std::string& out) const;
    // The board the totem board belongs to (null before Init).
    cBoard* GetBoard() const;

    // The cheat tap on the figure.  Takes no other input.
    bool DoProcessInput() override;
    // The wait loop once a step has played out, then the object.
    void Update(float dt) override;

    eChipColor GetColor() const { return m_color; }
    const std::string& GetTotemName() const { return m_totemName; }
    int GetLevel() const { return m_level; }
    // Whether the player has the totem (level 1 or more); the kinds fill
    // the board's pools for their effects only then.
    bool IsOwned() const { return m_level >= 1; }
    int GetState() const { return m_state; }
    int GetActivations() const { return m_activations; }
    cTotemBoard* GetTotemBoard() const { return m_totemBoard; }
    cGameObject* GetSmallPicture() const { return m_smallPicture; }
    cGameObject* GetFigure() const { return m_figure; }

    // --- For the kinds ------------------------------------------------------------
    // The point an effect starts from: the object's place in the board's
    // space; the panel's place when there is no object (or the board's
    // origin without a panel).
    cVector3d StartPoint(const cGameObject* object) const;
    // The number in an object's scene variable "delay" (0 when it is not
    // set, or for no object).
    static float ReadDelay(const cGameObject* object);
    // Plays a sound of that name once, at full volume; with `unlessPlaying`
    // not while one of it still plays.
    static void PlaySound(const std::string& name, bool unlessPlaying = false);
    // Plays the motion and the animation of a name on an object (null: on
    // nothing).
    static void PlayBoth(cGameObject* object, const std::string& name);
    // The object of that name in the figure's subtree, or null.
    cGameObject* FindInFigure(const std::string& name) const;

protected:
    ~cTotem() override;

    eChipColor m_color = CHIP_EMPTY;

private:
    // Plays a step on an object: the name is played and, when not
    // animated, set at its end and stopped.
    static void PlayStep(cGameObject* object, const std::string& name, bool animated);

    std::string m_totemName;
    int m_level = -1;
    cTotemBoard* m_totemBoard = nullptr;
    cGameObject* m_smallPicture = nullptr;
    cGameObject* m_figure = nullptr;
    int m_state = STATE_HIDDEN;
    int m_activations = 0;
    std::shared_ptr<cTexture> m_movieTexture;
};
