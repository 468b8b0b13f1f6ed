/*
 * Reads the city's buildings and their prices from the XML resource "city_data" and raises
 * building levels in the active profile. The constructor loads everything; each building node
 * becomes a map entry, with its price nodes kept in document order. The map only describes the
 * buildings: their current levels live in the profile.
 */
#include "city_data.h"

#include "profile.h"
#include "resource_manager.h"
#include "xml.h"
#include "xml_resource.h"

namespace {

std::string Attribute(const cXmlNode* node, const char* name)
{
    // A missing attribute reads the same as an empty one.
    const cXmlNode* a = node->find_attrib(name);
    return a != nullptr ? a->value : std::string();
}

int IntAttribute(const cXmlNode* node, const char* name) { return Profile::ToInt(Attribute(node, name)); }

sPrice ReadPrice(const cXmlNode* node)
{
    sPrice price;
    price.money = IntAttribute(node, "money");
    price.crystals = IntAttribute(node, "crystals");
    price.match3level = IntAttribute(node, "match3level");
    price.flags = Attribute(node, "flags");
    price.hides = splitBy(Attribute(node, "hides"), ',', true);
    price.shows = splitBy(Attribute(node, "shows"), ',', true);
    const std::string after = Attribute(node, "after");
    // "after" is written as name:level, so "mill:2" gives building "mill" and level 2. Without a
    // colon price.after is left untouched.
    const std::size_t colon = after.find(':');
    if (colon != std::string::npos) {
        price.after.building = after.substr(0, colon);
        price.after.level = Profile::ToInt(after.substr(colon + 1));
    }
    return price;
}

}  // namespace

// Splitting "a,,b," at commas gives a and b with skipEmpty, and a, an empty piece and b without
// it. A trailing separator adds no piece, because the loop ends at the end of the text.
std::vector<std::string> splitBy(const std::string& text, char separator, bool skipEmpty)
{
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t cut = text.find(separator, from);
        const std::size_t end = cut == std::string::npos ? text.size() : cut;
        if (!skipEmpty || end > from)
            pieces.push_back(text.substr(from, end - from));
        from = cut == std::string::npos ? text.size() : cut + 1;
    }
    return pieces;
}

cCityBuilding::~cCityBuilding() = default;

bool cCityBuilding::LoadFromXmlNode(const cXmlNode* node)
{
    if (node == nullptr || node->name != "building")
        return false;
    m_name = Attribute(node, "name");
    m_bonus = Attribute(node, "bonus");
    // Cleared so that loading into a used object does not append to its old prices.
    m_prices.clear();
    for (const cXmlNode* c = node->first_child(); c != nullptr; c = c->next())
        if (c->name == "price")
            m_prices.push_back(ReadPrice(c));
    return true;
}

cCityData::cCityData() { Load(); }

cCityData::~cCityData() = default;

bool cCityData::Load()
{
    res_ptr<cXmlResource> xml("city_data");
    if (xml.empty())
        return false;
    const cXmlNode* root = xml->root();
    // A root with another name counts as a successful load with no buildings.
    if (root->name != "city")
        return true;
    for (const cXmlNode* c = root->first_child(); c != nullptr; c = c->next()) {
        cCityBuilding building;
        // The first child that is not a building ends the load with false; the buildings read
        // before it stay in the map.
        if (!building.LoadFromXmlNode(c))
            return false;
        // A later building of the same name replaces the earlier one.
        m_buildings[building.m_name] = building;
    }
    return true;
}

// Raises the level by one, and refuses without an active profile, for an unknown name or at the
// top level. No price is checked or taken here.
bool cCityData::upgradeBuilding(const std::string& name)
{
    Profile* profile = Profile::m_active;
    if (profile == nullptr || m_buildings.count(name) == 0)
        return false;
    const int level = profile->buildingLevel(name);
    if (level >= kTopLevel)
        return false;
    profile->setBuildingStars(name, level + 1);
    return true;
}

const cCityBuilding* cCityData::FindBuilding(const std::string& name) const
{
    const auto it = m_buildings.find(name);
    return it != m_buildings.end() ? &it->second : nullptr;
}
