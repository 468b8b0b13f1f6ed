/*
 * Sets up the world a screen test runs in, feeds it touches and keys frame by frame, and takes it
 * down again. SetUp installs the seams, profile and trophy log before the first scene update.
 * HangObject records what a case adds in m_hung, and the deletion listener keeps that list
 * current, so TearDown deletes just what the case left alive.
 */
#include "support_screens.h"

#include <algorithm>

#include "game_core_hooks.h"
#include "game_seams.h"
#include "screen_seams.h"
#include "input.h"
#include "levels.h"
#include "xml_parameters.h"

sTrophyLog* sTrophyLog::sm_active = nullptr;

namespace {

void LogWin(const std::string& id, int level)
{
    if (sTrophyLog::sm_active != nullptr)
        sTrophyLog::sm_active->won.push_back(id + ":" + std::to_string(level));
}

void LogCheck(const std::string& id, int value)
{
    if (sTrophyLog::sm_active != nullptr)
        sTrophyLog::sm_active->checked.push_back(id + ":" + std::to_string(value));
}

}  // namespace

// The hooks are free functions with no object of their own, so they reach the log through
// sm_active; installing another log redirects both.
void sTrophyLog::Install()
{
    sm_active = this;
    GetGameCoreHooks().win_trophy = &LogWin;
    GetGameCoreHooks().check_win_trophy_greater = &LogCheck;
}

void ScreensTest::SetUp()
{
    GameBundleTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so it has to be checked here
    // before m_scene is used.
    if (HasFatalFailure())
        return;
    InstallScreenSeams();
    // The tuning parameters, once per program (they outlive the cases).
    XmlParameters* params = Singletone<XmlParameters>::instance();
    if (params->GetInt("ranks/l8") == 0)
        params->Load("game_params", "");
    profile.reset(new Profile());
    Profile::m_active = profile.get();
    Singletone<Levels>::instance();
    help = static_cast<HelpManager*>(CreateHelpManager(m_scene->GetCamera()));
    trophies.Install();
    m_scene->Update(0.f);
}

void ScreensTest::TearDown()
{
    // Deleting shrinks m_hung through OnObjectDeleted, so the loop takes back() afresh each time;
    // an iterator would be invalidated.
    while (!m_hung.empty())
        cGameObject::Delete(m_hung.back());  // leaves the list through the listener
    cGameObject::Delete(help);
    help = nullptr;
    GameBundleTest::TearDown();
    // Cleared before the reset, so m_active does not point at a destroyed Profile.
    Profile::m_active = nullptr;
    profile.reset();
    sTrophyLog::sm_active = nullptr;
    GetGameCoreHooks() = sGameCoreHooks();
    GameSeams() = sGameSeams();
    Singletone<cInput>::instance()->Reset();
}

void ScreensTest::HangObject(cGameObject* object)
{
    m_scene->SetParent(object, m_scene->GetCamera());
    m_scene->Update(0.f);
    m_hung.push_back(object);
    object->AddDeletionListener(this);
}

void ScreensTest::OnObjectDeleted(cGameObject* object)
{
    m_hung.erase(std::remove(m_hung.begin(), m_hung.end(), object), m_hung.end());
}

void ScreensTest::Frames(int count, float dt)
{
    cInput* input = Singletone<cInput>::instance();
    for (int i = 0; i < count; ++i) {
        // Input is updated before the scene reads it, so an event handed over just before
        // Frames(1) acts within that frame.
        input->Update(0.f);
        m_scene->ProcessInput();
        m_scene->Update(dt);
    }
}

// The point (10, 20) becomes the pixel 10 right of the centre and 20 above it.
void ScreensTest::Pointer(int type, const cVector3d& at)
{
    cInput* input = Singletone<cInput>::instance();
    // Screen pixels: origin top left, y down.
    input->HandleInputEvent(sInputEvent(type, 0, std::wstring(), at.x + kWidth / 2, kHeight / 2 - at.y));
    Frames(1);
}

void ScreensTest::Press(const cVector3d& at) { Pointer(MOUSE_DOWN, at); }

void ScreensTest::Hold(const cVector3d& at) { Pointer(MOUSE_MOVE, at); }

void ScreensTest::Release(const cVector3d& at) { Pointer(MOUSE_UP, at); }

void ScreensTest::Tap(const cVector3d& at)
{
    Press(at);
    Release(at);
}

void ScreensTest::Key(int code)
{
    cInput* input = Singletone<cInput>::instance();
    input->HandleInputEvent(sInputEvent(KEY_DOWN, code, std::wstring(), 0.f, 0.f));
    Frames(1);
    input->HandleInputEvent(sInputEvent(KEY_UP, code, std::wstring(), 0.f, 0.f));
    Frames(1);
}

cVector3d ScreensTest::At(const cGameObject* object)
{
    return object != nullptr ? object->geometry().GetCurrentWorld().GetTranslation() : cVector3d();
}
