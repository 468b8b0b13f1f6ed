#pragma once
// cChipAnimator: one falling chip.  The chip's body is off while it falls
// from its start towards its target, speeding up ("match3/fallAnim/v0",
// "/a" and "/vmax", in metres, 1.2 times during the score frenzy), and the
// fall ends a tenth of a metre above the target, where the chip's body
// takes over and settles it.  A fall into a cell gives the chip to the cell
// at once and keeps the cell locked until it lands; a chip that leaves the
// cell on the way (an effect destroyed it) ends the fall.
//
//     cChipAnimator* fall = field.CreateChipAnimator();   // from the field's pool
//     fall->Set(chip, cell, start, frenzy);
//     while (fall->m_active) fall->Update(dt);          // the field's update pass
//
// Game thread only.
#include "math_lib.h"

class cChip;
struct sCell;

class cChipAnimator {
public:
    static constexpr float kFrenzyFactor = 1.2f;
    static constexpr float kLandingHeight = 0.1f;  // metres above the target

    // A fall to a point, without a cell.
    void Set(cChip* chip, const cVector3d& target, const cVector3d& start, bool frenzy);
    // A fall to the cell's centre: the cell takes the chip now and stays
    // locked until it lands.
    void Set(cChip* chip, sCell* cell, const cVector3d& start, bool frenzy);
    void Update(float dt);

    cChip* m_chip = nullptr;  // null once landed
    sCell* m_cell = nullptr;
    cVector3d m_position;
    cVector3d m_end;
    cVector3d m_direction;
    float m_speed = 0.f;
    float m_acceleration = 0.f;
    float m_topSpeed = 0.f;
    bool m_active = false;

private:
    void Place(const cVector3d& at);
};
