#pragma once
// The purple totem (chip colour 5) puts bonuses on chips.  Each activation
// sends purple cores from the figure's "start_effect" (the panel without
// one) after its "delay" to random plain chips (no bonus, no block, not
// steel, on free cells), each flight taking half a second, and bursts at
// the totem.  Each core that lands gives its chip a random bonus of the
// kind a match of four brings, once those are placed one of the kind a
// match of five brings.  By level and activation:
//
//     level                      four-match   five-match
//     1 (or less)                1            0
//     2                          2            0
//     3, first activation        2            0
//     3 later, and 4             1            1
//     5 and up                   2            0
//
// The field is held while cores fly and for "purple_totem/delay" seconds
// into a landed core's "effect".
//
//     cPurpleTotemEffect* e = new cPurpleTotemEffect(board);
//     e->Load(from, 0.35f);
//     e->m_fourMatchBonuses = 1;  e->m_fiveMatchBonuses = 1;
//     e->DoStart(board);                    // deletes itself when done
//
// Game thread only.
#include "green_totem_effect.h"
#include "totem.h"

class cPurpleTotemEffect : public cGreenTotemEffect {
public:
    // Each core's flight, seconds.
    static constexpr float kFlightTime = 0.5f;

    explicit cPurpleTotemEffect(cBoard* board) : cGreenTotemEffect(board) { }

    // Landed cores given back once played, then the base.
    void Update(float dt) override;
    // While a core flies, and for a while into a landed one's "effect".
    bool IsGameFieldUpdateBlocked() override;
    // A bonus on the chip (four-match ones first), the cell free again.
    void OnArrive(sFlyObjectDesc& desc) override;
    // The cores to random plain chips; the burst at the totem.
    void Spawn() override;
    // Stopped early: the cells the cores were bound for are free again.
    void DoStop() override;

    int m_fourMatchBonuses = 1;
    int m_fiveMatchBonuses = 1;

protected:
    ~cPurpleTotemEffect() override;
};

class cPurpleTotem : public cTotem {
public:
    cPurpleTotem(const std::string& name, cGameObject* parent);

    // The four-match and five-match bonuses of a level's activation (the
    // count cTotem::Activate has just raised).
    static void BonusCounts(int level, int activation, int& fourMatch, int& fiveMatch);

    // The figure, its "start_effect", cores and bursts ready in the pool.
    void Load(int level) override;
    // One activation.
    void Activate() override;

    cGameObject* GetEffectStart() const { return m_effectStart; }

protected:
    ~cPurpleTotem() override;

private:
    cGameObject* m_effectStart = nullptr;
};
