#pragma once
// cChipMixerSettings: the tuning of the chip mixer's flight (the shuffle
// that whirls the chips about the middle of the grid and sets them down on
// their new cells), read once from the XML resource "chip_mix_settings"
// when the singleton is made:
//
//     <chip_mix_settings>
//       <AttractionTime value="0.8"/>             seconds of the inward spiral
//       <AttractionAngularFactor value="6"/>      tangential speed, metres per second
//       <AttractionRadiusFactor value="1.5"/>     per second
//       <AttractionCurveDegree value="4"/>        exponent of the square's corners
//       <setUpMinAngularSpeed value="0.5"/>       kept; the flight does not read it
//       <setUpMinRadiusSpeed value="1"/>          metres per second
//       <setUpAngularFactor value="3"/>           per second
//       <setUpRadiusFactor value="4"/>            per second
//     </chip_mix_settings>
//
//     const cChipMixerSettings* s = Singletone<cChipMixerSettings>::instance();
//     if (t < s->m_attractionTime.value()) ...
//
// An element without "value" reads 0; text that is no number reads what
// atof makes of it.  A missing element (or file) leaves that value as it
// stood: 0 for a fresh singleton.
#include "singleton.h"
#include "xml_parameters.h"

class cXmlNode;

class cChipMixerSettings : public Singletone<cChipMixerSettings> {
public:
    static constexpr const char* kResourceName = "chip_mix_settings";

    // Reads "chip_mix_settings".
    cChipMixerSettings();

    // Reads the values a document's top element holds (null: nothing).
    void Load(const cXmlNode* root);

    XmlValueParameter<float> m_attractionTime;
    XmlValueParameter<float> m_attractionAngularFactor;
    XmlValueParameter<float> m_attractionRadiusFactor;
    XmlValueParameter<float> m_attractionCurveDegree;
    XmlValueParameter<float> m_setUpMinAngularSpeed;
    XmlValueParameter<float> m_setUpMinRadiusSpeed;
    XmlValueParameter<float> m_setUpAngularFactor;
    XmlValueParameter<float> m_setUpRadiusFactor;
};
