#pragma once
// Three bonus kinds that act on the level rather than on the grid:
//
//   cHintBonus ("hint_bonus")                 its chip's explosion shows move
//                                             hints for "hint_bonus/l<level>"
//                                             seconds;
//   cScoreMultiplierBonus ("score_multiplier_bonus")
//                                             its chip is scored
//                                             "score_multiplier/l<level>" times
//                                             (at least once) and the bonus
//                                             shows that number ("text1");
//   cTimeAdderBonus ("time_adder_bonus")      a sparkle ("time_adder_effect")
//                                             flies from the chip to the level
//                                             clock and gives the level
//                                             "time_adder_bonus/l<level>"
//                                             seconds back.
//
// The multiplier reads its number at the bonus's own level; the hint and
// the time adder read theirs at the player's current level of the kind (at
// least 1), whatever level the fired object was made for.  The hint and
// the time adder act only while the level is played (board state 2);
// otherwise they just disappear.
//
//     chip->CreateBonus("time_adder_bonus");
//     chip->Explode("match3", true);   // the sparkle flies, "bonus_time" plays
//
// Game thread only.
#include "bonus.h"

struct sFlyObjectDesc;

class cHintBonus : public cBonus {
public:
    static const char sm_typeKey[];  // "hint_bonus"
    cHintBonus(const std::string& name, cGameObject* parent) : cBonus(name, parent) { }
    const char* GetType() const override { return sm_typeKey; }
    // Hints for the player's level's seconds and the sound "hint", then
    // Remove.
    void Apply(sCell* cell) override;

protected:
    ~cHintBonus() override = default;
};

class cScoreMultiplierBonus : public cBonus {
public:
    static const char sm_typeKey[];  // "score_multiplier_bonus"
    cScoreMultiplierBonus(const std::string& name, cGameObject* parent) : cBonus(name, parent) { }
    const char* GetType() const override { return sm_typeKey; }
    // Shows the level's multiplier on the descendant "text1".
    void Load() override;
    using cBonus::Load;
    // The scorer's multiplier (at least 1) and its text at the cell.
    void Score(sCell* cell) override;
    // The flash "score_multiplier_effect" at the cell, the sound
    // "bonus_score", then Remove.
    void Apply(sCell* cell) override;
    // The multiplier of a level: "score_multiplier/l<level>", at least 1.
    static int Multiplier(int level);

protected:
    ~cScoreMultiplierBonus() override = default;
};

class cTimeAdderBonus : public cBonus {
public:
    static const char sm_typeKey[];  // "time_adder_bonus"
    // The sparkle's speed in physics metres a second.
    static constexpr float kSpeed = 10.f;
    cTimeAdderBonus(const std::string& name, cGameObject* parent) : cBonus(name, parent) { }
    const char* GetType() const override { return sm_typeKey; }
    // The sparkle's flight to the clock and the sound "bonus_time", then
    // Remove.
    void Apply(sCell* cell) override;

protected:
    ~cTimeAdderBonus() override = default;
};

// The sparkle has reached the clock: the player's level's seconds go back
// on the level's time (not below 0) and the board plays
// "clock_add_time_effect".
void OnTimeAdderEmitterAnimationEnd(sFlyObjectDesc& desc);
