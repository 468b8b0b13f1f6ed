/*
 * Builds a table of chip descriptions from the "chip_desc" XML resource and answers lookups by
 * colour number. The constructor loads it: Load files entries under their "type" in m_byName, then
 * points the eight m_desc slots at the entries named in kColorNames. Find and GetName read those
 * slots.
 */
#include "chip_desc.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "log.h"
#include "resource_manager.h"
#include "xml.h"
#include "xml_resource.h"

// The position is the colour number, so reordering the list changes what Find returns: 3 is
// "orange".
const char* const cChipDesc::kColorNames[8] = {"red", "green", "blue", "orange", "yellow", "purple", "white", "steel"};

// For "red" this gives "redchip", "redchip_cry", "redcrystal" and "crystal_point_red".
void sChipDesc::Init(const std::string& name)
{
    m_name = name;
    m_chipModel = name + "chip";
    m_crystalChipModel = m_chipModel + "_cry";
    m_crystalModel = name + "crystal";
    m_crystalPointTexture = "crystal_point_" + name;
}

cChipDesc::cChipDesc()
{
    res_ptr<cXmlResource> xml("chip_desc");
    if (xml.empty())
        LOG_WARNING("chip_desc: the resource \"chip_desc\" is missing; the chips have no names");
    // Load runs even without the resource, because it also fills the m_desc slots.
    Load(xml.empty() ? nullptr : xml->root());
}

cChipDesc::~cChipDesc() = default;

// A space selects four decimals in the order alpha, red, green, blue; otherwise the text is
// hexadecimal AARRGGBB. "0x80FF0000" gives red 1 and alpha 128/255. Null text or text without a
// leading digit gives opaque white.
sColor cChipDesc::ReadTrailColor(const char* text)
{
    if (text == nullptr)
        return sColor(1.f, 1.f, 1.f, 1.f);
    if (std::strchr(text, ' ') == nullptr) {
        // Hexadecimal digits after an optional "0x"; the low 32 bits count.
        const char* p = text;
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2])))
            p += 2;
        uint32_t argb = 0;
        bool digits = false;
        for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p, digits = true) {
            const char c = *p;
            const uint32_t v = c <= '9' ? uint32_t(c - '0') : uint32_t((c | 0x20) - 'a' + 10);
            argb = (argb << 4) | v;
        }
        if (!digits)
            argb = 0xFFFFFFFFu;
        return sColor(((argb >> 16) & 0xFF) / 255.f, ((argb >> 8) & 0xFF) / 255.f, (argb & 0xFF) / 255.f,
                      ((argb >> 24) & 0xFF) / 255.f);
    }
    // Components that sscanf does not reach keep the value 1.
    float argb[4] = {1.f, 1.f, 1.f, 1.f};
    std::sscanf(text, "%f %f %f %f", &argb[0], &argb[1], &argb[2], &argb[3]);
    return sColor(argb[1], argb[2], argb[3], argb[0]);
}

void cChipDesc::Load(const cXmlNode* root)
{
    for (sChipDesc*& desc : m_desc)
        desc = nullptr;
    m_byName.clear();
    for (const cXmlNode* entry = root != nullptr ? root->first_child() : nullptr; entry != nullptr;
         entry = entry->next()) {
        const cXmlNode* type = entry->find_attrib("type");
        if (type == nullptr) {
            LOG_WARNING("chip_desc: an entry <%s> without \"type\" is skipped", entry->name.c_str());
            continue;
        }
        // A repeated type reuses its entry, so the last one wins.
        sChipDesc& desc = m_byName[type->value];
        desc.Init(type->value);
        const cXmlNode* trail = entry->find_attrib("crystal_trail_color");
        desc.m_trailColor = ReadTrailColor(trail != nullptr ? trail->value.c_str() : nullptr);
    }
    // The lookup adds a blank entry for a colour the XML lacks, so no slot stays null.
    for (int colour = 0; colour < 8; ++colour)
        m_desc[colour] = &m_byName[kColorNames[colour]];
}

const sChipDesc* cChipDesc::Find(int colour) const
{
    return colour >= 0 && colour < 8 ? m_desc[colour] : nullptr;
}

std::string cChipDesc::GetName(int colour) const
{
    const sChipDesc* desc = Find(colour);
    return desc != nullptr ? desc->m_name : std::string();
}
