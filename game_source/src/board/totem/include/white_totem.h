#pragma once
// The white totem (chip colour 6) brings chips of one colour.  Each
// activation draws a colour from the level's colour draw (the first one
// that has a plain chip of another colour on a free cell: no bonus, no
// block, no crystal, not steel) and sends white cores, trailed in that
// colour, from the figure's "effect_parent" (the panel without one) after
// its "delay" to "white_totem/l<level>_a<activation>" random such chips;
// each chip a core reaches is replaced by a plain chip of the drawn colour
// in the same cell.  A glow plays at the totem while cores fly, a flash on
// each chip reached; the field is held while the effect lives.
//
//     cWhiteTotemEffect* e = new cWhiteTotemEffect(board);
//     e->m_chipCount = 5;
//     e->Load(from, 0.35f);
//     e->DoStart(board);                    // deletes itself when done
//
// Game thread only.
#include "green_totem_effect.h"
#include "totem.h"

class cGameEffectAnimation;

class cWhiteTotemEffect : public cGreenTotemEffect {
public:
    explicit cWhiteTotemEffect(cBoard* board) : cGreenTotemEffect(board) { }

    // The glow follows the start object; landed cores are given back; the
    // glow goes with the last one; then the base.
    void Update(float dt) override;
    // The flash; the chip, when still there on a free cell, takes the
    // colour.
    void OnArrive(sFlyObjectDesc& desc) override;
    // The colour drawn, the cores sent, the glow started.
    void Spawn() override;
    // Stopped early: the glow and the landed cores are given back.
    void DoStop() override;

    cGameObject* m_effectStart = nullptr;  // followed by the glow; may be null
    eChipColor m_color = CHIP_EMPTY;       // the drawn colour (set by Spawn)
    int m_chipCount = 0;

    cGameEffectAnimation* GetGlow() const { return m_glow; }

protected:
    ~cWhiteTotemEffect() override;

private:
    // The glow at the start object's place, flat at the effects' depth.
    void PlaceGlow();

    cGameEffectAnimation* m_glow = nullptr;
};

class cWhiteTotem : public cTotem {
public:
    cWhiteTotem(const std::string& name, cGameObject* parent);

    // The figure, its "effect_parent", cores, glows and flashes ready in
    // the pool.
    void Load(int level) override;
    // One activation.
    void Activate() override;

    cGameObject* GetEffectStart() const { return m_effectStart; }

protected:
    ~cWhiteTotem() override;

private:
    cGameObject* m_effectStart = nullptr;
};
