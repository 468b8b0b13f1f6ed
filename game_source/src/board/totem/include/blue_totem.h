#pragma once
// The blue totem (chip colour 2) sends one or two comets from the totem to
// random chips; each comet that lands explodes its chip and fires a short
// cross of linear explosions from that cell.  The level decides the comets
// and the arms of the crosses:
//
//     level                      comets   arm (cells)
//     1                          1        1
//     2                          1        2
//     3, first activation        2        2
//     3 later, 4 and up          2        3
//
// The comets leave from the figure's "effect_parent" (the panel without
// one) after its "delay"; two comets may pick the same chip.  The effect
// holds the field while comets fly and for "blue_totem/delay" seconds into
// a landed comet's flare; the crosses hold it on their own.
//
//     cBlueTotemEffect* e = new cBlueTotemEffect(board);
//     e->Load(from, 0.35f);
//     e->m_cometCount = 2;  e->m_crossLength = 3;
//     e->DoStart(board);                    // deletes itself when done
//
// Game thread only.
#include "green_totem_effect.h"
#include "totem.h"

class cBlueTotemEffect : public cGreenTotemEffect {
public:
    explicit cBlueTotemEffect(cBoard* board) : cGreenTotemEffect(board) { }

    // Landed comets' flares given back once played, then the base.
    void Update(float dt) override;
    // While a comet flies, and for a while into a landed one's flare.
    bool IsGameFieldUpdateBlocked() override;
    // The cross from the cell; its chip, when still there, explodes.
    void OnArrive(sFlyObjectDesc& desc) override;
    // The comets to random free cells with chips.
    void Spawn() override;
    // Stopped early: the cells its comets were bound for are free again.
    void DoStop() override;

    int m_cometCount = 0;
    int m_crossLength = 0;

protected:
    ~cBlueTotemEffect() override;
};

class cBlueTotem : public cTotem {
public:
    cBlueTotem(const std::string& name, cGameObject* parent);

    // The figure, its "effect_parent", comets and beams ready in the pools.
    void Load(int level) override;
    // One activation: the comets by the level.
    void Activate() override;

    cGameObject* GetEffectParent() const { return m_effectParent; }

protected:
    ~cBlueTotem() override;

private:
    cGameObject* m_effectParent = nullptr;
};
