/*
 * Fills the game's table of start-up steps with this library's functions. Installing only stores
 * pointers: a singleton is made, or an object type registered, when the start-up runs that slot,
 * so this must be called first.
 */
#include "render_seams.h"

#include "chip_explosion_settings.h"
#include "game_decaling.h"
#include "game_geometry_ex.h"
#include "game_seams.h"
#include "light_manager.h"

namespace {

void StartLightManager() { Singletone<GraphicsEx::cLightManager>::instance(); }
void StartDecals() { Singletone<cGameDecalingManager>::instance()->RegisterClass(); }
void StartChipExplosion() { Singletone<cChipExplosionSettings>::instance(); }

}  // namespace

void InstallRenderSeams()
{
    void (**startup)() = GameSeams().startup;
    startup[STARTUP_GEOMETRY_EX] = &cGameGeometryEx::RegisterClass;
    startup[STARTUP_LIGHT_MANAGER] = &StartLightManager;
    startup[STARTUP_DECALS] = &StartDecals;
    startup[STARTUP_CHIP_EXPLOSION] = &StartChipExplosion;
}
