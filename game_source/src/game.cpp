/*
 * Runs the game's frame: time, debug keys, physics, screens, sound and rendering, plus saving the
 * player's state. cGame keeps little itself and drives singletons: Update passes one dt through
 * them in a fixed order, Render draws the result, and Save writes the board or the profile before
 * the shared stores. The board form comes from GameManager, and the functions that work on it come
 * from GameSeams(), whose pointers are tested for null before use. The constructor uses the
 * platform, sound and text singletons, so StartGameServices has to come first.
 */
#include "game.h"

#include <cstdio>
#include <cstdlib>

#include "cheat_manager.h"
#include "cursor.h"
#include "facebook_mng.h"
#include "game_camera.h"
#include "game_manager.h"
#include "game_scene.h"
#include "game_variables.h"
#include "graphics.h"
#include "graphics_text.h"
#include "input.h"
#include "iphone_application.h"
#include "match3_level.h"
#include "phys_engine2d.h"
#include "platform.h"
#include "platform_manager.h"
#include "profile.h"
#include "profile_manager.h"
#include "render_manager.h"
#include "reporting_api.h"
#include "sound_device.h"
#include "sound_manager.h"
#include "sound_resource.h"
#include "text_manager.h"
#include "application_identity.h"
#include "converter.h"
#include "xml_resource.h"

namespace {

float ScreenWidth() { return static_cast<float>(Singletone<PlatformManager>::instance()->GetVideoSize().width); }
float ScreenHeight() { return static_cast<float>(Singletone<PlatformManager>::instance()->GetVideoSize().height); }

struct sViewKey {
    int key;
    float a, c, d;
};
const sViewKey kViewKeys[] = {
    {18, 1, 1, 2}, {19, 1, 0, 2}, {20, 0, 0, 2}, {21, 0, 1, 2}, {23, 1, 1, 1},
};

bool Pressed(int key) { return Singletone<cInput>::instance()->IsPressed(static_cast<input_const::enKeyCode>(key)); }
bool Held(int key) { return Singletone<cInput>::instance()->IsHeld(static_cast<input_const::enKeyCode>(key)); }

}  // namespace

void SetCameraSize(float a, float c, float d)
{
    if (Singletone<PlatformManager>::instance()->GetTargetPlatform() != 4)
        return;
    const PlatformManager::sRectI& size = Singletone<PlatformManager>::instance()->GetVideoSize();
    const int w = size.width;
    const int h = size.height;
    cGameCamera* camera = Singletone<cGameScene>::instance()->GetCamera();
    if (camera == nullptr)
        return;
    // With w 1024, h 768 and the row 1, 1, 2 the offsets are -511.5 and -384.5 and the view is 512
    // by 384, a quarter of the screen's area. w / -2 is an integer division, so an odd 1025 also
    // gives -512.
    camera->GetCamera().SetOrthoOffs(a * static_cast<float>(w / -2) + 0.5f, c * static_cast<float>(h / -2) - 0.5f,
                                     static_cast<float>(w) / d, static_cast<float>(h) / d, 1.f, 2000.f);
}

cGame::cGame() : m_debug(ScreenWidth(), ScreenHeight(), 1.f, 2000.f, cVector3d(0, 0, 0))
{
    m_debug.m_fontId = 32;
    Singletone<ciPhoneApplication>::instance()->AddActivateHandler(MakeCallback(this, &cGame::OnActivate));

    res_ptr<cXmlResource> settings("system_settings");
    // Used when the settings resource, its root or the attribute is missing.
    float meter = 30.f;
    if (settings && settings->root() != nullptr) {
        if (const cXmlNode* attribute = settings->root()->find_attrib("one_meter_size_in_pixels"))
            meter = static_cast<float>(std::atof(attribute->value.c_str()));
    }
    world_scale::SetOneMeterSizeInPixels(meter);

    // The cursor the frame updates is made with the game, during the
    // start-up, as the other singletons of the frame are.
    Singletone<cCursor>::instance();

    m_menuMusic = "music_menu_1";
    Singletone<cSoundManager>::instance()->PlayMusic(m_menuMusic, 0.f, 1.f, true);

    const std::wstring& title = Singletone<cTextManager>::instance()->get_text("game_title");
    if (!title.empty())
        SetApplicationTitle(converter::to_utf8(title));

    m_showDebug = false;
    m_showPhysicsDebug = false;
    m_playIntro = false;
}

cGame::~cGame()
{
    // At shutdown the application singleton may already be gone; the flag keeps instance() from
    // being called then.
    if (Singletone<ciPhoneApplication>::m_bReady)
        Singletone<ciPhoneApplication>::instance()->RemoveActivateHandler(MakeCallback(this, &cGame::OnActivate));
    m_menuMusic = static_cast<cSoundResource*>(nullptr);
}

bool cGame::IsGraphicsReady()
{
    Singletone<cGraphics>::instance();
    return true;
}

