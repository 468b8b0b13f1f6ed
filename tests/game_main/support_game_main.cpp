/*
 * Puts process-wide state back to its defaults around each case, so that nothing leaks into the
 * next. Set-up and teardown both drop the singletons, the active profile and the core hooks. The
 * window fixture adds a user folder and a hidden view, which it releases only after the base
 * teardown has stopped the threads and deleted the singletons.
 */
#include "support_game_main.h"

#include "app_settings.h"
#include "game_core_hooks.h"
#include "game_seams.h"
#include "gl_view.h"
#include "platform_linux.h"
#include "levels.h"
#include "singleton.h"
#include "stream.h"
#include "thread.h"

void GameMainTest::SetUp()
{
    SingletoneManager::process().DeleteAll();
    Profile::m_active = nullptr;
    cAppSettings::Shared().Set("skip_fixed_waits", "1");
    GetGameCoreHooks() = sGameCoreHooks();
}

void GameMainTest::TearDown()
{
    // As at the end of a run: no loader outlives what it uses.
    cThread::StopAll(nullptr);
    SingletoneManager::process().DeleteAll();
    // Cleared before the profile is destroyed, so the global pointer never dangles.
    Profile::m_active = nullptr;
    profile.reset();
    GetGameCoreHooks() = sGameCoreHooks();
    GameSeams() = sGameSeams();
}

Profile& GameMainTest::ActivateProfile()
{
    profile.reset(new Profile());
    Profile::m_active = profile.get();
    return *profile;
}

void GameMainTest::LoadLevels(const std::string& xml)
{
    cXmlFile file;
    cMemoryStream stream;
    stream.write(xml.data(), static_cast<unsigned long>(xml.size()));
    // Writing leaves the position at the end, so rewind before parsing.
    stream.seek(0, SEEK_OFFSET_BEGIN);
    ASSERT_TRUE(file.Load(&stream)) << xml;
    Singletone<Levels>::instance()->LoadLevels(file.root());
}

void GameWindowTest::SetUp()
{
    GameMainTest::SetUp();
    user.reset(new ScratchDir("game_window"));
    SetUserDirectory(user->path());
    sGLViewOptions options;
    options.width = 1024;
    options.height = 768;
    options.hidden = true;
    view = CreateGLView(options);
}

void GameWindowTest::TearDown()
{
    GameMainTest::TearDown();
    if (view)
        DestroyGLView();
    user.reset();
}
