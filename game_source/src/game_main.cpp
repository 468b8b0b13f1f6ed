/*
 * Brings the game up, runs it and gives the process result. GameMain calls StartGameServices,
 * makes cGame, calls StartGameFlow and then hands over to the application loop. The order of the
 * calls carries the dependencies: seams before screens, packs before texts and parameters, texts
 * before the first profile, which may take its name from them. Services and flow both note their
 * progress in the one list behind StartUpSteps.
 */
#include "game_main.h"

#include "application_identity.h"
#include "browser_api.h"
#include "cheat_manager.h"
#include "converter.h"
#include "cursor.h"
#include "file.h"
#include "framework_utils.h"
#include "game.h"
#include "game_camera.h"
#include "game_center_api.h"
#include "game_manager.h"
#include "game_scene.h"
#include "game_seams.h"
#include "game_variables.h"
#include "graphics.h"
#include "graphics_text.h"
#include "input.h"
#include "iphone_application.h"
#include "levels.h"
#include "log.h"
#include "magic_emitter.h"
#include "main_menu_buttons.h"
#include "math_lib.h"
#include "orientation.h"
#include "phys_engine2d.h"
#include "platform.h"
#include "platform_manager.h"
#include "profile.h"
#include "profile_manager.h"
#include "rate_api.h"
#include "render_manager.h"
#include "render_seams.h"
#include "reporting_api.h"
#include "resource_manager.h"
#include "run_options.h"
#include "reward_api.h"
#include "screenplay_manager.h"
#include "screenplay_start_up.h"
#include "shader_resource.h"
#include "sound_device.h"
#include "text_manager.h"
#include "webm_movie_manager.h"
#include "xml_parameters.h"
#include "game_loading_screen.h"
#include "animation_queue.h"
#include "data_store.h"
#include "game_magic_emitter.h"
#include "game_stat.h"
#include "board_seams.h"
#include "screen_seams.h"
#include "store_seams.h"

const char kApplicationName[] = "iRelicsOfZentakora3";

namespace {

void Step(const char* name) { StartUpSteps().emplace_back(name); }

template <class T>
T* Make(const char* name)
{
    // Noted before the instance is made, so that during a long or failing construction the list
    // already names it.
    Step(name);
    return Singletone<T>::instance();
}

// The game statistics of the profile manager: made on first use, lives to
// process exit.
cGameStatistics& GameStatistics()
{
    static cProcessLifetime<EmptyStatistics> statistics;
    return *statistics;
}

}  // namespace

std::vector<std::string>& StartUpSteps()
{
    static std::vector<std::string> steps;
    return steps;
}

std::vector<std::string> DeveloperArguments(int argc, char** argv) { return GameArguments(argc, argv); }

const std::string& StartFolder()
{
    // The first call fixes the value. StartGameServices makes that call before changing the
    // working directory; a later first call would resolve relative level paths against the data
    // folder.
    static const std::string folder = cFileSystem::GetCurrentDirectory();
    return folder;
}

std::string FromStartFolder(const std::string& path)
{
    // Absolute paths and the empty path go back unchanged.
    if (path.empty() || path[0] == '/')
        return path;
    const std::string& base = StartFolder();
    // With the start folder "/home/dev", "a.m3level" becomes "/home/dev/a.m3level". A folder that
    // already ends in a slash gets no second one, and an empty one leaves the path relative.
    return base.empty() || base.back() == '/' ? base + path : base + "/" + path;
}

// Mounts the packs in order and returns the tag list for framework_utils. prefix is changed in
// place when the data pack falls back, so the localization and SaveSlots packs mounted afterwards
// use the new prefix too. Apart from the prefixed data pack, the mount results are ignored.
std::string MountGamePacks(int target, std::string& prefix, bool cheats,
                           const std::function<bool(const std::string&)>& mount)
{
    const bool r1 = mount(prefix + "data");
    bool r2 = false;
    if ((target == 3 || target == 4) && !r1) {
        // For a prefix "ipad_" whose pack "ipad_data" fails, the prefix becomes "iphone_" and
        // "iphone_data" is tried. The search may go on from the same position, because "iphone"
        // does not contain "ipad".
        for (std::size_t at = prefix.find("ipad"); at != std::string::npos; at = prefix.find("ipad", at))
            prefix.replace(at, 4, "iphone");
        r2 = mount(prefix + "data");
    }
    if (target == 5)
        mount("5data");
    mount(GetCurrentLocalizationFilename(prefix));
    mount("dataAudio");
    if (cheats)
        mount(prefix + "SaveSlots");

    std::string tags = "mobile";
    // Targets 3 and 4 get ",iphone" when the fallback pack was mounted and ",ipad" otherwise, so
    // the tags follow the data pack. A target of 0 or less keeps plain "mobile".
    if (target == 1 || target == 2 || target == 5)
        tags += ",iphone";
    else if (target == 3 || target == 4)
        tags += r2 ? ",iphone" : ",ipad";
    else if (target >= 6)
        tags += ",android";
    return tags;
}

