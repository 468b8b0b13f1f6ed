// The story's little language: trimming, splitting at separators, command
// lines, and conditions evaluated against a player's profile (stars,
// comparisons of texts and numbers, bare names, "$" values).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_core_hooks.h"
#include "profile.h"
#include "screenplay_parser.h"
#include "singleton.h"

namespace {

class ParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SingletoneManager::process().DeleteAll();
        GetGameCoreHooks().city_buildings = [](std::vector<sCityBuildingInfo>& out) {
            out = {{"forge", "dynamite_bonus"}};
        };
        Profile::m_active = &player;
    }
    void TearDown() override
    {
        Profile::m_active = nullptr;
        GetGameCoreHooks() = sGameCoreHooks();
        SingletoneManager::process().DeleteAll();
    }

    Profile player;
    cParser parser;
};

using Pieces = std::vector<std::string>;

TEST_F(ParserTest, TrimmingTakesBlanksNewlinesTabsAndReturnsButLeavesABlankTextAsItIs)
{
    const struct {
        const char* text;
        const char* left;
        const char* right;
    } cases[] = {
        {" \t\r\na b \n", "a b \n", " \t\r\na b"},
        {"x", "x", "x"},
        {"", "", ""},
        {" \t\n\r ", " \t\n\r ", " \t\n\r "},  // nothing but blanks: unchanged
        {"\va\v", "\va\v", "\va\v"},           // only the four blank characters count
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.left, trimLeft(c.text)) << "'" << c.text << "'";
        EXPECT_EQ(c.right, trimRight(c.text)) << "'" << c.text << "'";
    }
}

TEST_F(ParserTest, SplittingKeepsEveryPieceTrimmedEmptyOnesIncluded)
{
    const struct {
        const char* text;
        const char* separators;
        Pieces pieces;
    } cases[] = {
        {" a , b ;c ", ",;", {"a", "b", "c"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,", ",", {"a", ""}},
        {",", ",", {"", ""}},
        {"", ",", {}},
        {"   ", ",", {"   "}},
        {"x & y&", "&", {"x", "y", ""}},
        {"a;b,c", ",", {"a;b", "c"}},
    };
    for (const auto& c : cases) {
        Pieces out = {"stale"};
        EXPECT_TRUE(parser.splitArgs(c.text, c.separators, out));
        EXPECT_EQ(c.pieces, out) << "'" << c.text << "'";
    }
}

TEST_F(ParserTest, ACommandLineIsItsWordAndTheRestAfterTheFirstBlankOrTab)
{
    const struct {
        const char* text;
        bool command;
        const char* word;
        const char* rest;
    } cases[] = {
        {"#wait", true, "wait", ""},
        {"#wait\n", true, "wait", ""},
        {"#set $a=1, $b = 2", true, "set", "$a=1, $b = 2"},
        {"#wait\t2.5 ", true, "wait", "2.5 "},
        {"#  wait", true, "", " wait"},  // a blank straight after "#": no word
        {"#", true, "", ""},
        {"wait", false, "kept", "kept"},
        {" #wait", false, "kept", "kept"},
        {"", false, "kept", "kept"},
    };
    for (const auto& c : cases) {
        std::string word = "kept", rest = "kept";
        EXPECT_EQ(c.command, parser.parseCommand(c.text, word, rest)) << "'" << c.text << "'";
        EXPECT_EQ(c.word, word) << "'" << c.text << "'";
        EXPECT_EQ(c.rest, rest) << "'" << c.text << "'";
    }
}

TEST_F(ParserTest, ConditionsReadStarsComparisonsAndStoredNames)
{
    player.SetFreeStars(7);
    player.setBonusStars("dynamite_bonus", 3);  // the forge's stars
    player.SetScore(2000);
    player.SetVariable("five", "5");
    player.SetVariable("five_f", "5.0");
    player.SetVariable("minus", "-1");
    player.SetVariable("a", "b=c");
    player.SetVariable("word", "blue");
    player.SetVariable("tutorial_done", "1");
    const struct {
        const char* condition;
        bool holds;
    } cases[] = {
        {"", true},
        {"   ", false},  // a stored variable named by three blanks
        // Stars: the free ones and those put into buildings.
        {"level:10", true},
        {"level:11", false},
        {"level: 10", true},
        {"level:012", true},   // octal: 10
        {"level:0xB", false},  // 11
        {"level:", true},
        {"level:many", true},  // not a number: 0
        // Texts compare as texts, "<" ">" "<=" ">=" as numbers.
        {"$five=5", true},
        {"$five_f=5", false},
        {"$five_f==5.0", true},
        {"$five_f>=5", true},
        {"$five>=5", true},
        {"$five>5", false},
        {"$five<=4.5", false},
        {"$minus<", true},     // against nothing, which is 0
        {"$missing<1", true},  // an unknown variable is empty: 0
        {"$missing=", true},
        {"$five!5", false},    // "!" alone never holds
        {"$five!=5", false},
        {"$five_f!=5", true},
        {"$a=b=c", true},      // the first operator splits
        {"a=b", false},        // two texts
        {"$word = blue", true},
        {"$SCORE>1000", true},
        {"$MONEY=7", true},
        // Bare names: stored variables only.
        {"tutorial_done", true},
        {"SCORE", false},
        {"tutorial", false},
        // "&" joins parts that must all hold.
        {"$five>4 & $five<6", true},
        {"$five>4 & $five>6", false},
        {"tutorial_done&level:3&$word=blue", true},
        {"a&", false},  // no stored variable with the empty name
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.holds, parser.evalCondition(c.condition)) << "'" << c.condition << "'";

    // Setting and erasing a variable makes and unmakes a bare name.
    EXPECT_FALSE(parser.evalCondition("new_flag"));
    player.SetVariable("new_flag", "1");
    EXPECT_TRUE(parser.evalCondition("new_flag"));
    player.SetVariable("new_flag", "");
    EXPECT_FALSE(parser.evalCondition("new_flag"));
}

TEST_F(ParserTest, ValuesReadVariablesAfterADollarSign)
{
    player.SetVariable("gold", "12");
    player.setBuildingStars("forge", 3);
    player.SetVariable("", "nameless");
    EXPECT_EQ("12", parser.evalValue("$gold"));
    EXPECT_EQ("3", parser.evalValue("$LEVEL_OF:forge"));
    EXPECT_EQ("", parser.evalValue("$nothing"));
    EXPECT_EQ("nameless", parser.evalValue("$"));
    EXPECT_EQ("gold", parser.evalValue("gold"));
    EXPECT_EQ(" $gold", parser.evalValue(" $gold"));  // operands come trimmed
}

TEST_F(ParserTest, WithoutAPlayerEveryVariableIsEmptyAndNoStarIsOwned)
{
    Profile::m_active = nullptr;
    EXPECT_TRUE(parser.evalCondition("level:0"));
    EXPECT_FALSE(parser.evalCondition("level:1"));
    EXPECT_FALSE(parser.evalCondition("anything"));
    EXPECT_TRUE(parser.evalCondition("$anything="));
    EXPECT_EQ("", parser.evalValue("$anything"));
}

}  // namespace
