#pragma once
// The dynamite: the bonus kind "dynamite_bonus" blows up an area around the
// cell of the chip that carried it.  Its effect (cDynamitEffect, pooled by
// level) shakes the board, pushes the chips' bodies away, throws shards
// (the set and the explosion settings "dynamite_explosion_shards" on the
// camera fragments), plays a two-part picture ("dynamite_explosion",
// template "explosion_parent_<level>" with "explode_parent_01" behind the
// chips and "explode_parent_02" in front, motion "effect") and the sound
// "tnt", and sends a wave out at 20 physics metres a second: every chip of
// the mask "dynamite_exp_<level>" explodes when the wave has passed its
// cell's centre.  The field is held back only during the first 0.6 s of the
// picture.  The special-bonus panel's detonator starts the same effect
// without a bonus.
//
//     cDynamitEffect* e = pool.Create(cDynamiteEffectKey(board, 4));
//     e->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(cell->m_center.x, cell->m_center.y, 0.f)));
//     e->Load();
//     e->Start(board, cell);     // back to its pool when all is done
//
// Each start begins with an empty list of cells: a reused effect never
// explodes what an earlier run left.  Game thread only.
#include <vector>

#include "bonus.h"
#include "game_effect.h"

class cGameField;

class cDynamiteBonus : public cBonus {
public:
    static const char sm_typeKey[];  // "dynamite_bonus"
    cDynamiteBonus(const std::string& name, cGameObject* parent) : cBonus(name, parent) { }
    const char* GetType() const override { return sm_typeKey; }
    // The explosion's score text shows at the dynamite's cell.
    void Score(sCell* cell) override;
    // The effect of the bonus's level at the cell, then Remove.
    void Apply(sCell* cell) override;

protected:
    ~cDynamiteBonus() override = default;
};

class cDynamitEffect : public cManagableGameEffect {
public:
    // The wave's speed (physics metres a second) and how long the picture
    // holds the field back (seconds of its motion "effect").
    static constexpr float kWaveSpeed = 20.f;
    static constexpr float kBlockTime = 0.6f;

    // The effect of a level with its picture's two parts.
    cDynamitEffect(cBoard* board, int level);

    void Load() { }
    using cGameObject::Load;
    // Sets the dynamite off at the cell (see the top of the file) and starts
    // the effect under the parent.
    void Start(cGameObject* parent, sCell* cell);
    // The base's start, the wave at 0.
    void DoStart(cGameObject* parent) override;
    // The wave: the chips it has passed explode; the effect stops when the
    // picture has ended and no cell waits for the wave.
    void Update(float dt) override;
    // While the picture's first 0.6 s run (or while it shows nothing).
    bool IsGameFieldUpdateBlocked() override;

    int GetLevel() const { return m_level; }
    float GetWaveRadius() const { return m_waveRadius; }
    const std::vector<sCell*>& GetPendingCells() const { return m_pending; }
    cGameObject* GetFirstPart() const { return m_first; }
    cGameObject* GetSecondPart() const { return m_second; }

protected:
    ~cDynamitEffect() override;

private:
    std::vector<sCell*> m_pending;
    cGameObject* m_first = nullptr;
    cGameObject* m_second = nullptr;
    sCell* m_center = nullptr;
    int m_level;
    float m_waveRadius = 0.f;
};

// The pool key of the dynamite effects: the board and the level (keys
// compare by level only).
struct cDynamiteEffectKey {
    cDynamiteEffectKey(cBoard* board, int level) : m_board(board), m_level(level) { }
    cDynamitEffect* Create() const { return new cDynamitEffect(m_board, m_level); }
    bool operator<(const cDynamiteEffectKey& other) const { return m_level < other.m_level; }

    cBoard* m_board;
    int m_level;
};

// Collects the cells of a mask around the centre into the effect's list.
struct sDynamiteMaskFunctor {
    cGameField* m_field;
    sCell* m_center;
    std::vector<sCell*>* m_targets;
    void ApplyToCell(sCell* cell) { m_targets->push_back(cell); }
};