// Has to succeed before cGame is made. When CheckGameSeams refuses, it returns false ahead of the
// first Make, and GameMain gives up with 1.
bool StartGameServices(const sApplicationData& data)
{
    InstallBoardSeams();
    InstallRenderSeams();
    InstallScreenSeams();
    InstallStoreSeams();
    InstallScreenplayServices();
    StartUpSteps().clear();
    if (!CheckGameSeams())
        return false;
    EnableMultyTouch(false);

    cGameVariables* variables = Make<cGameVariables>("cGameVariables");
    PlatformManager* platform = Singletone<PlatformManager>::instance();
    // Put in ahead of Initialize, so the name is already there when that runs.
    variables->m_properties.Set("short_name", platform->GetShortName());
    variables->Initialize();

    Make<MessageManager>("MessageManager")->Initialize(true, false, false, false);
    Make<cProfileManager>("cProfileManager")->SetDefaultWindowMode(true);
    math_lib::randomize();

    Step("ciPhoneApplication");
    InitializeApplication(data, kApplicationName, kApplicationName);
    Singletone<ciPhoneApplication>::instance();

    // The graphics device.  The window keeps the device table's landscape
    // size: the GL layer draws it the right way up, so width and height are
    // not swapped for a phone held on its side.
    SetLandscapeWindowsUpright(true);
    cGraphics* graphics = Make<cGraphics>("cGraphics");
    if (platform->IsSmallScreen())
        graphics->SetOrientationHandler(new OrientationHandler());
    const PlatformManager::sRectI& videoMode = platform->GetVideoMode();
    sVideoMode mode;
    mode.x = 10;
    mode.y = 10;
    mode.width = videoMode.width;
    mode.height = videoMode.height;
    mode.bpp = 32;
    mode.frameInterval = 0;
    mode.window = true;
    mode.reserved = false;
    graphics->Initialize(mode);
    graphics->SetDefaultFilter(1);

    Make<cInput>("cInput")->Initialize(false);
    cGameScene* scene = Make<cGameScene>("cGameScene");
    Make<cTextManager>("cTextManager");
    cSnd* sound = Make<cSnd>("cSnd");
    cResourceManager* resources = Make<cResourceManager>("cResourceManager");
    RunStartUpSeam(STARTUP_LIGHT_MANAGER);
    Step("GraphicsEx::cLightManager");

    // Teardown pairs: the scene dies directly before the profile manager,
    // the sound device before the profile manager's neighbours.
    cProfileManager* profiles = Singletone<cProfileManager>::instance();
    SingletoneBase::delete_order(profiles, scene);
    SingletoneBase::delete_order(sound, profiles);

    // Models load their textures with them; no per-object frustum test.
    scene->SetModelTexturesWithModels(true);
    scene->SetFrustumCulling(false);

    RegisterMagicParticles();
    RunStartUpSeam(STARTUP_DECALS);
    Make<cPhysEngine2D>("cPhysEngine2D");
    cPhysEngine2D::RegisterClasses();
    resources->RegisterExtension("m3_lvl", "data");
    RunStartUpSeam(STARTUP_SCREEN_TYPES);

    WebmMovieManager::Initialize(0.f, false);
    SingletoneBase::delete_order(Make<WebmMovieManager>("WebmMovieManager"), scene);
    Make<cRenderManager>("cRenderManager");

    // The packs are found below the working directory (the folder the game
    // was started in is noted first).
    StartFolder();
    if (platform->GetTargetPlatform() != 8) {
        cFileSystem::SetCurrentDirectory(platform->GetWorkingDir());
        resources->SetResourceRoot(cFileSystem::GetCurrentDirectory());
    }

    // A copy, because MountGamePacks may rewrite it.
    std::string prefix = platform->GetPackingPrefix();
    Step("packs");
    // Asked before mounting, since the answer decides whether the SaveSlots pack is mounted.
    const bool cheats = Make<cCheatManager>("cCheatManager")->IsCheatsEnabled();
    const std::string tags = MountGamePacks(platform->GetTargetPlatform(), prefix, cheats,
                                            [resources](const std::string& name) { return resources->LoadFile(name); });
    framework_utils::Initialize(tags);

    cTextManager* texts = Singletone<cTextManager>::instance();
    // Read after the packs are mounted; the one text then serves both upgrade ids.
    const std::wstring emptySlot = texts->get_text("tutor_store_empty_slot");
    texts->add_text("default", "default", "tutor_dynamite_upgrade", emptySlot);
    texts->add_text("default", "default", "tutor_redtotem_upgrade", emptySlot);

    XmlParameters* params = Make<XmlParameters>("XmlParameters");
    params->Load("game_params", "");
    params->Load("puzzle_levels", "");

    Make<RateAPI>("RateAPI");
    Make<ReportingAPI>("ReportingAPI");
    Make<GameCenterAPI>("GameCenterAPI");
    Make<BrowserAPI>("BrowserAPI");
    Make<RewardAPI>("RewardAPI");
    Make<MainMenuButtonsManager>("MainMenuButtonsManager");

    Step("profiles");
    profiles->Initialize(&ProfileCreator, &GameStatistics(), 5, 0);
    // With no active profile, one is made and selected under the localized name, or under "Player"
    // when that text is empty.
    if (cProfileBase::GetActive() == nullptr) {
        std::wstring name = texts->get_text("player");
        if (name.empty())
            name = L"Player";
        profiles->CreateNew(name);
        profiles->Select(name, false);
    }
    // A profile whose file did not load is not selected: the main menu
    // replaces it by a fresh one and tells the player.  What a selection
    // makes (the story, the level list with the chips' table) is made here
    // all the same, so that the fresh profile's selection makes nothing
    // after the start-up.
    Singletone<cScreenplayManager>::instance();
    Singletone<Levels>::instance();

    const PlatformManager::sRectI& size = platform->GetVideoSize();
    const int w = size.width;
    const int h = size.height;
    if (cGameCamera* camera = scene->GetCamera()) {
        // Centres the view on the origin: 1024 by 768 gives offsets of -512 and -384. Seen from z
        // -1800 with planes at 1 and 2000, the origin lies at depth 1800 and so inside the range.
        camera->GetCamera().SetOrthoOffs(static_cast<float>(-(w / 2)), static_cast<float>(-(h / 2)),
                                         static_cast<float>(w), static_cast<float>(h), 1.f, 2000.f);
        cMatrix4x4 view(cVector3d(0, 0, -1800));
        view.LookAt(cVector3d(0, 0, 0));
        camera->GetCamera().SetView(view);
    }

    StartMessageBoxes();

    cGraphicsText* text = Make<cGraphicsText>("cGraphicsText");
    if (text->GetMaterial())
        text->GetMaterial()->m_shader = "default";
    return true;
}

