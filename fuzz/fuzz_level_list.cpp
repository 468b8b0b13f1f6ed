// The level list: any XML text read as "levels" and as "medals", the
// difficulty and the auto-balance recomputed for a player at both
// difficulties, and the lookups of every level id and some scores.
// Seeds: the game's own "levels" and "medals".
#include <string>

#include "fuzz_support.h"
#include "game_core_hooks.h"
#include "levels.h"
#include "profile.h"
#include "xml.h"
#include "xml_parameters.h"

namespace {

std::string ChipName(int colour)
{
    static const char* const names[] = {"red", "green", "blue", "orange", "yellow", "purple", "white", "steel"};
    return colour >= 0 && colour < 8 ? names[colour] : "";
}

void Prepare()
{
    static const bool done = [] {
        GetGameCoreHooks().chip_name = &ChipName;
        cMemoryStream params;
        const std::string text = FuzzSourceFile("data/game/game_params.xml");
        params.write(text.data(), static_cast<unsigned long>(text.size()));
        params.seek(0, SEEK_OFFSET_BEGIN);
        cXmlFile doc;
        if (doc.Load(&params))
            Singletone<XmlParameters>::instance()->Load(doc.root(), "");
        return true;
    }();
    (void)done;
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    seeds.Add("levels.xml", FuzzSourceFile("data/game/levels.xml"));
    seeds.Add("medals.xml", FuzzSourceFile("data/game/medals.xml"));
    seeds.Word("medalMult");
    seeds.Word("bad_probability");
}

FUZZ_TARGET(data, size)
{
    Prepare();
    cMemoryStream input = FuzzStream(data, size);
    cXmlFile doc;
    if (!doc.Load(&input))
        return;
    Levels* levels = Singletone<Levels>::instance();
    levels->LoadLevels(doc.root());
    levels->LoadMedals(doc.root());
    Profile player;
    player.SetAutoBalanceValue(3, 2);
    Profile::m_active = &player;
    for (const char* difficulty : {"0", "1"}) {
        player.SetVariable("global.difficultyLevel", difficulty);
        player.SetVariable("global.difficultyModifier", "2");
        levels->RecomputeDifficulty();
        for (std::size_t id = 0; id < levels->GetWorking().size(); ++id)
            if (const TimedLevelDesc* desc = levels->FindTimedById(static_cast<int>(id)))
                FuzzCheck(desc->probabilities.size() == 7, "seven colour weights");
        for (int score : {-1, 0, 499, 500, 1000000, 2147483647})
            levels->GetMedalId(score);
    }
    Profile::m_active = nullptr;
}
