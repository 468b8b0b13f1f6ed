// fuzz-libs: game_screenplay game_core
// The story's readers: any XML text read as a script (its sections, their
// conditions and command lines parsed, then the story stepped a few visits
// on a fresh player, frames in between) and as the city's buildings.
// Seeds: the shipped "screenplay_timed" and "city_data", and a script that
// uses every command once.
#include <string>
#include <vector>

#include "city_data.h"
#include "fuzz_support.h"
#include "game_scene.h"
#include "game_variables.h"
#include "profile.h"
#include "profile_manager.h"
#include "screenplay_manager.h"
#include "xml.h"

namespace {

// Once the XML escapes are decoded, the condition of "a" reads "level:0 & $x<1 & !x". Sections "a"
// and "b" name each other through "#do", so the seed also holds a cycle, and "$z=" gives an
// assignment with no value.
const char kEveryCommand[] = R"(<s><group><group><group>
<group name="a"><phrase name="when:" text="level:0 &amp; $x&lt;1 &amp; !x"/>
 <phrase name="" text="#set $x=$y, $z="/><phrase name="" text="#set_flag A"/><phrase name="" text="#unset_flag A"/>
 <phrase name="elder" text="hello, pop, drop"/><phrase name="elder" text="#animation wave"/><phrase name="" text="#wait"/>
 <phrase name="" text="#wait click"/><phrase name="" text="#wait 0.5"/>
 <phrase name="" text="#choice v, q, l, lt, r, rt"/><phrase name="" text="#if $v=1: b, level:2: a"/>
 <phrase name="" text="#build forge"/><phrase name="" text="#upgrade forge"/><phrase name="" text="#tutorial intro"/>
 <phrase name="" text="#do b"/><phrase name="" text="#nop"/></group>
<group name="b"><phrase name="::" text="x"/><phrase name="" text="#do a"/></group>
</group></group></group></s>)";

// The static initialiser makes the setup run once per process, however many inputs follow. The
// engine directory is set before the profiles folder is reset, so that the reset happens with the
// scratch folder already in place.
void Prepare()
{
    static const bool done = [] {
        Singletone<cGameVariables>::instance()->m_properties.Set("engine_directory", FuzzScratch());
        cProfileManager::ResetProfilesDir();
        Singletone<cGameScene>::instance();
        return true;
    }();
    (void)done;
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    seeds.Add("screenplay_timed.xml", FuzzSourceFile("data/game/screenplay_timed.xml"));
    seeds.Add("city_data.xml", FuzzSourceFile("data/game/city_data.xml"));
    seeds.Add("every_command.xml", std::string(kEveryCommand));
    // Fragments of the script syntax for the mutator to insert. The ampersand is in its escaped
    // form because the input is XML, where a bare one would be malformed.
    for (const char* word : {"#if ", ": ", "when:", "::", "level:", "$", "&amp;", "#do ", "#set ", "playbutton"})
        seeds.Word(word);
}

FUZZ_TARGET(data, size)
{
    Prepare();
    cMemoryStream input = FuzzStream(data, size);
    cXmlFile doc;
    if (!doc.Load(&input))
        return;
    // Each top-level element is read as a building, whatever its tag, into a fresh object so that
    // nothing carries over from one element to the next.
    for (const cXmlNode* c = doc.root()->first_child(); c != nullptr; c = c->next()) {
        cCityBuilding building;
        building.LoadFromXmlNode(c);
    }

    Profile player;
    player.SetFreeStars(3);
    player.SetHelpShown("tutor_play", true);  // a queued play-button tutorial holds nothing
    // The active profile points at a local object, so it must be cleared before this function
    // returns. The early return above comes before this line and needs no cleanup.
    Profile::m_active = &player;
    cScreenplayManager* story = Singletone<cScreenplayManager>::instance();
    story->LoadFromXmlNode(doc.root());
    const cParser parser;
    for (const auto& section : story->GetSections())
        for (const sScreenplayItem& item : section.second) {
            std::string word, rest;
            std::vector<std::string> args;
            // A text that parses as a command has the rest of its line split at commas and
            // semicolons, as "v, q, l, lt, r, rt" after "#choice"; other text is tried as a
            // condition. The results are dropped, since the parsing itself is what is exercised.
            if (parser.parseCommand(item.text, word, rest))
                parser.splitArgs(rest, ",;", args);
            else
                parser.evalCondition(item.text);
            parser.evalValue(item.text);
        }
    cGameScene* scene = Singletone<cGameScene>::instance();
    // Six visits with three frames of 0.5 each advance the scene by 9 in total, which gives waits
    // and queued steps a chance to finish between story updates.
    for (int visit = 0; visit < 6; ++visit) {
        story->Update();
        for (int frame = 0; frame < 3; ++frame)
            scene->Update(0.5f);
    }
    // The story manager outlives this run, so a section still open after the last visit is rolled
    // back while the player is still the active profile.
    story->RollbackOpenSection();
    Profile::m_active = nullptr;
}
