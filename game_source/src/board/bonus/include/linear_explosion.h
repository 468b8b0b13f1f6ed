#pragma once
// The linear explosion: straight lines of explosions from a cell across the
// grid.  Along every line a front runs from the start cell outwards at 30
// cells a second and explodes each chip it passes, while a beam picture
// stretches over the line; the field is held back until every line is clear
// and half a second more.
//
// The bonus kind "linear_explosion_bonus" fires the pattern of its level
// from its chip's cell (1: up; 2: right and left; 3: up, right and left; 4:
// up, right, down and left, each to the grid's edge); the special-bonus
// panel fires the level-4 pattern; the blue totem a short cross (type 1:
// the four directions, `level` cells each).  The pictures come from a scene
// ("linear_explode_effect", "blue_totem_effect"): "<scene>/effect_parent"
// in the middle, the beams "<scene>/line1" to "line3" for short, middle and
// long lines, each with "front_parent" and "back_parent" children and the
// motion "effect".
//
//     cLinearExplosionEffect* e = new cLinearExplosionEffect(board);
//     e->Load(res_ptr<cSceneResource>("linear_explode_effect"), cell, cLinearExplosionEffect::BY_LEVEL, 4);
//     e->DoStart(board);          // deleted by its own stop
//
// Game thread only.
#include <functional>
#include <vector>

#include "bonus.h"
#include "game_effect.h"

class cGameField;

class cLinearExplosionBonus : public cBonus {
public:
    static const char sm_typeKey[];  // "linear_explosion_bonus"
    cLinearExplosionBonus(const std::string& name, cGameObject* parent) : cBonus(name, parent) { }
    const char* GetType() const override { return sm_typeKey; }
    // The score text shows at the bonus's cell.
    void Score(sCell* cell) override;
    // The pattern of the bonus's level from the cell, the sound
    // "linear_explosion", then Remove.
    void Apply(sCell* cell) override;

protected:
    ~cLinearExplosionBonus() override = default;
};

// The two end cells of one line.
struct sEffectParam {
    sCell* start = nullptr;
    sCell* end = nullptr;
};

// out.start = cell; out.end = the cell `length` steps away in the direction
// (1 up, 2 right, 3 down, 4 left), held inside the grid; another direction
// leaves out.end as it was.
void GenerateEffectParam(cGameField& field, sCell* cell, int direction, int length, sEffectParam& out);

// The beam of one line, from the board's pool.
class cLinearExplosionLine : public cGameEffectAnimation {
public:
    explicit cLinearExplosionLine(cBoard* board) : cGameEffectAnimation(board) { }
    using cGameEffectAnimation::Load;
    // Shows the template as a child with its "back_parent" and
    // "front_parent" at their depths (nothing without a template).
    void Load(const res_ptr<cSceneResource>& scene, const sObjectTemplate* t);

protected:
    ~cLinearExplosionLine() override = default;
};

// The pool key of the beams: the template of the nominal length (2, 4 or 6
// metres) nearest to a line's length; keys compare by template only.
struct cLinearExplosionLineKey {
    // The nominal lengths of the templates "line1" to "line3", in metres.
    static constexpr float kLengths[3] = {2.f, 4.f, 6.f};

    cLinearExplosionLineKey(cBoard* board, const res_ptr<cSceneResource>& scene, float length);
    // The digit of the template for a length in scene units: 1, 2 or 3.
    static int TemplateDigit(float length);

    cLinearExplosionLine* Create() const;
    bool operator<(const cLinearExplosionLineKey& other) const
    {
        return std::less<const sObjectTemplate*>()(m_template, other.m_template);
    }

    cBoard* m_board;
    res_ptr<cSceneResource> m_scene;
    const sObjectTemplate* m_template = nullptr;
};

class cLinearExplosionEffect : public cGameEffect {
public:
    enum enType : int { BY_LEVEL = 0, CROSS = 1 };
    // Cells a second of the front, and the time the field stays held after
    // every line is clear.
    static constexpr float kFrontSpeed = 30.f;
    static constexpr float kEndDelay = 0.5f;

    struct sLine {
        cLinearExplosionEffect* effect = nullptr;
        sCell* start = nullptr;
        sCell* end = nullptr;
        bool clear = false;
        // Runs the front to `elapsed` seconds; nothing once the line is clear.
        void Update(float elapsed);
    };

    explicit cLinearExplosionEffect(cBoard* board);

    // Builds the firing: shake, push, the centre picture, the lines and
    // their beams (`level`: the pattern's level, or the cross's length).
    void Load(const res_ptr<cSceneResource>& scene, sCell* cell, enType type, int level);
    void Update(float dt) override;
    // Until every line is clear and the end delay has passed.
    bool IsGameFieldUpdateBlocked() override;

    const std::vector<sLine>& GetLines() const { return m_lines; }
    bool IsFinished() const { return m_finished; }
    float GetElapsed() const { return m_elapsed; }
    float GetEndDelay() const { return m_endDelay; }

protected:
    ~cLinearExplosionEffect() override;

private:
    cGameEffectAnimation* m_centre = nullptr;
    std::vector<sLine> m_lines;
    int m_level = 0;
    float m_elapsed = 0.f;
    float m_endDelay = 0.f;
    bool m_finished = false;
};
