#pragma once
// cLayerHeight: the depths (z in scene units) at which the board places its
// pieces.  The scene draws by depth, and the board, its effects and its
// result windows all take their z from this one table, so that the
// selection frame lies above the chips, the score texts above the effects
// and the result windows above everything on the board.  Smaller values are
// nearer the camera.
//
//     const cLayerHeight* layers = Singletone<cLayerHeight>::instance();
//     frame->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(x, y, layers->m_selectionFrame)));
//
// The table is built on first use and never changes.  Three depths are
// lengths of the physics world, converted with the metres-to-pixels factor
// in force when the table is built.
#include "singleton.h"

class cLayerHeight : public Singletone<cLayerHeight> {
public:
    static constexpr int kCount = 33;

    cLayerHeight();

    // The depth of entry n, 1 to kCount in the table's order (0 outside).
    float At(int n) const;

    const float m_backFragments;       // 1: the fragments behind the field; the chip's explosion flash
    const float m_frontFragments;      // 2: the fragments in front of the field; purple and white totems
    const float m_boardPlane;          // 3
    const float m_sandBack;            // 4: the sand
    const float m_sandFront;           // 5
    const float m_match3Chips;         // 6: the match-three effect's chips
    const float m_chips;               // 7
    const float m_field;               // 8: the grid of cells
    const float m_selectionFrame;      // 9
    const float m_match3Glow;          // 10: the match-three effect's glow
    const float m_overField;           // 11
    const float m_overFrontFragments;  // 12
    const float m_crystals;            // 13: the crystal receiver and its flying crystals
    const float m_underField;          // 14
    const float m_fieldLevel;          // 15
    const float m_overFieldLow;        // 16
    const float m_dynamiteBack;        // 17: dynamite, the red totem's explosion
    const float m_dynamiteFront;       // 18
    const float m_colorDiscardBeam;    // 19: the colour-discard effect
    const float m_colorDiscardGlow;    // 20
    const float m_linearBack;          // 21: the linear explosion and its lines
    const float m_linearFront;         // 22
    const float m_scoreText;           // 23: score texts, the score multiplier
    const float m_whiteTotem;          // 24
    const float m_cameraFragments;     // 25: the fragments nearest the camera
    const float m_physicsLow;          // 26: -2.4 m
    const float m_physicsMiddle;       // 27: -2.5 m
    const float m_input;               // 28: -3.0 m, the board's input plane
    const float m_crystalReceiver;     // 29
    const float m_comboText;           // 30: score texts in front, the combo picture
    const float m_levelTexts;          // 31: the level form's texts
    const float m_overlay;             // 32
    const float m_resultWindows;       // 33: the results of timed and endless levels
};
