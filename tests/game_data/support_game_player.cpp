/*
 * Plays the game from a test: SelectPlayer makes a profile and runs a zero-length frame, taps and
 * waits then advance the scene through Frame, and TearDown puts the shared global state back.
 */
#include "support_game_player.h"

#include "game_core_hooks.h"
#include "game_seams.h"
#include "game_variables.h"
#include "input.h"
#include "profile_manager.h"

void GamePlayerTest::TearDown()
{
    // The base goes first, so the test's hooks and seams are still installed while it runs.
    GameBundleTest::TearDown();
    GetGameCoreHooks() = sGameCoreHooks();
    GameSeams() = sGameSeams();
    cProfileManager::ResetProfilesDir();
}

void GamePlayerTest::SelectPlayer()
{
    Singletone<cGameVariables>::instance()->m_properties.Set("engine_directory", profiles.path());
    cProfileManager::ResetProfilesDir();
    cProfileManager* manager = Singletone<cProfileManager>::instance();
    manager->Initialize(&ProfileCreator, nullptr, 5, 0);
    ASSERT_TRUE(manager->CreateNew(L"Ann"));
    ASSERT_TRUE(manager->Select(L"Ann", true));
    ASSERT_NE(Profile::m_active, nullptr);
    Frame(0.f);
}

void GamePlayerTest::Frame(float dt)
{
    Singletone<cInput>::instance()->Update(dt);
    m_scene->ProcessInput();
    m_scene->Update(dt);
}

void GamePlayerTest::Frames(float seconds)
{
    // A part step runs as a whole frame: 0.05 s gives two, zero gives none.
    for (float t = 0.f; t < seconds; t += 1.f / 30.f)
        Frame();
}

void GamePlayerTest::TapAt(float x, float y)
{
    // From centre origin, y up, to top-left origin, y down: (0, 300) becomes (512, 84).
    const float px = x + kWidth / 2;
    const float py = kHeight / 2 - y;
    Singletone<cInput>::instance()->HandleInputEvent(sInputEvent(MOUSE_MOVE, 0, L"", px, py));
    // Move, press and release each get their own input pass.
    Frame();
    Singletone<cInput>::instance()->HandleInputEvent(sInputEvent(MOUSE_DOWN, 0, L"", px, py));
    Frame();
    Singletone<cInput>::instance()->HandleInputEvent(sInputEvent(MOUSE_UP, 0, L"", px, py));
    Frame();
}

int GamePlayerTest::Near(const sViewImage& frame, float y, float x0, float x1, const sRGBA& colour, int tolerance)
{
    int n = 0;
    // Both ends count: 0 to 10 reads 11 pixels.
    for (float x = x0; x <= x1; x += 1.f)
        n += RgbNear(ScreenPixel(frame, x, y), colour, tolerance) ? 1 : 0;
    return n;
}
