/*
 * Connects the city data and the screenplay manager to the game core through function pointers.
 * InstallScreenplayServices fills one startup slot and three hooks, and the core reaches the
 * singletons only when it calls them.
 */
#include "screenplay_start_up.h"

#include "city_data.h"
#include "game_core_hooks.h"
#include "game_seams.h"
#include "screenplay_manager.h"

namespace {

void MakeCityData() { Singletone<cCityData>::instance(); }

void CityBuildings(std::vector<sCityBuildingInfo>& out)
{
    // The caller's list is replaced, not extended, so repeated calls do not pile up buildings.
    out.clear();
    for (const auto& entry : Singletone<cCityData>::instance()->GetBuildings())
        out.push_back(sCityBuildingInfo{entry.second.m_name, entry.second.m_bonus});
}

void ResetScreenplay() { Singletone<cScreenplayManager>::instance()->Reset(); }

void RollbackScreenplay()
{
    // No story yet: nothing to take back (and none to make now).
    if (Singletone<cScreenplayManager>::m_bReady)
        Singletone<cScreenplayManager>::instance()->RollbackOpenSection();
}

}  // namespace

void InstallScreenplayServices()
{
    GameSeams().startup[STARTUP_CITY_DATA] = &MakeCityData;
    sGameCoreHooks& hooks = GetGameCoreHooks();
    hooks.city_buildings = &CityBuildings;
    hooks.reset_screenplay = &ResetScreenplay;
    hooks.rollback_screenplay = &RollbackScreenplay;
}
