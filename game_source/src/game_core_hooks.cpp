/*
 * Lets lower code reach trophies, the mini game and bonus rules through one shared table of
 * function pointers, which higher code such as GameManager fills in. Each wrapper tests its
 * pointer at the call, so a hook may come and go at run time. Without one, actions do nothing and
 * questions get a fixed default.
 */
#include "game_core_hooks.h"

sGameCoreHooks& GetGameCoreHooks()
{
    // Made on the first call, so the table is usable however early a caller comes.
    static sGameCoreHooks hooks;
    return hooks;
}

void CheckWinTrophyGreater(const std::string& trophy, int value)
{
    if (GetGameCoreHooks().check_win_trophy_greater != nullptr)
        GetGameCoreHooks().check_win_trophy_greater(trophy, value);
}

void WinTrophy(const std::string& trophy, int level)
{
    if (GetGameCoreHooks().win_trophy != nullptr)
        GetGameCoreHooks().win_trophy(trophy, level);
}

void RunMinigame()
{
    if (GetGameCoreHooks().run_minigame != nullptr)
        GetGameCoreHooks().run_minigame();
}

cGameForm* MinigameForm()
{
    return GetGameCoreHooks().minigame_form != nullptr ? GetGameCoreHooks().minigame_form() : nullptr;
}

int CrystalMultiplier(int crystals)
{
    const sGameCoreHooks& hooks = GetGameCoreHooks();
    return hooks.crystal_multiplier != nullptr ? hooks.crystal_multiplier(crystals) : 1;
}

int SpecialBonusLevel(int kind)
{
    const sGameCoreHooks& hooks = GetGameCoreHooks();
    return hooks.special_bonus_level != nullptr ? hooks.special_bonus_level(kind) : 0;
}

float FrontLayerDepth()
{
    const sGameCoreHooks& hooks = GetGameCoreHooks();
    return hooks.front_layer_depth != nullptr ? hooks.front_layer_depth() : -1010.f;
}
