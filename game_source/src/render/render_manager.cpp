/*
 * Makes the scene and registers the bump-lit geometry type once, then passes each frame on to the
 * device, scene and cursor.
 */
#include "render_manager.h"

#include "cursor.h"
#include "game_scene.h"
#include "game_seams.h"
#include "graphics.h"

cRenderManager::cRenderManager()
{
    Singletone<cGameScene>::instance();
    RunStartUpSeam(STARTUP_GEOMETRY_EX);
}

void cRenderManager::Begin() { Singletone<cGraphics>::instance()->BeginScene(); }

void cRenderManager::Render()
{
    // The cursor comes last so that it is drawn over the scene.
    Singletone<cGameScene>::instance()->Render();
    Singletone<cCursor>::instance()->render();
}

void cRenderManager::End() { Singletone<cGraphics>::instance()->EndScene(); }
