/*
 * Fills the v2 match-3 effect settings from an XML resource, including the colour keys of the two
 * glow animations. The cMatch3Settings constructor hands the resource's root to Load, which first
 * puts built-in defaults in place and then overrides them with what the XML supplies. Load can run
 * again on the same object, since it resets the members it fills before it reads.
 */
#include "match3_settings.h"

#include "chip_desc.h"
#include "resource_manager.h"
#include "xml.h"
#include "xml_resource.h"

void XmlAnimationParameter::Load(cXmlNode* node)
{
    if (node == nullptr)
        return;
    // Keys are appended in document order to what m_animator already holds, so a caller that wants
    // a fresh animation must start from a new object, as cMatch3Settings::Load does by assignment.
    for (cXmlNode* key = node->first_child(); key != nullptr; key = key->next()) {
        float time = 0.f;
        XmlParameterText::Read(key, "time", time);
        const cXmlNode* colour = key->find_attrib("color");
        // A key without a color attribute becomes opaque white.
        m_animator.m_keys.push_back(sSimpleAnimatorKey(
            time, cMatrix4x4::Identity,
            colour != nullptr ? cChipDesc::ReadTrailColor(colour->value.c_str()) : sColor(1.f, 1.f, 1.f, 1.f)));
    }
}

namespace v2 {

cMatch3Settings::cMatch3Settings()
{
    res_ptr<cXmlResource> xml("match3_v2_settings");
    if (xml)
        Load(xml->root());
}

void cMatch3Settings::Load(cXmlNode* root)
{
    m_attractionTime = m_attractionFactor = 0.f;
    m_effectSpeed = 1.f;
    m_explosionTime = 0.7f;
    m_chipExplosion.clear();
    m_downGlow = XmlAnimationParameter();
    m_upGlow = XmlAnimationParameter();
    m_lightningCount = 0;
    m_animLen = m_animOffset = m_lightningSize = m_sinSizeY = m_sinOffsetX = m_sinPeriod = XmlRandomParameter<float>();
    if (root == nullptr)
        return;
    // The attribute test keeps the default of 1 when effect_speed is absent; time below keeps 0.7
    // the same way.
    if (root->find_attrib("effect_speed") != nullptr)
        XmlParameterText::Read(root, "effect_speed", m_effectSpeed);
    if (root->find_attrib("time") != nullptr)
        XmlParameterText::Read(root, "time", m_explosionTime);
    XmlParameterText::Read(root, "chip_explosion", m_chipExplosion);
    for (cXmlNode* e = root->first_child(); e != nullptr; e = e->next()) {
        if (e->name == "chip_attraction") {
            XmlParameterText::Read(e, "time", m_attractionTime);
            XmlParameterText::Read(e, "factor", m_attractionFactor);
        } else if (e->name == "down_glow_animation") {
            m_downGlow.Load(e);
        } else if (e->name == "up_glow_animation") {
            m_upGlow.Load(e);
        } else if (e->name == "lightning") {
            XmlParameterText::Read(e, "count", m_lightningCount);
            struct {
                const char* name;
                XmlRandomParameter<float>* range;
            } const ranges[] = {{"anim_len", &m_animLen},         {"anim_offset", &m_animOffset},
                                {"lightning_size", &m_lightningSize}, {"sin_size_y", &m_sinSizeY},
                                {"sin_offset_x", &m_sinOffsetX},   {"sin_period", &m_sinPeriod}};
            // Each range is reset first, so a second lightning element does not inherit values
            // from an earlier one.
            for (const auto& r : ranges) {
                *r.range = XmlRandomParameter<float>();
                r.range->Load(e->find_child(r.name));
            }
        }
    }
}

}  // namespace v2
