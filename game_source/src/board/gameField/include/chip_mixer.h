#pragma once
// cChipMixer: the shuffle of the whole grid.  It deals the chips already on
// the field into new cells (the colour draw's redistribution mode, so that
// no line of three forms) and flies every chip from where it stands to its
// new cell: first a spiral in towards the middle of the grid that gathers
// the chips into a square, then out to the new cell's distance and round to
// its direction.  The chips stay the same objects, with their crystals and
// bonuses; only their cells change.  While a mix runs every cell is locked
// and the chips have no physics; when the last chip has landed the cells
// are unlocked and the bodies switched back on.
//
// The flight is a fragment simulator without pictures, "chipmixer" of the
// board's "front_fragments" animator (cFragmentChipMixerSimultor): each of
// its pieces moves one chip.  Its tuning is cChipMixerSettings.
//
//     cChipMixer mixer;               // a member of the field
//     mixer.Init(&field);             // the board's front animator gets "chipmixer"
//     mixer.Mix();                    // the field's shuffle
//     ...
//     mixer.Update(dt);               // every frame, from the field's update
//     if (!mixer.IsMixing()) ...
//
// A mix that cannot land (its settings never bring a chip home) ends after
// kMixTime seconds with every chip left set down on its cell.  Game thread
// only.
#include <vector>

#include "field_parts.h"
#include "fragment_animator.h"
#include "math_lib.h"

class cChip;
class cGameField;
class cGameObject;

// One chip in flight, in polar form about the middle of the grid.
struct sFragmentChipMixerParam : sFragment {
    float spin = 0.f;               // radians per second added to the angle (0 here)
    float radius = 0.f;             // current distance from the centre
    float polarAngle = 0.f;         // current direction, radians from +x, counter-clockwise
    float targetRadius = 0.f;       // distance of the new cell
    float targetPolarAngle = 0.f;   // direction of the new cell
    float age = 0.f;                // seconds since attached
    cChip* chip = nullptr;          // the chip the piece moves (not owned)
};

class cFragmentChipMixerSimultor : public cFragmentSimulator<sFragmentChipMixerParam> {
public:
    // Below this radius a chip is held during the spiral in (the spin
    // divides by the radius).
    static constexpr float kMinRadius = 0.5f;

    // The settings singleton is made when it does not exist yet.
    cFragmentChipMixerSimultor();

    // The clock, then each piece: the spiral in until "AttractionTime", the
    // approach to its cell afterwards; each chip follows its piece.  A piece
    // that had reached its cell dies (alpha 0).
    void Update(float dt) override;
    void ApplySettings(const std::string&, const cVector3d&) override { }

    // Pieces that have not landed yet.
    unsigned LiveCount() const;

    float m_time = 0.f;
    // The points the pieces turn about: the mixer puts one, the centre of
    // the grid ((0, 0, 0) without one).
    std::vector<cVector3d> m_bodies;
};

class cChipMixer : public iFieldMixer {
public:
    // Seconds after which a mix that has not landed is ended.
    static constexpr float kMixTime = 10.f;

    cChipMixer() = default;

    // Attaches the mixer to the field (its board's "front_fragments" gets
    // the simulator "chipmixer") and finds the middle of the grid.
    void Init(cGameField* field);
    // Deals the chips on the field into new cells so that no line forms and
    // starts their flight; nothing while a mix runs.
    void Mix();
    // Starts the flight to a given deal: sources[i] is the index of the cell
    // whose chip goes to cell i (-1: none).  A cell no chip is dealt to is
    // left empty.  Nothing while a mix runs.
    void MixTo(const std::vector<int>& sources);
    // Per frame while mixing: ends the mix once every chip has landed, or
    // sets the chips down when the mix has run out of time.
    void Update(float dt) override;
    // Ends a mix at once: the pieces vanish, the cells keep their chips and
    // locks as they are.
    void Reset() override;

    bool IsMixing() const override { return m_mixing; }
    const cVector3d& GetCenter() const { return m_center; }
    float GetTimer() const { return m_timer; }
    cFragmentChipMixerSimultor* GetSimulator() const;

private:
    // Unlocks every cell and gives the chips their bodies back.
    void Finish();
    // Sets every chip still in flight down on its cell and drops the pieces.
    void LandAll();

    cGameField* m_field = nullptr;
    cGameObject* m_clip = nullptr;  // the effect root's "cells_clip"
    cVector3d m_center;
    float m_timer = 0.f;
    bool m_mixing = false;
};
