#include "credits_window.h"

#include "game_core_hooks.h"
#include "input.h"
#include "scene_resource.h"
#include "screen_tools.h"

CreditsWindow::CreditsWindow(const std::string& name, cGameObject* parent) : cGameMenuBase(name, parent)
{
    res_ptr<cSceneResource> scene(name);
    if (scene && scene->get() != nullptr)
        Load(scene->get());
}

CreditsWindow::~CreditsWindow() = default;

void CreditsWindow::Run()
{
    PlayName(this, "credits");
    cGameMenuBase::Run();
}

void CreditsWindow::Update(float dt)
{
    if (GetState() == FORM_STATE_WORKING && !IsPlayingName(this, "credits")) {
        WinTrophy("credits_viewed", 1);
        Stop();
    }
    cGameMenuBase::Update(dt);
}

bool CreditsWindow::DoProcessInput()
{
    if (GetState() == FORM_STATE_WORKING && Singletone<cInput>::instance()->IsPressed(DEVICE_POINTER, 0))
        Stop();
    return false;
}
