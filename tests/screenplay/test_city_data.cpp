// The city: splitting lists, reading "city_data" (integers in C notation,
// lists, "after" links, replaced and unexpected elements), raising
// buildings in the profile up to level 4, and what the profile reads of
// the city through the story's hooks (a bonus's building and its cap).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "city_data.h"
#include "resource_manager.h"
#include "support_story.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(CitySplitTest, PiecesAreCutAtTheSeparatorUntrimmed)
{
    const struct {
        const char* text;
        bool skipEmpty;
        Pieces pieces;
    } cases[] = {
        {"a,,b", true, {"a", "b"}},
        {"a,,b", false, {"a", "", "b"}},
        {"a,", true, {"a"}},
        {"a,", false, {"a"}},  // a trailing separator adds nothing
        {",a", true, {"a"}},
        {",a", false, {"", "a"}},
        {" a , b", false, {" a ", " b"}},
        {"", false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pieces, splitBy(c.text, ',', c.skipEmpty)) << "'" << c.text << "' " << c.skipEmpty;
}

class CityDataTest : public StoryTest {
protected:
    // A city read from this text alone (everything made afresh, with a
    // resource folder of its own).
    cCityData* LoadCity(const std::string& xml)
    {
        SingletoneManager::process().DeleteAll();
        ScratchDir* dir = new ScratchDir("city");
        dirs.emplace_back(dir);
        if (!xml.empty())
            dir->Write("c/city_data.xml", xml);
        else
            dir->Write("c/other.xml", "<other/>");
        cResourceManager* resources = Singletone<cResourceManager>::instance();
        resources->SetResourceRoot(dir->path());
        EXPECT_TRUE(resources->LoadFile("c"));
        return Singletone<cCityData>::instance();
    }
    std::vector<std::unique_ptr<ScratchDir>> dirs;
};

TEST_F(CityDataTest, PricesReadIntegersInCNotationListsAndAfterLinks)
{
    cCityData* city = LoadCity(R"(<city>
        <building name="forge" bonus="dynamite_bonus">
          <price money="010" crystals="0x10" match3level="12" flags="AB" hides="a,,b" shows=" x ,y," after="mill:3"/>
          <price money="many" after="mill"/>
          <note money="99"/>
          <price after="mill:0x2"/>
        </building>
        <building name="mill"/>
      </city>)");
    const cCityBuilding* forge = city->FindBuilding("forge");
    ASSERT_NE(forge, nullptr);
    EXPECT_EQ("forge", forge->m_name);
    EXPECT_EQ("dynamite_bonus", forge->m_bonus);
    ASSERT_EQ(3u, forge->m_prices.size());  // the "note" is no price
    const sPrice& first = forge->m_prices[0];
    EXPECT_EQ(8, first.money);  // octal
    EXPECT_EQ(16, first.crystals);
    EXPECT_EQ(12, first.match3level);
    EXPECT_EQ("AB", first.flags);
    EXPECT_EQ((Pieces{"a", "b"}), first.hides);
    EXPECT_EQ((Pieces{" x ", "y"}), first.shows);
    EXPECT_EQ("mill", first.after.building);
    EXPECT_EQ(3, first.after.level);
    const sPrice& second = forge->m_prices[1];
    EXPECT_EQ(0, second.money);  // not a number
    EXPECT_EQ("", second.after.building);  // no ":": neither name nor level
    EXPECT_EQ(0, second.after.level);
    EXPECT_EQ(2, forge->m_prices[2].after.level);
    const cCityBuilding* mill = city->FindBuilding("mill");
    ASSERT_NE(mill, nullptr);
    EXPECT_EQ("", mill->m_bonus);
    EXPECT_TRUE(mill->m_prices.empty());
}

TEST_F(CityDataTest, WhatALoadKeepsWhenTheFileIsOdd)
{
    const struct {
        const char* xml;
        bool loaded;
        std::vector<std::string> buildings;  // name:bonus
    } cases[] = {
        // A later building of a name replaces the earlier one.
        {R"(<city><building name="b" bonus="one"/><building name="a"/><building name="b" bonus="two"/></city>)",
         true, {"a:", "b:two"}},
        // Reading stops at the first child that is no building.
        {R"(<city><building name="a"/><house name="h"/><building name="b"/></city>)", false, {"a:"}},
        // Another top element: nothing, and that is no failure.
        {R"(<town><building name="a"/></town>)", true, {}},
        {R"(<city/>)", true, {}},
        // No resource at all.
        {"", false, {}},
    };
    for (const auto& c : cases) {
        cCityData* city = LoadCity(c.xml);
        std::vector<std::string> buildings;
        for (const auto& b : city->GetBuildings())
            buildings.push_back(b.first + ":" + b.second.m_bonus);
        EXPECT_EQ(c.buildings, buildings) << c.xml;
        EXPECT_EQ(c.loaded, city->Load()) << c.xml;
    }
}

TEST_F(CityDataTest, UpgradesRaiseTheProfilesLevelUpToFour)
{
    Start();
    cCityData* city = Singletone<cCityData>::instance();
    EXPECT_EQ(0u, Player().GetBuildings().count("forge"));
    const bool raised[] = {true, true, true, true, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(raised[i], city->upgradeBuilding("forge")) << "upgrade " << i + 1;
        EXPECT_EQ(1u, Player().GetBuildings().count("forge"));
        EXPECT_EQ(std::min(i + 1, 4), Player().buildingLevel("forge"));
    }
    // A building the city does not hold changes nothing, even when the
    // profile has an entry of that name.
    Player().setBuildingStars("ruin", 2);
    EXPECT_FALSE(city->upgradeBuilding("ruin"));
    EXPECT_FALSE(city->upgradeBuilding("nowhere"));
    EXPECT_EQ(2, Player().buildingLevel("ruin"));
    EXPECT_EQ(0u, Player().GetBuildings().count("nowhere"));
    Profile* player = Profile::m_active;
    Profile::m_active = nullptr;
    EXPECT_FALSE(city->upgradeBuilding("shrine"));
    Profile::m_active = player;
}

TEST_F(CityDataTest, TheProfileFindsABonusesBuildingAndCapInTheCity)
{
    // Two buildings share a bonus: it belongs to the first in name order.
    AddFile("city_data.xml", R"(<city>
        <building name="tower" bonus="red_totem"/>
        <building name="forge" bonus="dynamite_bonus"/>
        <building name="altar" bonus="red_totem"/>
      </city>)");
    Start();
    EXPECT_EQ("altar", Profile::bonusNameToBuildingName("red_totem"));
    EXPECT_EQ("forge", Profile::bonusNameToBuildingName("dynamite_bonus"));
    EXPECT_EQ("", Profile::bonusNameToBuildingName("hint_bonus"));

    // The cap of a bonus by its building's level.
    EXPECT_EQ(0, Player().bonusTopStars("dynamite_bonus"));
    const int caps[] = {1, 2, 4, 6, 6};
    for (int cap : caps) {
        Singletone<cCityData>::instance()->upgradeBuilding("forge");
        EXPECT_EQ(cap, Player().bonusTopStars("dynamite_bonus"));
    }
    Player().setBonusStars("red_totem", 3);
    EXPECT_EQ(3, Player().bonusStars("red_totem"));
    EXPECT_EQ(1u, Player().GetBuildings().count("altar"));

    sStoreState state;
    Player().MakeCurrentStoreState(state);
    EXPECT_EQ(2u, state.caps.size());
    EXPECT_EQ(6, state.caps["dynamite_bonus"]);
    EXPECT_EQ(0, state.caps["red_totem"]);  // the altar has stars but no level
}

}  // namespace