bool cGame::Update(float dt)
{
    for (const sViewKey& row : kViewKeys)
        if (Pressed(row.key))
            SetCameraSize(row.a, row.c, row.d);

    const bool cheats = Singletone<cCheatManager>::instance()->IsCheatsEnabled();
    // dt is scaled before its first use, so input, physics, forms and the sound device speed up or
    // slow down together. A frame of 0.02 becomes 0.2 with key 124 and 0.002 with key 123; holding
    // both cancels out.
    if (cheats && Held(124))
        dt *= 10.f;
    if (cheats && Held(123))
        dt /= 10.f;

    // The intro waits for the logos, and the flag is dropped first so that one request starts the
    // movie once.
    if (m_playIntro && IsLogosPlayFinished()) {
        m_playIntro = false;
        Singletone<GameManager>::instance()->PlayMovie("intro");
    }

    m_debug.Update(dt);
    Singletone<cInput>::instance()->Update(dt);

    cProfileManager* profiles = Singletone<cProfileManager>::instance();
    if (profiles->IsCheats() && Pressed(122))
        m_showDebug = !m_showDebug;
    if (profiles->IsCheats() && Pressed(120))
        m_showPhysicsDebug = !m_showPhysicsDebug;
    if (profiles->IsCheats() && Pressed(118)) {
        Singletone<cResourceManager>::instance()->DumpResourceList<cTextureResource>();
        Singletone<cResourceManager>::instance()->DumpResourceList<cGSceneResource>();
    }

    GameManager* flow = Singletone<GameManager>::instance();
    // First and last state are the same, so physics moves while the board is fully in play and
    // stands still as it appears or leaves.
    if (cGameForm* board = flow->GetBoardInState(FORM_STATE_WORKING, FORM_STATE_WORKING)) {
        if (GameSeams().board.physics != nullptr)
            if (cPhysScene* physics = GameSeams().board.physics(board))
                physics->Update(dt);
    }

    cGameScene* scene = Singletone<cGameScene>::instance();
    // The scene handles input first, then the flow may start or stop screens, and the scene's own
    // update follows in the same frame.
    scene->ProcessInput();
    flow->Update(dt);
    scene->Update(dt);
    Singletone<cCursor>::instance()->update(dt);
    Singletone<cSnd>::instance()->Update(dt);
    Singletone<cSoundManager>::instance()->Update();
    Singletone<cRenderManager>::instance()->Update(dt);
    Singletone<fb::FacebookMng>::instance()->Update(dt);
    return true;
}

// Keeps the scene and the sound serviced with a step of 0, so no time passes for them; input,
// screens and physics are left out.
void cGame::StandBy()
{
    Singletone<cGameScene>::instance()->Update(0.f);
    Singletone<cSnd>::instance()->Update(0.f);
    Singletone<cSoundManager>::instance()->Update();
}

void cGame::Render()
{
    cRenderManager* render = Singletone<cRenderManager>::instance();
    render->Begin();
    render->Render();
    cGameForm* board = Singletone<GameManager>::instance()->GetBoard();
    if (m_showPhysicsDebug && board != nullptr && GameSeams().board.physics != nullptr)
        if (cPhysScene* physics = GameSeams().board.physics(board))
            Singletone<cPhysEngine2D>::instance()->DrawDebug(*physics);
    if (m_showDebug) {
        m_debug.Begin();
        m_debug.RenderFPS();
        if (board != nullptr) {
            cGraphics* g = Singletone<cGraphics>::instance();
            cGraphicsText* text = Singletone<cGraphicsText>::instance();
            const sColor white{1.f, 1.f, 1.f, 1.f};
            cMatrix4x4 world;
            world = cMatrix4x4(cVector3d(0, -40, 0));
            g->SetWorldMatrix(world);
            // Without the seam the overlay shows 0.
            const int combo = GameSeams().board.combo_length != nullptr ? GameSeams().board.combo_length(board) : 0;
            text->DrawText(4, white, L"ComboLength: %d", combo);
            if (Profile::m_active != nullptr) {
                world = cMatrix4x4(cVector3d(0, -60, 0));
                g->SetWorldMatrix(world);
                const long level = std::strtol(Profile::m_active->GetVariable("global.autoBalanceLevel").c_str(), nullptr, 0);
                text->DrawText(4, white, L"Autobalance level: %d", static_cast<int>(level));
            }
        }
        m_debug.End();
    }
    render->End();
}

// Hands the save to the board when one is in play, otherwise saves the profile directly.
// SubmitData follows in both cases, after the local state was dealt with. The profile index and
// the game variables are saved even with no active profile.
void cGame::Save()
{
    Profile* profile = Profile::m_active;
    if (profile != nullptr) {
        cGameForm* board = Singletone<GameManager>::instance()->GetBoardInState(FORM_STATE_WORKING, FORM_STATE_WORKING);
        if (board != nullptr) {
            if (profile->GetLevel().m_mode == Match3Level::MODE_TIMED) {
                // Two ints take at most 11 characters each, so with the space and the final zero
                // 24 are enough. Level 12 at difficulty 3 is reported as "12 3".
                char value[64];
                std::snprintf(value, sizeof value, "%i %i", profile->GetCurrentLevel(),
                              profile->GetVariableInt("global.difficultyLevel"));
                ReportingEvent event("Home button pressed");
                event.SetValue("Current chest, difficulty", value);
            }
            if (GameSeams().board.save_profile != nullptr)
                GameSeams().board.save_profile(board);
        } else {
            profile->Save();
        }
        profile->SubmitData();
    }
    Singletone<cProfileManager>::instance()->Save();
    Singletone<cGameVariables>::instance()->Save();
}
