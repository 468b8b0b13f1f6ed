/*
 * Supplies the depths at which the board's layers are placed, filled in once by the constructor as
 * plain numbers. Code can read a depth by its member, as the match effect does for its lightning
 * bars, or by a number from 1 through At, which maps it to the same member. Nothing here changes a
 * depth after construction.
 */
#include "layer_height.h"

#include "phys_engine2d.h"

// Neighbouring values are a relation to keep: m_match3Chips at -101 lies one unit from m_chips at
// -100, and m_match3Glow at -499 one unit from m_frontFragments at -500. The physics and input
// depths are given in metres and scaled, so they move with the pixel scale while the others stay
// fixed.
cLayerHeight::cLayerHeight()
    : m_backFragments(-100.f),
      m_frontFragments(-500.f),
      m_boardPlane(0.f),
      m_sandBack(-200.f),
      m_sandFront(-250.f),
      m_match3Chips(-101.f),
      m_chips(-100.f),
      m_field(-300.f),
      m_selectionFrame(-400.f),
      m_match3Glow(-499.f),
      m_overField(-550.f),
      m_overFrontFragments(-505.f),
      m_crystals(-600.f),
      m_underField(-295.f),
      m_fieldLevel(-300.f),
      m_overFieldLow(-305.f),
      m_dynamiteBack(-100.f),
      m_dynamiteFront(-500.f),
      m_colorDiscardBeam(-510.f),
      m_colorDiscardGlow(-509.f),
      m_linearBack(-101.f),
      m_linearFront(-515.f),
      m_scoreText(-520.f),
      m_whiteTotem(-550.f),
      m_cameraFragments(-750.f),
      m_physicsLow(-2.4f * world_scale::g_MetersToPixels),
      m_physicsMiddle(-2.5f * world_scale::g_MetersToPixels),
      m_input(-3.0f * world_scale::g_MetersToPixels),
      m_crystalReceiver(-810.f),
      m_comboText(-810.f),
      m_levelTexts(-810.f),
      m_overlay(-1000.f),
      m_resultWindows(-1010.f)
{
}

float cLayerHeight::At(int n) const
{
    // The position in this table is the layer's number, so inserting or swapping entries renumbers
    // layers for callers of At. The entries must fill kCount, since a leftover slot would be a
    // null member pointer.
    static const float cLayerHeight::*const kOrder[kCount] = {
        &cLayerHeight::m_backFragments,    &cLayerHeight::m_frontFragments,  &cLayerHeight::m_boardPlane,
        &cLayerHeight::m_sandBack,         &cLayerHeight::m_sandFront,       &cLayerHeight::m_match3Chips,
        &cLayerHeight::m_chips,            &cLayerHeight::m_field,           &cLayerHeight::m_selectionFrame,
        &cLayerHeight::m_match3Glow,       &cLayerHeight::m_overField,       &cLayerHeight::m_overFrontFragments,
        &cLayerHeight::m_crystals,         &cLayerHeight::m_underField,      &cLayerHeight::m_fieldLevel,
        &cLayerHeight::m_overFieldLow,     &cLayerHeight::m_dynamiteBack,    &cLayerHeight::m_dynamiteFront,
        &cLayerHeight::m_colorDiscardBeam, &cLayerHeight::m_colorDiscardGlow, &cLayerHeight::m_linearBack,
        &cLayerHeight::m_linearFront,      &cLayerHeight::m_scoreText,       &cLayerHeight::m_whiteTotem,
        &cLayerHeight::m_cameraFragments,  &cLayerHeight::m_physicsLow,      &cLayerHeight::m_physicsMiddle,
        &cLayerHeight::m_input,            &cLayerHeight::m_crystalReceiver, &cLayerHeight::m_comboText,
        &cLayerHeight::m_levelTexts,       &cLayerHeight::m_overlay,         &cLayerHeight::m_resultWindows,
    };
    // Numbers start at 1: At(1) gives -100 and At(33) gives -1010. A number out of range gives 0,
    // the same as m_boardPlane's default.
    return n >= 1 && n <= kCount ? this->*kOrder[n - 1] : 0.f;
}
