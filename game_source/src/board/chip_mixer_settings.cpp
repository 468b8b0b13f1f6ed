/*
 * Reads eight float settings from the children of an XML root, matching each element name to a
 * member through a table.
 */
#include "chip_mixer_settings.h"

#include <cstdlib>

#include "resource_manager.h"
#include "xml.h"
#include "xml_resource.h"

cChipMixerSettings::cChipMixerSettings()
{
    // Without the resource, Load is not called and the members keep their initial values.
    res_ptr<cXmlResource> xml(kResourceName);
    if (xml)
        Load(xml->root());
}

void cChipMixerSettings::Load(const cXmlNode* root)
{
    if (root == nullptr)
        return;
    // A new setting needs only a row here; the names must match the XML elements, including their
    // case.
    const struct {
        const char* name;
        XmlValueParameter<float>* value;
    } table[] = {{"AttractionTime", &m_attractionTime},
                 {"AttractionAngularFactor", &m_attractionAngularFactor},
                 {"AttractionRadiusFactor", &m_attractionRadiusFactor},
                 {"AttractionCurveDegree", &m_attractionCurveDegree},
                 {"setUpMinAngularSpeed", &m_setUpMinAngularSpeed},
                 {"setUpMinRadiusSpeed", &m_setUpMinRadiusSpeed},
                 {"setUpAngularFactor", &m_setUpAngularFactor},
                 {"setUpRadiusFactor", &m_setUpRadiusFactor}};
    for (const auto& entry : table) {
        const cXmlNode* element = root->find_child(entry.name);
        // A missing element leaves its member untouched, whereas an element without "value" sets
        // it to 0.
        if (element == nullptr)
            continue;
        const cXmlNode* value = element->find_attrib("value");
        *entry.value = XmlValueParameter<float>(value != nullptr ? static_cast<float>(std::atof(value->value.c_str())) : 0.f);
    }
}
