#pragma once
// What the game core asks of the game's higher parts: the form flow (trophy
// announcements, the main menu), the story, the city, the bonuses and the
// chip descriptions.  Each is a function pointer that its provider installs
// at start-up; one nobody installed does nothing and answers nothing, so the
// game core builds, runs and is tested without them.
//
//     sGameCoreHooks& hooks = GetGameCoreHooks();
//     hooks.check_win_trophy_greater = &CheckTrophy;   // the form flow
//     hooks.bonus_names = &RegisteredBonusNames;       // the bonus factory
#include <string>
#include <vector>


// One building of the city, as the city data lists it.
struct sCityBuildingInfo {
    std::string name;   // the building's name
    std::string bonus;  // the bonus the building upgrades
};

struct sGameCoreHooks {
    // --- Form flow ----------------------------------------------------------
    // Compares a trophy's value with its thresholds in the active profile
    // and announces a newly reached level.
    void (*check_win_trophy_greater)(const std::string& trophy, int value) = nullptr;
    // Raises a trophy to a level in the active profile and announces it.
    void (*win_trophy)(const std::string& trophy, int level) = nullptr;
    // Tells the main menu, when its form exists, that another profile was
    // selected.
    void (*profile_changed)() = nullptr;

    // --- Story and city -------------------------------------------------------
    // Stops the story and reloads its script.
    void (*reset_screenplay)() = nullptr;
    // Takes back what the open story section changed in the active profile,
    // which is being unselected (it is still the active one).
    void (*rollback_screenplay)() = nullptr;
    // The city's buildings in name order.
    void (*city_buildings)(std::vector<sCityBuildingInfo>& out) = nullptr;

    // --- Board and bonuses ----------------------------------------------------
    // The bonus kinds in registration order.
    void (*bonus_names)(std::vector<std::string>& out) = nullptr;
    // The chip name of a colour 0..7 (the name the level list keys colour
    // weights by); empty when unknown.
    std::string (*chip_name)(int colour) = nullptr;
};

// The process-wide hook table.
sGameCoreHooks& GetGameCoreHooks();

// Calls check_win_trophy_greater when it is installed.
void CheckWinTrophyGreater(const std::string& trophy, int value);
// Calls win_trophy when it is installed.
void WinTrophy(const std::string& trophy, int level);
