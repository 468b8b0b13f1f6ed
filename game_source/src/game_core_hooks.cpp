#include "game_core_hooks.h"

sGameCoreHooks& GetGameCoreHooks()
{
    static sGameCoreHooks hooks;
    return hooks;
}

void CheckWinTrophyGreater(const std::string& trophy, int value)
{
    if (GetGameCoreHooks().check_win_trophy_greater != nullptr)
        GetGameCoreHooks().check_win_trophy_greater(trophy, value);
}