// Returns false when UseCommandLine asked for no start at all (-empty); otherwise the loading
// screen has been started on return.
bool StartGameFlow(cGame& game, const std::vector<std::string>& args)
{
    // Start actions and the loading screen go through this manager, so it is made and given its
    // game before them.
    Make<GameManager>("GameManager")->SetGame(&game);
    SetProgressValue(1.f);
    StopLogos(false);
    Singletone<cPhysEngine2D>::instance()->Init();

    RunStartUpSeam(STARTUP_LAYER_HEIGHT);
    Make<XmlParametersCache>("XmlParametersCache");
    RunStartUpSeam(STARTUP_CITY_DATA);
    RunStartUpSeam(STARTUP_MASK);
    RunStartUpSeam(STARTUP_CHIP_EXPLOSION);
    RunStartUpSeam(STARTUP_MATCH3_SETTINGS);
    RunStartUpSeam(STARTUP_BONUS_FACTORY);
    RunStartUpSeam(STARTUP_CHIP_MIXER);
    Make<cAnimationQueue>("cAnimationQueue");
    Make<MarketingStats>("MarketingStats");

    Step("SetInitFinished");
    SingletoneBase::SetInitFinished();

    // The default action. UseCommandLine gets it by reference and may put a developer start in its
    // place.
    cCallback<cGameObject*> start = MakeCallback(&game, &cGame::OnGame);
    {
        const cCallback<cGameObject*> onGame = MakeCallback(&game, &cGame::OnGame);
        if (game.UseCommandLine(args, onGame, start))
            return false;
    }
    Step("GameLoadingScreen");
    return StartLoadingScreen(game, start);
}

int GameMain(const sApplicationData& data)
{
    if (!StartGameServices(data))
        return 1;
    {
        // The block ends the game's life before GameMain returns, ahead of the destruction of
        // static objects.
        Step("cGame");
        cGame game;
        // The result is not needed: after -empty the application loop runs all the same, without a
        // loading screen.
        StartGameFlow(game, DeveloperArguments(data.argc, data.argv));
        Singletone<ciPhoneApplication>::instance()->Run(&game);
    }
    return 0;
}
