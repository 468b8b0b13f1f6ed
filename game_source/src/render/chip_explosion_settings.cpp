/*
 * Reads explosion presets from an XML resource into a map keyed by name, together with one gravity
 * vector shared by them. The constructor loads the resource if it is available, and Load drops
 * earlier contents before it reads. Find returns a pointer into the map, so that pointer must not
 * be kept across another Load.
 */
#include "chip_explosion_settings.h"

#include <cstdio>
#include <cstdlib>

#include "resource_manager.h"
#include "xml.h"
#include "xml_resource.h"

namespace {

// Three numbers of an attribute; missing ones (or no attribute) are 0.
cVector3d ReadVector(const cXmlNode* element, const char* name)
{
    cVector3d v;
    const cXmlNode* attribute = element->find_attrib(name);
    if (attribute != nullptr)
        std::sscanf(attribute->value.c_str(), "%f %f %f", &v.x, &v.y, &v.z);
    return v;
}

float ReadFloat(const cXmlNode* element, const char* name)
{
    const cXmlNode* attribute = element->find_attrib(name);
    return attribute != nullptr ? static_cast<float>(std::atof(attribute->value.c_str())) : 0.f;
}

// A range child replaces the range; an absent one leaves it.
void ReadRange(cXmlNode* element, const char* name, XmlRandomParameter<float>& range)
{
    cXmlNode* child = element->find_child(name);
    if (child == nullptr)
        return;
    // Parsing into a fresh range keeps values of the earlier range from mixing with those of the
    // child.
    XmlRandomParameter<float> read;
    read.Load(child);
    range = read;
}

}  // namespace

cChipExplosionSettings::cChipExplosionSettings()
{
    res_ptr<cXmlResource> xml("chip_explosion_settings");
    if (xml)
        Load(xml->root());
}

const sChipExplosionSettings* cChipExplosionSettings::Find(const std::string& name) const
{
    const auto it = m_settings.find(name);
    return it != m_settings.end() ? &it->second : nullptr;
}

void cChipExplosionSettings::Load(cXmlNode* root)
{
    m_gravity = cVector3d();
    m_settings.clear();
    if (root == nullptr)
        return;
    m_gravity = ReadVector(root, "gravity");
    for (cXmlNode* e = root->first_child(); e != nullptr; e = e->next()) {
        if (e->name != "explosion")
            continue;
        const cXmlNode* name = e->find_attrib("name");
        // An unnamed explosion is stored under the empty string. A repeated name reuses its entry:
        // position, radius and power are overwritten, but ranges that the later element leaves out
        // keep the earlier element's values.
        sChipExplosionSettings& s = m_settings[name != nullptr ? name->value : std::string()];
        s.position = ReadVector(e, "position");
        s.radius = ReadFloat(e, "radius");
        s.power = ReadFloat(e, "power");
        ReadRange(e, "weight", s.weight);
        ReadRange(e, "dir_zrot", s.dir_zrot);
        ReadRange(e, "linear_vel_factor", s.linear_vel_factor);
        ReadRange(e, "angular_vel_factor", s.angular_vel_factor);
        ReadRange(e, "visible_time", s.visible_time);
        ReadRange(e, "fade_time", s.fade_time);
    }
}
