#pragma once
// What the move loop asks of the level's other parts and tells them: the
// sand (is the score frenzy on; a match was scored), the totem board (the
// colours a match made), the crystal receiver (the crystal multiplier), the
// shake of the board's effect root, the move hints, the chip mixer, and the
// field's own rewards and tutorials.  Each part puts itself into the
// field's table when it is made; a part that is not there is left out, and
// the field then plays as on a fresh level: no frenzy, crystal multiplier
// 1, no hints, nothing mixing, nobody told.
//
//     field.GetParts().sand = &sand;              // the sand, when the board makes it
//     ...
//     if (field.IsScoreFrenzy()) ...              // the field's own questions
//
// The parts belong to their owners; the field never deletes them.  Game
// thread only.
#include <string>

#include "chip_color.h"

struct sCell;

// The sand beside the board and its score frenzy.
class iFieldSand {
public:
    virtual ~iFieldSand() = default;
    virtual bool IsScoreFrenzy() const = 0;
    // A match was scored (force: the frenzy starts whatever the sand holds).
    virtual void ScoreFrenzy(bool force) = 0;
};

// The totem board: the colours of the matches.
class iFieldTotems {
public:
    virtual ~iFieldTotems() = default;
    // A match of that colour (a cascade's, or one of a swap's two cells).
    virtual void OnMatch3(eChipColor colour) = 0;
    // A swap that matched at both of its cells, the selected chip's first.
    virtual void OnMatch3(eChipColor first, eChipColor second) = 0;
};

// The crystal receiver.
class iFieldCrystals {
public:
    virtual ~iFieldCrystals() = default;
    // The multiplier the scorer applies (1 at a level's start).
    virtual int GetCurrentMultiplier() const = 0;
};

// The board's shake of its effect root.
class iFieldShake {
public:
    virtual ~iFieldShake() = default;
    // One more step of shaking, at most `limit` steps while one runs.
    virtual void AddShake(int limit) = 0;
};

// The move hints.
class iFieldHints {
public:
    virtual ~iFieldHints() = default;
    virtual void UpdateHints(float dt) = 0;
    // The debug keys: every hint for a while, one hint.
    virtual void ShowManyHints(float seconds) = 0;
    virtual void ShowOneHint() = 0;
    virtual void Reset() = 0;
};

// The chip mixer's shuffle of the whole board.
class iFieldMixer {
public:
    virtual ~iFieldMixer() = default;
    virtual bool IsMixing() const = 0;
    virtual void Update(float dt) = 0;
    virtual void Reset() = 0;
};

// What a move earns beyond its points, and the field's tutorials.
class iFieldRewards {
public:
    virtual ~iFieldRewards() = default;
    // A swap's match of more than three cells outside puzzle levels.
    virtual void SpawnRandomBonus(int cellCount) = 0;
    // A tutorial pointing at the chips of two or four cells (shown only
    // when they hold chips and are free).
    virtual void ShowMatch3Help(const std::string& id, sCell& a, sCell& b) = 0;
    virtual void ShowMatch3Help(const std::string& id, sCell& a, sCell& b, sCell& c, sCell& d) = 0;
};

struct sFieldParts {
    iFieldSand* sand = nullptr;
    iFieldTotems* totems = nullptr;
    iFieldCrystals* crystals = nullptr;
    iFieldShake* shake = nullptr;
    iFieldHints* hints = nullptr;
    iFieldMixer* mixer = nullptr;
    iFieldRewards* rewards = nullptr;
};
