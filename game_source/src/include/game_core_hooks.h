#pragma once
// What the game core asks of the game's higher parts: the form flow (trophy
// announcements, the main menu), the story, the city, the bonuses and the
// chip descriptions.  Each is a function pointer that its provider installs
// at start-up; one nobody installed does nothing and answers nothing, so the
// game core builds, runs and is tested without them.
//
//     sGameCoreHooks& hooks = GetGameCoreHooks();
//     hooks.check_win_trophy_greater = &CheckTrophy;   // the form flow
//     hooks.bonus_names = &OfferedBonusNames;          // the bonus factory
//     int m = CrystalMultiplier(crystals);              // 1 without a board
#include <string>
#include <vector>

class cGameForm;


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
    // Runs the slot-machine mini game from the form flow's slot: the form
    // the slot holds, or a new one.
    void (*run_minigame)() = nullptr;
    // The mini game's form in the flow's slot (null: none).
    cGameForm* (*minigame_form)() = nullptr;

    // --- Story and city -------------------------------------------------------
    // Stops the story and reloads its script.
    void (*reset_screenplay)() = nullptr;
    // Takes back what the open story section changed in the active profile,
    // which is being unselected (it is still the active one).
    void (*rollback_screenplay)() = nullptr;
    // The city's buildings in name order.
    void (*city_buildings)(std::vector<sCityBuildingInfo>& out) = nullptr;

    // --- Board and bonuses ----------------------------------------------------
    // Appends the bonuses the game offers the player, in the order they are
    // offered (the blocking bonus is none of them).
    void (*bonus_names)(std::vector<std::string>& out) = nullptr;
    // The chip name of a colour 0..7 (the name the level list keys colour
    // weights by); empty when unknown.
    std::string (*chip_name)(int colour) = nullptr;
    // The crystal multiplier the live board's crystal receiver gives for a
    // count of crystals.
    int (*crystal_multiplier)(int crystals) = nullptr;
    // The level of the live board's special-bonus slot of a kind
    // (SpecialBonusType); 0 when no slot has it.
    int (*special_bonus_level)(int kind) = nullptr;
    // The front-most depth of the board's render layers (the result
    // windows stand there).
    float (*front_layer_depth)() = nullptr;
};

// The process-wide hook table.
sGameCoreHooks& GetGameCoreHooks();

// Calls check_win_trophy_greater when it is installed.
void CheckWinTrophyGreater(const std::string& trophy, int value);
// Calls win_trophy when it is installed.
void WinTrophy(const std::string& trophy, int level);
// Calls run_minigame when it is installed.
void RunMinigame();
// The mini game's form (null when none or no hook).
cGameForm* MinigameForm();
// crystal_multiplier when installed, else 1 (no receiver: no multiplier).
int CrystalMultiplier(int crystals);
// special_bonus_level when installed, else 0.
int SpecialBonusLevel(int kind);
// front_layer_depth when installed, else the table's own value, -1010.
float FrontLayerDepth();
