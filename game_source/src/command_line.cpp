// The developer command line: cGame::UseCommandLine and its start actions.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "converter.h"
#include "game.h"
#include "game_main.h"
#include "game_manager.h"
#include "levels.h"
#include "match3_level.h"
#include "profile.h"
#include "profile_manager.h"

namespace {

// strtol with base 0: "0x" hexadecimal, a leading 0 octal.
int Number(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 0)); }

bool Has(const std::vector<std::string>& args, const char* option)
{
    return std::find(args.begin(), args.end(), option) != args.end();
}

// The argument after the option, when there is one.
bool ValueAfter(const std::vector<std::string>& args, const char* option, std::string& out)
{
    auto it = std::find(args.begin(), args.end(), option);
    // The end test comes first, so it + 1 is formed only for an option that was found. An option
    // standing last in the list has no value and counts as not given here, and out keeps its old
    // content.
    if (it == args.end() || it + 1 == args.end())
        return false;
    out = *(it + 1);
    return true;
}

}  // namespace

namespace game_start {

void OnStore(cGameObject*)
{
    // Without an active profile there is no level to set up, yet the store is still asked for.
    if (Profile* p = Profile::m_active)
        p->GetLevel().SetUpTimed(p->GetCurrentLevel());
    Singletone<GameManager>::instance()->RunStore(nullptr);
}

void OnMatch3(cGameObject*)
{
    if (Profile* p = Profile::m_active)
        p->GetLevel().SetUpTimed(p->GetCurrentLevel());
    Singletone<GameManager>::instance()->RunForm(GameManager::RUN_BOARD);
}

// The puzzle was already set up by UseCommandLine, so unlike OnMatch3 this leaves the profile's
// level alone.
void OnPuzzle(cGameObject*) { Singletone<GameManager>::instance()->RunForm(GameManager::RUN_BOARD); }

void OnCity(cGameObject*) { }

}  // namespace game_start

// Turns the options into a start action and profile changes. A true result, given for -empty,
// makes StartGameFlow stop before the loading screen; false goes on with start, which keeps the
// caller's value unless a branch below replaces it. The order of the tests sets the priority:
// -location, -load and -empty return before the rest is looked at.
bool cGame::UseCommandLine(const std::vector<std::string>& args, const cCallback<cGameObject*>&,
                           cCallback<cGameObject*>& start)
{
    if (args.empty())
        return false;
    // Every option counts wherever it stands.
    if (Has(args, "-location")) {
        if (Profile::m_active == nullptr) {
            cProfileManager* profiles = Singletone<cProfileManager>::instance();
            profiles->CreateNew(L"Test");
            profiles->Select(L"Test", true);
        }
        return false;
    }
    if (Has(args, "-load")) {
        if (Profile::m_active != nullptr)
            start = MakeCallback(this, &cGame::OnGame);
        return false;
    }
    if (Has(args, "-empty"))
        return true;

    Profile* profile = Profile::m_active;
    bool tried = false;  // one of the start options was found
    if (Has(args, "-city")) {
        tried = true;
        if (profile != nullptr)
            start = MakeCallback(&game_start::OnCity);
    } else if (Has(args, "-match3")) {
        tried = true;
        if (profile != nullptr)
            start = MakeCallback(&game_start::OnMatch3);
    } else if (Has(args, "-puzzle")) {
        tried = true;
        if (profile != nullptr) {
            std::string value;
            // "-puzzle 0x10" gives 16, and "-puzzle" as the last argument gives 1.
            const int n = ValueAfter(args, "-puzzle", value) ? Number(value) : 1;
            profile->GetLevel().SetUpPuzzle(n);
            start = MakeCallback(&game_start::OnPuzzle);
        }
    } else if (Has(args, "-store")) {
        tried = true;
        if (profile != nullptr)
            start = MakeCallback(&game_start::OnStore);
    }
    // A level file counts when no start option was named. An argument such as "maps/a.m3level" is
    // recognised by that text and joined to the start folder, because StartGameServices may have
    // changed the working directory since.
    if (!tried && profile != nullptr) {
        auto level = std::find_if(args.begin(), args.end(),
                                  [](const std::string& a) { return a.find(".m3level") != std::string::npos; });
        if (level != args.end()) {
            profile->SetEditorLevelPath(FromStartFolder(*level));
            start = MakeCallback(&game_start::OnMatch3);
        }
    }
    if (profile == nullptr)
        return false;

    std::string value;
    if (Has(args, "-progress")) {
        profile->Restart();
        for (int i = 0; i <= 6; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "global.spawnSpecificColorUsed%i", i);
            profile->SetVariable(name, "true");
        }
        if (ValueAfter(args, "-level", value)) {
            const int n = Number(value);
            profile->SetCurrentLevel(n);
            // With "-progress -level 5" the current level becomes 5 and levels 1 to 4 get all
            // their medals; numbers without a timed level are passed over.
            for (int j = 1; j < n; ++j) {
                const TimedLevelDesc* level = Singletone<Levels>::instance()->FindTimedById(j);
                if (level == nullptr)
                    continue;
                sTimedLevelSaveData& save = profile->GetTimedLevelSaveData(j);
                for (int k = 0; k < static_cast<int>(level->medals.size()); ++k)
                    save.AddMedal(k);
            }
        }
        if (ValueAfter(args, "-stars", value))
            profile->SetFreeStars(Number(value));
        if (ValueAfter(args, "-autobalance", value)) {
            const int n = Number(value);
            profile->SetVariableInt("global.autoBalanceLevel", n);
            // GetCurrentLevel is read after the -level branch above has set it, so the value lands
            // on the level just chosen. The two branches must stay in this order.
            profile->SetAutoBalanceValue(profile->GetCurrentLevel(), n);
        }
        profile->SetVariable("global.animateProgressToLevel", "0");
        profile->SetVariable("global.animateProgressToStage", "-1");
    }
    if (ValueAfter(args, "-level", value))
        profile->GetLevel().SetUpDefault(Number(value));
    return false;
}
