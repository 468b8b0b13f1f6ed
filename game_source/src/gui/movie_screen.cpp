/*
 * Plays one movie as a form, then stops and calls "on_finished". LoadMovie has to come before Run,
 * which plays the stored name.
 */
#include "movie_screen.h"

#include "game_core_hooks.h"
#include "game_scene.h"
#include "platform.h"
#include "platform_manager.h"

MovieScreen::MovieScreen(const std::string& name) : MovieScreen(name, nullptr) { }

// The parent argument is not used: the screen is attached to the scene under its camera.
MovieScreen::MovieScreen(const std::string& name, cGameObject*) : cGameMenuBase(name, nullptr)
{
    cGameScene* scene = Singletone<cGameScene>::instance();
    scene->SetParent(this, scene->GetCamera());
}

MovieScreen::~MovieScreen() = default;

void MovieScreen::LoadMovie(const std::string& name)
{
    m_movieName = name;
    properties().SetVariable("movie", name.c_str());
}

// For targets other than 3 and 4 the name gets a prefix: "intro" becomes "retina_intro".
std::string MovieScreen::PlatformMovieName(const std::string& name, int target_platform)
{
    if (target_platform == 3 || target_platform == 4)
        return name;
    return "retina_" + name;
}

void MovieScreen::Run()
{
    cGameMenuBase::Run();
    PlayMovieWithName(PlatformMovieName(m_movieName, Singletone<PlatformManager>::instance()->GetTargetPlatform()));
}

void MovieScreen::Update(float dt)
{
    // Both the base update and Stop may destroy the screen, so life is tested after each.
    cLifeGuard life(this);
    cGameMenuBase::Update(dt);
    if (!life || IsMoviePlaying() || GetState() != FORM_STATE_WORKING)
        return;
    if (m_movieName.find("credit") != std::string::npos)
        WinTrophy("credits_viewed", 1);
    Stop();
    if (!life)
        return;
    CallAction("on_finished");
}
