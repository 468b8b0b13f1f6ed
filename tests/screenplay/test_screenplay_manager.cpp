// The story's manager on small scripts: the script's form, sections chosen
// in name order by their conditions, one blocking step per visit, every
// command with its mistakes, jumps, the city's buildings, the queued play
// button tutorial, and taking an open section back when the manager goes
// or its player is left for another.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "city_data.h"
#include "profile_manager.h"
#include "support_story.h"

namespace {

// Runs small story scripts against a real dialog and player profile and checks both, in memory and
// as saved. A test usually hands over its script, starts the game, then makes visits; one visit
// runs statements until one of them stops the run or nothing is left to open. Between visits the
// tests move time on and tap, because a busy dialog holds the story. Progress lives in the
// player's profile (variables, flags, buildings, played sections), while the open section and its
// undo records live in the manager. The later tests switch players or delete the manager in
// mid-section to see that the two stay in step.
class ScreenplayTest : public StoryTest {
protected:
    // The sections and their statement counts ("name:count").
    std::vector<std::string> Sections()
    {
        std::vector<std::string> out;
        // The count takes in the condition phrase too: a section made of one condition and one
        // line reads "name:2". The sections come out sorted by name, not in script order.
        for (const auto& s : Manager()->GetSections())
            out.push_back(s.first + ":" + std::to_string(s.second.size()));
        return out;
    }
    // Replaces the loaded script (the dialog stopped and ready, nothing
    // played).
    void Load(const std::string& sections)
    {
        // A section listed as played is not chosen again, so table cases that reuse the name "s"
        // need an empty list before each load.
        Player().GetPlayedSections().clear();
        Dialog()->Stop();
        // Stopping can take some frames. The limit of 40 keeps a dialog that does not stop from
        // hanging the test.
        for (int i = 0; i < 40 && Dialog()->GetState() != FORM_STATE_STOPPED; ++i)
            Frame();
        std::unique_ptr<cXmlFile> doc = ParseXml(ScriptDocument(sections));
        EXPECT_TRUE(Manager()->LoadFromXmlNode(doc->root()));
        // The returned text is thrown away on purpose: it empties the log, so the next Log() holds
        // only what the following visit wrote. Without it an earlier case's error would show up in
        // a case that expects none.
        Log();
    }
    bool Played(const Profile& p, const std::string& section)
    {
        // The getter hands out a list that can be changed, so const is cast away here only to read
        // it.
        const std::vector<std::string>& played = const_cast<Profile&>(p).GetPlayedSections();
        return std::count(played.begin(), played.end(), section) != 0;
    }
    // Plays the open line out: its character appears, the tap, the cloud.
    void TapAway()
    {
        // The order matters: a line waits for a tap only after its character has appeared and the
        // main time has passed, and the story can go on only once the cloud's hiding time is over.
        // The extra 0.1 carries the clock safely past the end of that animation.
        Frames(kAppearTime + kMainTime);
        Tap();
        Frames(kCloudTime + 0.1f);
    }
};

using Names = std::vector<std::string>;

// The loader steps from the root into its first child three times, and each of those must be a
// "group". The named groups inside the third one are the sections. With fewer wrappers, or another
// element in a wrapper's place, the load fails; three empty wrappers load as a script without
// sections.
TEST_F(ScreenplayTest, TheScriptIsSectionsInsideThreeWrappers)
{
    Start();
    const struct {
        const char* xml;
        bool loaded;
        Names sections;
    } cases[] = {
        {"<s/>", false, {}},
        {"<s><group/></s>", false, {}},
        {"<s><group><group/></group></s>", false, {}},
        {"<s><group><groups><group/></groups></group></s>", false, {}},
        {"<s><other/><group><group><group/></group></group></s>", false, {}},  // only first children count
        {"<s><group><group><group/></group></group></s>", true, {}},
        {"<s><group><group><group>"
         "<group name=\"b\"><phrase name=\"x\" text=\"1\"/><phrase/><note name=\"y\"/><phrase text=\"2\"/></group>"
         "<group><phrase name=\"lost\"/></group><group name=\"\"/><part name=\"c\"><phrase name=\"z\"/></part>"
         "<group name=\"a\"><phrase name=\"when:\" text=\"1=1\"/></group>"
         "<group name=\"b\"><phrase name=\" later \" text=\" kept \"/></group>"
         "</group><group><group name=\"d\"/></group></group></group></s>",
         true, {"a:1", "b:1"}},
    };
    // The last case ends with just "a" and "b". The group without a name, the one with an empty
    // name, the "part" element and the "d" in the sibling of the third wrapper give no section.
    for (const auto& c : cases) {
        std::unique_ptr<cXmlFile> doc = ParseXml(c.xml);
        EXPECT_EQ(c.loaded, Manager()->LoadFromXmlNode(doc->root())) << c.xml;
        EXPECT_EQ(c.sections, Sections()) << c.xml;
    }
    // The later "b" replaced the earlier one; values stay as written.
    const sScreenplayItem& item = Manager()->GetSections().at("b").front();
    // A statement carries the name of its own section, which the error messages quote.
    EXPECT_EQ("b", item.section);
    EXPECT_EQ(" later ", item.name);
    EXPECT_EQ(" kept ", item.text);
}

TEST_F(ScreenplayTest, SectionsAreChosenInNameOrderByTheirConditions)
{
    // The sections are written in reverse name order, so a choice by script order would fail. At
    // first x is empty and the player has no stars, so "$x=1", "1=2" and "level:1" all fail and
    // nothing opens.
    Script(Section("d_plain", {Line("elder", "never")}) +                       // no condition: never chosen
           Section("c_second", {When("1=2"), Phrase("::", "$x=1"), Line("scout", "c")}) +
           Section("b_first", {When("$x=1"), Line("elder", "b")}) +
           Section("a_closed", {When("level:1"), Line("elder", "a")}));
    Start();
    Visit();
    EXPECT_EQ("", Manager()->GetCurrentSection());
    EXPECT_TRUE(Dialog()->GetCharacters().empty());

    // Now both b_first and c_second could matter, but b_first comes earlier by name and its
    // condition holds, so the walk ends there.
    Player().SetVariable("x", "1");
    Visit();
    EXPECT_EQ("b_first", Manager()->GetCurrentSection());
    EXPECT_NE(Character("elder"), nullptr);

    // A section the player has played is never chosen again; the walk
    // drops it from the loaded sections.
    Player().GetPlayedSections().push_back("c_second");
    // Resetting drops the open section without counting it as played, so b_first can be chosen
    // once more.
    Manager()->Reset();
    Visit();
    EXPECT_EQ("b_first", Manager()->GetCurrentSection());
    Player().GetPlayedSections().push_back("b_first");
    Manager()->Reset();
    // The line of b_first is still on show, so the dialog is stopped and given a moment before the
    // visit that should find nothing to open.
    Dialog()->Stop();
    Frames(0.1f);
    Visit();
    EXPECT_EQ("", Manager()->GetCurrentSection());
    EXPECT_EQ((Names{"a_closed:2", "d_plain:1"}), Sections());
}

TEST_F(ScreenplayTest, ASectionThatNeverStopsRunsOutInOneVisitAndTheNextFollows)
{
    Script(Section("a_intro", {When(""), Command("#set $x=1"), Command("#set_flag A")}) +
           Section("b_shop", {When("$x=1"), Line("elder", "hello")}));
    Start();
    Visit();
    // a_intro ran out: played and saved; b_shop (runnable now) opened in
    // the same visit and its line shows.
    EXPECT_TRUE(Played(Player(), "a_intro"));
    EXPECT_TRUE(Played(*Saved(L"Ann"), "a_intro"));
    EXPECT_EQ("1", Saved(L"Ann")->GetVariable("x"));
    EXPECT_EQ("b_shop", Manager()->GetCurrentSection());
    // The line was the last statement of b_shop. This decides what the tap does with the cloud:
    // here it stays up, while in the next test, where more statements follow, it hides.
    EXPECT_FALSE(Manager()->HasNextStatement());
    ASSERT_NE(Character("elder"), nullptr);

    // After the tap the next visit ends b_shop; nothing is left, so the
    // characters leave.
    TapAway();
    EXPECT_TRUE(Dialog()->GetCharacters().at("elder").m_cloudShown);  // the last line's cloud stays
    // Showing the last line does not finish a section. Only the visit after the tap finds no
    // statement left, marks b_shop as played and saves it.
    Visit();
    EXPECT_TRUE(Played(*Saved(L"Ann"), "b_shop"));
    EXPECT_EQ("", Manager()->GetCurrentSection());
    EXPECT_TRUE(Dialog()->IsFinishing());
    Visit();  // held while the characters leave
    Frames(kDisappearTime + 0.2f);
    EXPECT_EQ(FORM_STATE_STOPPED, Dialog()->GetState());
    EXPECT_TRUE(Dialog()->GetCharacters().empty());
}

TEST_F(ScreenplayTest, ALineHoldsTheStoryUntilItIsTappedAwayAndItsCloudHidden)
{
    // A line's text can carry two cloud animations, one to show the cloud and one to hide it. The
    // elder names none and gets "hide_cloud" for hiding; the scout's third piece, "drop_cloud",
    // replaces that.
    Script(Section("a", {When(""), Line("elder", "one"), Line("scout", "two, pop_cloud, drop_cloud"),
                         Command("#nop")}));
    Start();
    Visit();
    ASSERT_NE(Character("elder"), nullptr);
    EXPECT_TRUE(Manager()->HasNextStatement());
    Frames(kAppearTime);
    Visit();  // not tapped yet: nothing happens
    EXPECT_EQ(nullptr, Character("scout"));

    Frames(kMainTime);
    Tap();
    // More statements follow: the cloud hides and the form waits for it.
    EXPECT_FALSE(Dialog()->GetCharacters().at("elder").m_cloudShown);
    EXPECT_TRUE(Character("elder")->motion().IsSelected("hide_cloud"));
    EXPECT_FALSE(Dialog()->IsReady());
    Frames(kCloudTime + 0.1f);
    EXPECT_TRUE(Dialog()->IsReady());

    Visit();
    ASSERT_NE(Character("scout"), nullptr);
    EXPECT_TRUE(Character("elder")->IsVisible());  // stays on with its cloud hidden
    EXPECT_EQ("drop_cloud", Dialog()->GetCharacters().at("scout").m_hideCloud);
}

// Each statement sits between an empty condition and a "#set" of "after", which tells whether the
// run got past it in the same visit. A command with a mistake is logged and skipped, but a line
// with a bad number of cloud animations is logged and still stops the run. "#do" without a single
// target, unknown commands and "#upgrade forge" pass without an error.
TEST_F(ScreenplayTest, EveryCommandSaysWhatIsWrongWithItAndTheRunGoesOnOrStops)
{
    Start();
    const struct {
        std::string statement;  // a phrase
        const char* error;      // part of the logged error ("" none)
        bool stops;
    } cases[] = {
        {Command("#set a=1"), "Section \"s\", command \"set\": a=1", false},
        {Command("#set $a"), "command \"set\": $a", false},
        {Command("#set_flag AB"), "Section \"s\", command \"set_flag\": only one argument allowed", false},
        {Command("#set_flag"), "command \"set_flag\": only one argument allowed", false},
        {Command("#unset_flag A, B"), "command \"unset_flag\": only one argument allowed", false},
        {Command("#animation"), "Section \"s\", command: \"animation\": Expected 1 parameter instead of 0", false},
        {Command("#animation a, b"), "\"animation\": Expected 1 parameter instead of 2", false},
        {Command("#wait a, b"),
         "Section \"s\", command: \"wait\": Expected 1 parameter (`click` or float number) instead of 2", false},
        {Command("#wait click"), "", true},
        {Command("#wait 0.5"), "", true},
        {Command("#wait"), "", true},
        {Command("#if rich"), "Section \"s\", command \"if\": rich", false},
        {Command("#if 1=2: t, rich"), "command \"if\": rich", false},
        {Command("#choice a, b"), "Section \"s\", command \"choice\": Expected 6 parameters instead of 2", false},
        {Command("#choice v, q, pic_blue, l, pic_green, r"), "", true},
        {Command("#do"), "", false},
        {Command("#do a, b"), "", false},
        {Command("#build"), "Section \"s\", command: \"build\": Expected 1 parameter instead of 0", false},
        {Command("#build a;b"), "command: \"build\": Expected 1 parameter instead of 2", false},
        {Command("#build forge"), "", true},
        {Command("#build nowhere"), "", true},
        {Command("#upgrade"), "Section \"s\", command: \"upgrade\": Expected 1 parameter instead of 0", false},
        {Command("#upgrade forge"), "", false},
        {Command("#tutorial"), "Section \"s\", command: \"tutorial\": Expected 1 parameter instead of 0", false},
        {Command("#tutorial intro"), "", true},
        {Command("#nop"), "", false},
        {Command("#dance now"), "", false},
        {Command("#  wait"), "", false},  // no command word
        {Line("elder", "hello,show"),
         "ScreenplayManager: Syntax error: bad number of cloud animations: need 2 or none, but \"hello,show\" (2) "
         "given",
         true},
        {Line("elder", "a;b,c,d"), "but \"a;b,c,d\" (4) given", true},
        {Line("elder", ""), "but \"\" (0) given", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        // The previous case may have left "1" here, which would make a stopping statement look as
        // if it had let the run go on.
        Player().SetVariable("after", "");
        Load(Section("s", {When(""), c.statement, Command("#set $after=1")}));
        Visit();
        const std::string log = Log();
        if (*c.error != '\0') {
            // The table leaves out the common start of the messages. "ScreenplayManager:" is 18
            // characters long, so an entry beginning with it is already complete and gets only the
            // "Error" mark in front; for the others the "Syntax error" prefix is looked for as
            // well.
            EXPECT_NE(log.find(std::string("): Error: ") + (std::string(c.error).compare(0, 18, "ScreenplayManager:") == 0
                                                                 ? ""
                                                                 : "ScreenplayManager: Syntax error: ")),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find(c.error), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("Error"), std::string::npos) << log;
        }
        // A stop ends the visit, so the "#set" behind the statement has not run yet and the
        // variable is still empty.
        EXPECT_EQ(c.stops ? "" : "1", Player().GetVariable("after"));
    }
}

TEST_F(ScreenplayTest, SetCopiesAndErasesVariablesAndFlagsComeAndGo)
{
    // Pieces are split at both "," and ";". "$a=$b" copies a value, "$c=" erases, "bad" is skipped
    // without spoiling the rest, "$d=x=y" splits at its first "=" and so stores "x=y", and
    // "$e=$missing" erases because an unknown variable reads as empty. The closing line keeps the
    // section open while its undo records are checked.
    Script(Section("s", {When(""), Command("#set $a=$b, $c=, bad, $d=x=y; $e=$missing"),
                         Command("#set_flag A"), Command("#unset_flag B"), Line("elder", "hi")}));
    Start();
    Player().SetVariable("b", "copied");
    Player().SetVariable("c", "gone");
    Player().SetVariable("e", "old");
    Player().flagSet('B');
    Visit();
    EXPECT_EQ("copied", Player().GetVariable("a"));
    // The map itself is looked at, since GetVariable() gives an empty text for a missing name too.
    // Setting an empty value must remove the entry.
    EXPECT_EQ(0u, Player().GetVariables().count("c"));
    EXPECT_EQ("x=y", Player().GetVariable("d"));
    EXPECT_EQ(0u, Player().GetVariables().count("e"));
    EXPECT_TRUE(Player().flagIsSet('A'));
    EXPECT_FALSE(Player().flagIsSet('B'));
    // One record per change, oldest first, with what it replaced.
    std::vector<std::string> undo;
    for (const auto& u : Manager()->GetUndoList()) {
        std::string record = u.command;
        for (const std::string& a : u.args)
            record += ":" + a;
        undo.push_back(record);
    }
    // A variable's record holds its name and old text, empty if it had none. A flag's record holds
    // its letter and whether it was set: A was clear (0), B was set (1). The skipped "bad" leaves
    // no record.
    EXPECT_EQ((Names{"set:a:", "set:c:gone", "set:d:", "set:e:old", "flag:A:0", "flag:B:1"}), undo);
}

TEST_F(ScreenplayTest, IfAndDoJumpToTheirSections)
{
    // The condition is the bare name "go", so a_start stays shut until that variable is stored.
    // "rich" and "starry" have no condition and can be reached only by a jump.
    Script(Section("a_start", {When("go"), Command("#if $gold>=10: rich, level:5: starry"), Line("elder", "poor")}) +
           Section("rich", {Line("elder", "rich")}) + Section("starry", {Command("#do rich")}));
    // With 12 gold the first branch holds and the stars do not matter. With 3 gold and 5 stars the
    // second one opens "starry", whose "#do" leads on to "rich", so two sections count as played.
    // With 4 stars neither branch holds and a_start simply goes on to its own line.
    const struct {
        const char* gold;
        int stars;
        const char* section;  // open after the visit
        const char* text;     // the elder's line
        Names played;
    } cases[] = {
        {"12", 0, "rich", "rich", {"a_start"}},
        {"3", 5, "rich", "rich", {"a_start", "starry"}},
        {"3", 4, "a_start", "poor", {}},
    };
    Start();
    // Puts a profile without played sections on disk, which the check after the loop compares with
    // what the jumps did in memory.
    ASSERT_TRUE(Player().Save());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        Load(Section("a_start", {When("go"), Command("#if $gold>=10: rich, level:5: starry"),
                                 Line("elder", "poor")}) +
             Section("rich", {Line("elder", "rich")}) + Section("starry", {Command("#do rich")}));
        Player().SetVariable("go", "1");
        Player().SetVariable("gold", c.gold);
        Player().SetFreeStars(c.stars);
        Visit();
        EXPECT_EQ(c.section, Manager()->GetCurrentSection());
        std::string text;
        Character("elder")->children().FindChildRec("text")->properties().GetVariable("text_id", text);
        EXPECT_EQ(c.text, text);
        EXPECT_EQ(c.played, Player().GetPlayedSections());
    }
    // The jumped-from section is marked played in memory only.
    EXPECT_FALSE(Played(*Saved(L"Ann"), "a_start"));
}

TEST_F(ScreenplayTest, AJumpToAMissingSectionEndsTheDialog)
{
    Script(Section("a", {When(""), Line("elder", "hi"), Command("#do nowhere"), Line("elder", "never")}));
    Start();
    Visit();
    // The elder's line has to be tapped away first, or the next visit would be held before it
    // reached the jump.
    TapAway();
    Visit();
    const std::string log = Log();
    EXPECT_NE(log.find("Error: ScreenplayManager: Can not open section \"nowhere\": it does not exist."),
              std::string::npos)
        << log;
    EXPECT_EQ("", Manager()->GetCurrentSection());
    EXPECT_TRUE(Dialog()->IsFinishing());
    // Leaving by a jump counts as playing the section, even though the target is missing and the
    // last line of "a" was not shown.
    EXPECT_TRUE(Played(Player(), "a"));
}

TEST_F(ScreenplayTest, BuildAndUpgradeRaiseTheCitysBuildings)
{
    // "#upgrade" lets the run go on, also for a building the city does not have, which must leave
    // no entry in the profile. "#build" raises the level as well but ends the visit, so "after" is
    // set only by the second one.
    Script(Section("a", {When(""), Command("#upgrade shrine"), Command("#upgrade nowhere"), Command("#build forge"),
                         Command("#set $after=1")}));
    Start();
    Visit();
    EXPECT_EQ(1, Player().buildingLevel("shrine"));
    EXPECT_EQ(1, Player().buildingLevel("forge"));
    EXPECT_EQ(0u, Player().GetBuildings().count("nowhere"));
    EXPECT_EQ("", Player().GetVariable("after"));  // "build" stopped the run
    EXPECT_EQ(1, Player().bonusTopStars("red_totem"));
    Visit();
    EXPECT_EQ("1", Player().GetVariable("after"));
}

TEST_F(ScreenplayTest, ThePlayButtonTutorialHoldsTheStoryUntilItsHintWasShown)
{
    Script(Section("a", {When(""), Command("#tutorial playbutton"), Command("#set $after=1")}));
    Start();
    Visit();
    EXPECT_EQ((Names{"playbutton"}), Manager()->GetPendingTutorials());
    // Two more visits show that the hold does not wear off with time: the name stays queued until
    // the profile says that the hint was shown.
    Visit();
    Visit();
    EXPECT_EQ("", Player().GetVariable("after"));
    // The level screen shows the play button's hint: the story goes on.
    Player().SetHelpShown("tutor_play", true);
    // One visit is enough to take the tutorial off the queue, run the "#set" and finish the
    // section.
    Visit();
    EXPECT_TRUE(Manager()->GetPendingTutorials().empty());
    EXPECT_EQ("1", Player().GetVariable("after"));
    EXPECT_TRUE(Played(Player(), "a"));
}

// What the open section changes, then a line that holds it open.
const char* const kChanges[] = {"#set $x=new, $y=", "#set_flag A", "#unset_flag B", "#upgrade shrine",
                                "#upgrade shrine", "#upgrade forge", "#build ruin"};

// Builds a section that needs two visits to reach its line: the first ends at "#build ruin", the
// second sets z and is held by the elder's line. Tests that want every change in place must
// therefore visit twice.
std::string ChangingSection(const std::string& name, const std::string& condition)
{
    std::vector<std::string> phrases = {When(condition)};
    for (const char* c : kChanges)
        phrases.push_back(Command(c));
    phrases.push_back(Command("#set $z=1"));  // after the build's stop
    phrases.push_back(Line("elder", "hold"));
    return Section(name, phrases);
}

// The start values differ from what the section writes (x is replaced, y erased, B cleared), so a
// change that is not taken back shows up. The two buildings that cannot be raised check the
// opposite mistake: undoing an upgrade that did nothing would lower forge below 4 or ruin below 2.
void PrepareForChanges(Profile& p)
{
    p.SetVariable("x", "old");
    p.SetVariable("y", "kept");
    p.flagSet('B');
    p.setBuildingStars("forge", 4);  // at the top: the upgrade raises nothing
    p.setBuildingStars("ruin", 2);   // not in the city: "build" raises nothing
}

// Expects the values of PrepareForChanges() plus the untouched defaults: no z, no flag A, shrine
// at 0. The section must also be missing from the played ones, or it could not be chosen again.
void ExpectUnchanged(const Profile& p, const std::string& section)
{
    EXPECT_EQ("old", p.GetVariable("x"));
    EXPECT_EQ("kept", p.GetVariable("y"));
    EXPECT_EQ("", p.GetVariable("z"));
    EXPECT_FALSE(p.flagIsSet('A'));
    EXPECT_TRUE(p.flagIsSet('B'));
    EXPECT_EQ(0, p.buildingLevel("shrine"));
    EXPECT_EQ(4, p.buildingLevel("forge"));
    EXPECT_EQ(2, p.buildingLevel("ruin"));
    const std::vector<std::string>& played = const_cast<Profile&>(p).GetPlayedSections();
    EXPECT_EQ(0, std::count(played.begin(), played.end(), section));
}

TEST_F(ScreenplayTest, ASectionOpenWhenTheManagerGoesIsTakenBackAndRunsAgain)
{
    Script(ChangingSection("a", ""));
    Start();
    PrepareForChanges(Player());
    Visit();  // up to the build
    Visit();  // up to the line
    EXPECT_EQ("new", Player().GetVariable("x"));
    EXPECT_EQ("1", Player().GetVariable("z"));
    EXPECT_EQ(2, Player().buildingLevel("shrine"));
    EXPECT_EQ("a", Manager()->GetCurrentSection());

    // Deleting the manager with a section open makes it undo that section, and the result has to
    // reach the saved profile. That is why the check reads Ann's saved copy and not the live
    // player.
    SingletoneManager::process().DeleteAll();  // the end of the program
    ExpectUnchanged(*Saved(L"Ann"), "a");

    // The next run starts the section again from its beginning.
    Start();
    // A single visit this time, so the run rests at the build. z is not set yet and adds no record
    // to the count below.
    Visit();
    EXPECT_EQ("a", Manager()->GetCurrentSection());
    EXPECT_EQ("new", Player().GetVariable("x"));
    EXPECT_EQ(2, Player().buildingLevel("shrine"));
    // Two variables, two flags and the two upgrades that raised a level.
    EXPECT_EQ(6u, Manager()->GetUndoList().size());
}

TEST_F(ScreenplayTest, LeavingAPlayerWithASectionOpenTakesItBackOnHerProfileOnly)
{
    // Bob is given a_first as already played, so his walk must pass it and open b_second. Ann has
    // played nothing and gets a_first.
    Script(ChangingSection("a_first", "") + Section("b_second", {When(""), Line("scout", "bob")}));
    Start();
    cProfileManager* profiles = Singletone<cProfileManager>::instance();
    ASSERT_TRUE(profiles->CreateNew(L"Bob"));
    ASSERT_TRUE(profiles->Select(L"Bob", true));
    Player().GetPlayedSections().push_back("a_first");
    Player().SetVariable("x", "bob's");
    ASSERT_TRUE(Player().Save());
    ASSERT_TRUE(profiles->Select(L"Ann", true));
    PrepareForChanges(Player());
    Visit();
    Visit();
    EXPECT_EQ("new", Player().GetVariable("x"));
    ASSERT_TRUE(Player().Save());  // the changes reach her file (the app went to the background)

    // Selecting Bob saves Ann, takes the section back and saves her again.
    ASSERT_TRUE(profiles->Select(L"Bob", true));
    ExpectUnchanged(*Saved(L"Ann"), "a_first");
    // The undo records name variables and buildings but no player. Applied after the switch, they
    // would turn Bob's x into "old" and lower his shrine, so they must be used up on Ann's
    // profile.
    EXPECT_EQ("bob's", Player().GetVariable("x"));
    EXPECT_EQ(0, Player().buildingLevel("shrine"));
    EXPECT_EQ("", Manager()->GetCurrentSection());
    EXPECT_TRUE(Manager()->GetUndoList().empty());

    // Bob goes on from his own played sections.
    Dialog()->Stop();
    // Lets the stopped dialog settle before Bob's visit; the test below makes the same switch
    // without this help.
    Frames(0.1f);
    Visit();
    EXPECT_EQ("b_second", Manager()->GetCurrentSection());
    EXPECT_EQ("bob's", Saved(L"Bob")->GetVariable("x"));
}

// Four ways for a section to keep the dialog busy: a line, a choice, a timed wait and a wait for a
// click. Whichever one is open when the player changes, nothing of it may cover or delay the next
// player's line.
TEST_F(ScreenplayTest, WhatATakenBackSectionShowedLeavesWithItAndTheNextPlayerSeesHerOwnLine)
{
    const struct {
        const char* name;  // Ann's section, chosen by her variable "case"
        std::string statement;
    } cases[] = {
        {"a_line", Line("elder", "ann's")},
        {"a_choice", Command("#choice v, q, pic_blue, l, pic_green, r")},
        {"a_timed", Command("#wait 30")},
        {"a_click", Command("#wait click")},
    };
    // The conditions keep the players apart: only Bob has "who", and only Ann has "case", whose
    // value picks the section under test.
    std::string script = Section("b_bob", {When("$who=bob"), Line("scout", "bob's")});
    for (const auto& c : cases)
        script += Section(c.name, {When(std::string("$case=") + c.name), c.statement, Line("elder", "later")});
    Script(script);
    Start();
    cProfileManager* profiles = Singletone<cProfileManager>::instance();
    ASSERT_TRUE(profiles->CreateNew(L"Bob"));
    ASSERT_TRUE(profiles->Select(L"Bob", true));
    Player().SetVariable("who", "bob");
    ASSERT_TRUE(Player().Save());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Coming back to Ann also takes back Bob's section, whose line was not tapped away. It is
        // therefore not played and can open again in the next case.
        ASSERT_TRUE(profiles->Select(L"Ann", true));
        Player().SetVariable("case", c.name);
        Visit();
        Frames(kAppearTime + kMainTime);
        ASSERT_EQ(c.name, Manager()->GetCurrentSection());
        // Makes sure that the switch happens while Ann's statement is still at work; on a ready
        // dialog the case would prove nothing.
        ASSERT_FALSE(Dialog()->IsReady());

        // Bob's first visit shows his own line, on a dialog that holds
        // nothing of Ann's.
        ASSERT_TRUE(profiles->Select(L"Bob", true));
        Visit();
        EXPECT_EQ("b_bob", Manager()->GetCurrentSection());
        EXPECT_EQ(nullptr, Character("elder"));
        EXPECT_EQ(nullptr, Dialog()->GetChoiceWindow());
        ASSERT_NE(Character("scout"), nullptr);
        EXPECT_TRUE(Character("scout")->IsVisible());
        EXPECT_TRUE(Dialog()->IsVisible());
        Frames(kAppearTime + kMainTime);
        // Bob's line has run its full course and takes a tap, so no wait or choice of Ann's is
        // still holding the dialog.
        EXPECT_TRUE(Dialog()->IsWaitingForTap());
        // "v" is the first parameter of the choice. A choice that was abandoned must leave nothing
        // under that name.
        EXPECT_EQ("", Saved(L"Ann")->GetVariable("v"));
    }
}

}  // namespace

