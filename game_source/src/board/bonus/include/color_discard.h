#pragma once
// The colour discard: the bonus kind "color_discard_bonus" strikes the
// chips of one colour.  When its chip explodes, a light core comes up over
// the cell, then lightning beams jump one after another to chips of the
// bonus's colour, each from where the previous one ended, the core
// travelling along each beam while it grows; a chip explodes when its beam
// has fully grown, and the beams fade behind.  The field is held back until
// the last beam is done and "color_discard/end_delay" has passed.
//
// By level: 1 strikes two thirds of the chips of the colour (rounded up),
// 2 and more all of them, 3 and more steel chips too, and at 4 the area of
// the mask "dynamite_exp_1" explodes around the bonus cell and around every
// target.  Each next target is the first (in shuffled order) that does not
// lie straight back the way the last beam came.
//
// The pictures are the scene "color_discard_effect": "lightcore" (motions
// "core_appear", "core_disappear"), "discard_explode_parent" (motion
// "discard_explosion") and the beams "line1" to "line3" (240, 578 and 858
// units long), whose material has three texture stages: the colour (the
// texture "discard_<colour>" replaces it), a fade mask and a growth mask,
// slid along v.  Timing: "color_discard/show_time" per beam,
// "color_discard/hide_time" between fades.
//
//     cColorDiscardEffect* e = new cColorDiscardEffect(board);
//     e->Load(cChipType(CHIP_RED, false), cell, 4);
//     e->DoStart(board);          // deleted by its own stop
//
// The special-bonus panel and the cheat keys start it without a bonus.
// Game thread only.
#include <functional>
#include <vector>

#include "bonus.h"
#include "game_effect.h"
#include "matcher.h"
#include "simple_animator.h"

class cGameField;
class cTextureResource;

class cColorDiscardBonus : public cBonus {
public:
    static const char sm_typeKey[];  // "color_discard_bonus"
    cColorDiscardBonus(const std::string& name, cGameObject* parent) : cBonus(name, parent) { }
    const char* GetType() const override { return sm_typeKey; }
    // The effect of the bonus's colour and level at the cell, then Remove.
    void Apply(sCell* cell) override;

protected:
    ~cColorDiscardBonus() override = default;
};

// One beam, from the board's pool.
class cColorDiscardLine : public cManagableGameEffect {
public:
    explicit cColorDiscardLine(cBoard* board) : cManagableGameEffect(board) { }

    // The beam wears the colour's texture "discard_<colour name>" (colours
    // 0 to 7; kept as loaded when there is no such texture).
    void SetColor(eChipColor colour);
    // Handed out: fully retracted, fully opaque.
    void OnAdd() override;

    // The beam object (the template's, at the line's origin), or null.
    cGameObject* m_beam = nullptr;

protected:
    ~cColorDiscardLine() override = default;
};

// The pool key of the beams: the template of the nominal length nearest to
// a distance; keys compare by template only.
struct cColorDiscardLineKey {
    // The nominal lengths of the templates "line1" to "line3".
    static constexpr float kLengths[3] = {240.f, 578.f, 858.f};

    cColorDiscardLineKey(cBoard* board, float distance);
    // The digit of the beam template for a distance: 1, 2 or 3.
    static int TemplateDigit(float distance);

    cColorDiscardLine* Create() const;
    bool operator<(const cColorDiscardLineKey& other) const
    {
        return std::less<const sObjectTemplate*>()(m_template, other.m_template);
    }

    res_ptr<cSceneResource> m_scene;
    const sObjectTemplate* m_template = nullptr;
    cBoard* m_board;
};

class cColorDiscardEffect : public cGameEffect {
public:
    struct sLine {
        cColorDiscardEffect* effect = nullptr;
        cColorDiscardLine* beam = nullptr;            // null once faded and back in its pool
        cGameEffectAnimation* explosion = nullptr;    // the picture on the target cell
        bool struck = false;
        sCell* from = nullptr;
        sCell* to = nullptr;
        float showStart = 0.f, showEnd = 0.f;          // the beam grows (effect clock)
        float hideStart = 0.f, hideEnd = 0.f;          // the beam fades
        // Grows, strikes and fades the beam by the effect's clock.
        void Update(float clock);
    };

    explicit cColorDiscardEffect(cBoard* board);

    // Builds the run: the light core, the centre explosion (and the chip of
    // the cell, when it still holds one), the lines to the targets.  Only
    // the type's colour is used.
    void Load(const cChipType& type, sCell* cell, int level);
    void Update(float dt) override;
    // Until the light core has gone and the end delay has passed.
    bool IsGameFieldUpdateBlocked() override;

    const std::vector<sLine>& GetLines() const { return m_lines; }
    int GetNextLine() const { return m_nextLine; }
    bool IsFinished() const { return m_finished; }
    float GetEffectClock() const { return m_clock; }
    cGameObject* GetLightCore() const { return m_coreMover.m_target; }

protected:
    ~cColorDiscardEffect() override;

private:
    void ShowNextLine();

    std::vector<sLine> m_lines;
    int m_nextLine = 0;
    int m_level = 0;
    cSimpleAnimator m_coreMover;
    cGameEffectAnimation* m_centreExplosion = nullptr;
    float m_clock = 0.f;
    float m_endDelay = 0.f;
    bool m_finished = false;
    sCell* m_cell = nullptr;
};

// Explodes the unlocked chips of a mask's cells ("match3").
struct sColorDiscardMaskFunctor {
    cGameField* m_field;
    sCell* m_center;
    void ApplyToCell(sCell* cell);
};

// For the object and everything below it whose model's first material has
// exactly three texture stages: stage `stage`'s texture offset becomes
// (its u, v).
void SetMaskOffset(cGameObject* object, int stage, float v);
// The same walk: texture 0 of those materials becomes `texture`.
void ReplaceTexture(cGameObject* object, const res_ptr<cTextureResource>& texture);
