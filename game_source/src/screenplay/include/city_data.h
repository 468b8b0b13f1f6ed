#pragma once
// The city: the named buildings the story raises, each tied to one bonus of
// the star store, read once from the XML resource "city_data".  The level
// a building has reached (0 to 4) is the player's and lives in the profile;
// the store caps a bonus's stars by its building's level.
//
//     <city>
//       <building name="forge" bonus="dynamite_bonus">
//         <price money="3" crystals="0x10" match3level="010" flags="AB"
//                hides="old_hut" shows="forge_1,forge_smoke" after="mill:2"/>
//       </building>
//     </city>
//
// Integers are in C notation (decimal, "0x" hexadecimal, a leading "0"
// octal; missing or not a number is 0); "hides" and "shows" are lists split
// at ","; "after" is a building name, ":" and a level.
//
//     Singletone<cCityData>::instance()->upgradeBuilding("forge");
//     for (const auto& b : Singletone<cCityData>::instance()->GetBuildings()) ... b.second.m_bonus
//
// Game thread only.
#include <map>
#include <string>
#include <vector>

#include "singleton.h"

class cXmlNode;

// The text cut at every separator, not trimmed; empty pieces are kept
// unless skipEmpty is set, but a trailing separator adds none.
std::vector<std::string> splitBy(const std::string& text, char separator, bool skipEmpty);

// One "price" of a building (kept as written; nothing in the game reads it).
struct sPrice {
    int money = 0;
    int crystals = 0;
    int match3level = 0;
    std::string flags;
    std::vector<std::string> hides;
    std::vector<std::string> shows;
    struct sAfter {
        std::string building;
        int level = 0;
    } after;
};

class cCityBuilding {
public:
    virtual ~cCityBuilding();

    // Reads one "building" element; false (nothing changed) for any other.
    bool LoadFromXmlNode(const cXmlNode* node);

    std::string m_name;
    std::string m_bonus;
    std::vector<sPrice> m_prices;
};

class cCityData : public Singletone<cCityData> {
public:
    // Reads "city_data".
    cCityData();
    ~cCityData() override;

    // Reads the buildings of "city_data" into the map (a later building of
    // the same name replaces the earlier one).  False when the resource is
    // missing or a child of "city" is not a building (the buildings before
    // it stay); a top element other than "city" loads nothing and counts
    // as success.
    bool Load();

    // Raises the building's level in the active profile by one, up to 4;
    // true when the level rose (false for a building the city does not
    // hold, one at level 4 and without an active profile).
    bool upgradeBuilding(const std::string& name);

    const std::map<std::string, cCityBuilding>& GetBuildings() const { return m_buildings; }
    // The building of that name, or null.
    const cCityBuilding* FindBuilding(const std::string& name) const;

    static constexpr int kTopLevel = 4;

private:
    std::map<std::string, cCityBuilding> m_buildings;
};