namespace {

TEST_F(ScreenplayTest, AWaitForAnimationsBeforeTheDialogRunsHoldsOnlyThatVisit)
{
    // Nothing plays on a dialog that does not run: the next visit goes on.
    Script(Section("a", {When(""), Command("#wait"), Command("#set $after=1")}));
    Start();
    Visit();
    // Even with nothing to wait for, the visit that reaches "#wait" ends there.
    EXPECT_EQ("", Player().GetVariable("after"));
    Visit();
    EXPECT_EQ("1", Player().GetVariable("after"));
}

TEST_F(ScreenplayTest, ASectionThatJumpsInACircleIsHeldUntilTheNextVisit)
{
    // Neither section has a statement that stops, so a and b would call each other forever within
    // one visit. Jumps ignore whether a section was played: "a" is left by a jump in the first
    // round and is opened again by "#do a".
    Script(Section("a", {When(""), Command("#set $n=1"), Command("#do b")}) +
           Section("b", {Command("#do a")}));
    Start();
    Visit();
    const std::string log = Log();
    EXPECT_NE(log.find("ran 10000 statements without a stop"), std::string::npos) << log.substr(0, 400);
    // Which of the two is open when the limit of 10000 statements is reached does not matter, only
    // that the section is kept open and not dropped.
    EXPECT_FALSE(Manager()->GetCurrentSection().empty());
}

}  // namespace
