#pragma once
// The tuning of the match-three destruction effect (v2::cMatch3), read
// once from the XML resource "match3_v2_settings" when the singleton is
// first asked for.  Everything is optional:
//
//     <match3_v2_settings effect_speed="1.0" time="0.7" chip_explosion="match3">
//       <chip_attraction time="0.3" factor="1"/>     the chips shake for 0.3 s
//       <down_glow_animation>                        the first glow timer's keys
//         <key time="0" color="FFFFFFFF"/>           AARRGGBB, or "a r g b"
//         <key time="0.9"/>
//       </down_glow_animation>
//       <up_glow_animation> ... </up_glow_animation> the second glow timer
//       <lightning count="4">                        kept, not used by the effect
//         <anim_len min="0.1" max="0.2"/>
//       </lightning>
//     </match3_v2_settings>
//
//     const v2::cMatch3Settings* s = Singletone<v2::cMatch3Settings>::instance();
//
// The root's children are read in document order by name: a repeated
// "chip_attraction" or "lightning" overwrites what the earlier one set, a
// repeated glow element adds its keys after the earlier ones.  Defaults:
// effect speed 1, explosion time 0.7, everything else 0 or empty.
#include <string>

#include "simple_animator.h"
#include "singleton.h"
#include "xml_parameters.h"

class cXmlNode;

// A keyed timer read from an element: each child element is one key
// ("time", seconds, default 0; "color", default white), in document order,
// at the identity placement.
class XmlAnimationParameter : public XmlParameterBase {
public:
    // Appends the keys of the node's child elements (null: nothing).
    void Load(cXmlNode* node) override;

    cSimpleAnimator m_animator;
};

namespace v2 {

class cMatch3Settings : public Singletone<cMatch3Settings> {
public:
    // Reads "match3_v2_settings" (the defaults without it).
    cMatch3Settings();

    // Back to the defaults, then what a document's root element holds
    // (null: nothing).
    void Load(cXmlNode* root);

    float m_attractionTime = 0.f;    // effect seconds the claimed chips shake
    float m_attractionFactor = 0.f;
    float m_effectSpeed = 1.f;       // effect time per frame time
    float m_explosionTime = 0.7f;    // effect seconds to the explosion
    std::string m_chipExplosion;     // the explosion settings' name for the chips
    XmlAnimationParameter m_downGlow;
    XmlAnimationParameter m_upGlow;
    int m_lightningCount = 0;
    XmlRandomParameter<float> m_animLen;
    XmlRandomParameter<float> m_animOffset;
    XmlRandomParameter<float> m_lightningSize;
    XmlRandomParameter<float> m_sinSizeY;
    XmlRandomParameter<float> m_sinOffsetX;
    XmlRandomParameter<float> m_sinPeriod;
};

}  // namespace v2
