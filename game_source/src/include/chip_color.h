#pragma once
// The colours of the board's chips.  Seven colours match; a steel chip and
// an empty cell match nothing.
enum eChipColor : int {
    CHIP_RED = 0,
    CHIP_GREEN = 1,
    CHIP_BLUE = 2,
    CHIP_ORANGE = 3,
    CHIP_YELLOW = 4,
    CHIP_PURPLE = 5,
    CHIP_WHITE = 6,
    CHIP_STEEL = 7,
    CHIP_COLOR_COUNT = 7,  // the matching colours 0..6
    CHIP_EMPTY = 0xffff,
};
