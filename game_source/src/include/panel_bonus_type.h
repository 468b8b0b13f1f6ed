#pragma once
// The kinds of special bonus the board's panel offers, by number, and their
// names.
struct SpecialBonusType {
    enum en : int {
        EXPLOSION_DETONATOR = 0,
        EXPLOSION_LINEAR = 1,
        EXPLOSION_DISCARD = 2,
        SUPER_TOTEM = 3,
        SCORE_MULTIPLIER = 4,
        RANDOM_BONUS = 5,
        CRYSTALS = 6,
        ADD_SCORE = 7,
        COUNT = 8,
        NONE = 9,
    };
    // The name of each kind below COUNT (the enumerators in lower case).
    static const char* const BONUS_NAMES[COUNT];
};
