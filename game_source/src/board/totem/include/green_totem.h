#pragma once
// The green totem (chip colour 1) collects crystals and makes new ones.
// Each activation starts up to two flight effects from the figure's
// "totem_activate":
//
// - from "leafball_start_1" a leaf ball flies to every chip that carries a
//   crystal (and, on the second activation of a totem of level 3 or more,
//   to every blocked chip); it sticks to its chip and half a second later
//   the chip explodes as in a match of three: its crystal is collected, a
//   blocked chip loses its block;
// - from "crystal_start_2", when "green_totem/l<level>_a<activation>_add"
//   is above 0, that many crystals fly to random plain chips (no crystal,
//   no block, no bonus, not steel), each replaced on arrival by a crystal
//   chip of its colour.
//
// Each effect waits for its start's "delay" and holds the field while it
// lives.
//
//     cGreenTotemDestructionEffect* e = new cGreenTotemDestructionEffect(board);
//     e->m_includeBlocked = true;
//     e->Load(from, 0.3f);
//     e->DoStart(board);                    // deletes itself when done
//
// Game thread only.
#include <vector>

#include "green_totem_effect.h"
#include "totem.h"

class cGreenTotemDestructionEffect : public cGreenTotemEffect {
public:
    // How long a leaf ball sticks to its chip before the chip bursts.
    static constexpr float kStuckTime = 0.5f;

    explicit cGreenTotemDestructionEffect(cBoard* board) : cGreenTotemEffect(board) { }

    // Chips burst half a second after their ball landed, balls that have
    // played out are given back; the base's end waits for every burst.
    void Update(float dt) override;
    // The ball sticks to its chip.
    void OnArrive(sFlyObjectDesc& desc) override;
    // A ball for every crystal chip (and blocked chip, with include
    // blocked) on a free cell.
    void Spawn() override;
    // Stopped early: the cells the balls were bound for are free again.
    void DoStop() override;

    bool m_includeBlocked = false;

protected:
    ~cGreenTotemDestructionEffect() override;

private:
    // Seconds since each flight landed (by flight).
    std::vector<float> m_stuck;
};

class cGreenTotemAddCrystalsEffect : public cGreenTotemEffect {
public:
    explicit cGreenTotemAddCrystalsEffect(cBoard* board) : cGreenTotemEffect(board) { }

    // A crystal lands: its chip becomes a crystal chip of its colour.
    void OnArrive(sFlyObjectDesc& desc) override;
    // Crystals to random plain chips on free cells.
    void Spawn() override;
    // Stopped early: the cells the crystals were bound for are free again.
    void DoStop() override;

    int m_crystalCount = 0;

protected:
    ~cGreenTotemAddCrystalsEffect() override;
};

class cGreenTotem : public cTotem {
public:
    cGreenTotem(const std::string& name, cGameObject* parent);

    // The figure, its two starts, and a leaf ball for every cell ready in
    // the pool.
    void Load(int level) override;
    // One activation; without its starts it is counted and nothing flies
    // (logged).
    void Activate() override;

    cGameObject* GetLeafBallStart() const { return m_leafBallStart; }
    cGameObject* GetCrystalStart() const { return m_crystalStart; }

protected:
    ~cGreenTotem() override;

private:
    cGameObject* m_leafBallStart = nullptr;
    cGameObject* m_crystalStart = nullptr;
};
