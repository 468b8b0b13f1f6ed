/*
 * Moves the player between the main menu, level screen, store, board and mini game, and keeps the
 * windows, movies, trophies and music that span them. A switch goes RunForm, OnStartLoadingForm,
 * DoLoadForm, FinishLoading: the request is noted in m_pending, the old screens are deleted, the
 * new one is built by the loader and then run. A cFlowFormSlot holds each seam-made screen, its
 * parent and its callbacks. Loading work may run on another thread, so forms are handed over
 * through slots, atomic pointers and the flag under m_lock. Lower code reaches the manager through
 * the core hooks.
 */
#include "game_manager.h"

#include <cstdint>
#include <cstdio>

#include "framework_hooks.h"
#include "game_camera.h"
#include "game_core_hooks.h"
#include "game_scene.h"
#include "object_text.h"
#include "game_variables.h"
#include "gscene.h"
#include "iphone_application.h"
#include "achievement_window.h"
#include "facebook_mng.h"
#include "main_menu.h"
#include "match3_level.h"
#include "model_controller.h"
#include "movie_screen.h"
#include "object_creator.h"
#include "object_render.h"
#include "platform_manager.h"
#include "preloader_form_old.h"
#include "profile.h"
#include "profile_manager.h"
#include "reward_api.h"
#include "scene_loader.h"
#include "scene_resource.h"
#include "screen_format.h"
#include "shader_resource.h"
#include "sound_device.h"
#include "sound_player.h"
#include "sound_resource.h"
#include "text_manager.h"
#include "texture_resource.h"

namespace {

bool IsSmallScreen() { return Singletone<PlatformManager>::instance()->IsSmallScreen(); }
int TargetPlatform() { return Singletone<PlatformManager>::instance()->GetTargetPlatform(); }
cGameScene* Scene() { return Singletone<cGameScene>::instance(); }

// Numbered("_mini_%i", 2) gives "_mini_2". snprintf cuts a longer result at 127 characters and
// still ends it with a zero.
std::string Numbered(const char* format, int n)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

// A short fingerprint of a saved board (FNV-1a), so that the log tells
// one board from another.
uint32_t Fingerprint(const cMemoryStream& stream)
{
    uint32_t hash = 2166136261u;
    const unsigned char* bytes = stream.data();
    // No data or a size of 0 leaves the start value, so an empty board is logged as 811c9dc5 with
    // 0 bytes.
    for (unsigned long i = 0; bytes != nullptr && i < stream.size(); ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

// The form's state when it lives in [first, last].
bool InState(const cGameForm* form, int first, int last)
{
    // A null form counts as in no state, so callers need no test of their own. A range such as
    // APPEAR to DISAPPEAR relies on the numeric order of the state values: states added between
    // them would be included.
    return form != nullptr && form->GetState() >= first && form->GetState() <= last;
}

// The hooks of the game core's lower parts.
void HookWinTrophy(const std::string& id, int level)
{
    // Tested before instance(), so that a trophy reported while the manager is not ready is
    // dropped instead of touching it. The other hooks below do the same.
    if (Singletone<GameManager>::m_bReady)
        Singletone<GameManager>::instance()->OnWinTrophy(id, level);
}

void HookCheckTrophy(const std::string& id, int value)
{
    if (Singletone<GameManager>::m_bReady)
        Singletone<GameManager>::instance()->CheckWinTrophyGreater(id, value);
}

void HookRunMinigame()
{
    if (Singletone<GameManager>::m_bReady)
        Singletone<GameManager>::instance()->RunMinigame();
}

cGameForm* HookMinigameForm()
{
    return Singletone<GameManager>::m_bReady ? Singletone<GameManager>::instance()->GetSlot(FLOW_MINIGAME).m_pForm
                                             : nullptr;
}

// Another profile was selected: the main menu, when it exists, starts its
// stage map again.
void HookProfileChanged()
{
    if (!Singletone<GameManager>::m_bReady)
        return;
    if (MainMenu* menu = Singletone<GameManager>::instance()->GetMainMenuSlot().m_pForm)
        menu->OnProfileChanged();
}

// The board asks whether the pause window holds the level.
cGameForm* HookPauseWindow()
{
    return Singletone<GameManager>::m_bReady ? Singletone<GameManager>::instance()->GetInGameOptions() : nullptr;
}

void SetLocalPosition(cGameObject* object, float x, float y, float z)
{
    object->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(x, y, z)));
}

}  // namespace

// ---------------------------------------------------------------------------
// cFlowFormSlot

cFlowFormSlot::cFlowFormSlot(enFlowForm kind) : m_kind(kind), m_onDelete(MakeCallback(this, &cFlowFormSlot::OnDelete))
{
}

// The slot forgets the form and empties its "on_delete" action first, so the deletion cannot call
// back into a slot that is being destroyed. A form without a parent is deleted at once; one that
// hangs in the scene tree is left to DeleteLater.
cFlowFormSlot::~cFlowFormSlot()
{
    cGameForm* form = m_pForm;
    if (form == nullptr)
        return;
    m_pForm = nullptr;
    form->SetAction("on_delete", cCallback<cGameObject*>());
    if (form->GetParent() == nullptr)
        cGameObject::Delete(form);
    else
        form->DeleteLater();
}

// Makes the form and sets it up, but does not publish it. m_onLoaded runs while m_pForm is still
// unset, so a loaded handler must use the form it is given and not look it up through the slot.
// Null means that no form could be made, and then no callback runs.
cGameForm* cFlowFormSlot::Build()
{
    cGameForm* form = CreateSeamForm(m_kind, m_name, nullptr);
    if (form == nullptr)
        return nullptr;
    form->SetAction("on_delete", m_onDelete);
    form->m_bDeleteOnStop = m_bDeleteOnStop;
    m_onLoaded(form);
    return form;
}

// A slot without a parent leaves its form unattached.
void cFlowFormSlot::QueueAttach(cGameForm* form)
{
    if (m_pParent != nullptr)
        Scene()->SetParent(form, m_pParent);
}

// Builds on the calling thread and does not run the form; RunSlot or RunMinigame does that later.
// False means that a form is already there, that a load is under way or that none could be made,
// so a false result alone does not mean the slot is empty.
bool cFlowFormSlot::LoadNoThread()
{
    if (m_pForm != nullptr || m_bLoading)
        return false;
    // Raised around Build so that a loaded handler asking for the same slot again is turned away
    // instead of building a second form.
    m_bLoading = true;
    cGameForm* form = Build();
    m_bLoading = false;
    if (form == nullptr)
        return false;
    Publish(form);
    QueueAttach(form);
    return true;
}

// Builds through a scene loader and also runs the form at the end, unlike LoadNoThread. A call
// while a form exists or is being loaded does nothing.
void cFlowFormSlot::LoadThreaded()
{
    if (m_pForm != nullptr || m_bLoading)
        return;
    // Asked before the loader is made, so a kind that cannot be built brings up no loader and no
    // preloader.
    if (!IsSeamFormAvailable(m_kind))
        return;
    m_bLoading = true;
    // The slot keeps no pointer to the loader. Until RunThreaded clears it, m_bLoading is what
    // tells that the load is still going on.
    new cSceneLoaderCall(MakeCallback(this, &cFlowFormSlot::BuildThreaded),
                         MakeCallback(this, &cFlowFormSlot::RunThreaded), m_bShowPreloader);
}

// On the loader thread: the attach is queued before the loader's completion.
void cFlowFormSlot::BuildThreaded(cGameObject*)
{
    // Held apart from m_pForm, so the game thread does not take the form for a finished one before
    // RunThreaded publishes it.
    m_pThreaded = Build();
    if (m_pThreaded != nullptr)
        QueueAttach(m_pThreaded);
}

// On the game thread, the form attached.
void cFlowFormSlot::RunThreaded(cGameObject*)
{
    // Null when Build failed or when OnDelete saw the form die before this point. m_bLoading is
    // cleared in that case too, so the slot can be loaded again.
    cGameForm* form = m_pThreaded;
    m_pThreaded = nullptr;
    m_bLoading = false;
    if (form == nullptr)
        return;
    // Published before Run, so that code called from the form's start already finds it in the
    // slot.
    Publish(form);
    form->Run();
    m_onRun(form);
}

void cFlowFormSlot::OnDelete(cGameObject* object)
{
    // The pointers are compared because a form may outlive its place in the slot: when an old one
    // dies after the slot was emptied or refilled, the present form must stay.
    if (object == m_pForm)
        Publish(nullptr);
    if (object == m_pThreaded)
        m_pThreaded = nullptr;  // deleted between its attach and its run
}

// ---------------------------------------------------------------------------
// GameManager: construction

bool GameManager::sm_helpNoticed = false;

// Builds the parts that outlast the screens: the root under the camera, the common parent of most
// screens, the slots' names and callbacks, the preloaders and the menu music. The screens
// themselves are made later, on request. The core hooks are set last, when everything they lead to
// is in place.
GameManager::GameManager()
{
    cGameScene* scene = Scene();
    m_root = new cGameObject("root", scene->GetCamera());
    if (GameSeams().help_manager != nullptr)
        m_helpManager = GameSeams().help_manager(m_root);
    else if (!sm_helpNoticed) {
        // Static, so the notice is logged once per process even if a manager is made again.
        sm_helpNoticed = true;
        LOG_MESSAGE("The form flow has no creator for the tutorial hints");
    }
    m_boardTarget = new cGameObject("board_target_object", m_root);

    m_board.m_name = "main_scene";
    m_board.m_pParent = m_boardTarget;
    // Bound in two stages: the loaded handler sets what holds for any board, the run handler what
    // depends on the level's mode at that moment.
    m_board.m_onLoaded = MakeCallback(this, &GameManager::OnMatch3FormLoaded);
    m_board.m_onRun = MakeCallback(this, &GameManager::OnMatch3FormRunned);
    m_mainMenu.m_name = "main_menu";
    m_mainMenu.m_pParent = m_boardTarget;
    m_store.m_name = "store_form";
    m_store.m_pParent = m_boardTarget;
    m_store.m_onLoaded = MakeCallback(this, &GameManager::OnStoreFormLoaded);
    m_trophyRoom.m_name = "trophy_form";
    m_trophyRoom.m_pParent = m_root;
    m_levelScreen.m_name = "level_screen";
    m_levelScreen.m_pParent = m_boardTarget;
    m_levelScreen.m_onLoaded = MakeCallback(this, &GameManager::OnLevelScreenFormLoaded);
    m_levelBackground.m_pParent = m_boardTarget;
    // No name, no callbacks; hung under the camera like the other forms so
    // that it is drawn and takes input.
    m_minigame.m_pParent = scene->GetCamera();

    static const char* const kPreloaderScenes[3] = {"location_loading", "location_loading_portrait",
                                                    "location_loading_landscape"};
    // Index 0 becomes the current preloader if its scene loads. Index 1 is the portrait one that
    // RunForm puts in on small screens.
    for (int i = 0; i < 3; ++i) {
        m_preloaders[i] = new PreloaderFormOld("preloader", m_root);
        res_ptr<cSceneResource> preloaderScene =
            Singletone<cScreenFormatLoader>::instance()->LoadSceneResource(kPreloaderScenes[i]);
        if (preloaderScene && preloaderScene->get() != nullptr) {
            m_preloaders[i]->Load(preloaderScene->get());
            if (i == 0)
                cSceneLoaderBase::SetPreloader(m_preloaders[0]);
        }
    }

    m_menuMusic = Singletone<cSnd>::instance()->create_player(res_ptr<cSoundResource>("jungle"), true);

    if (TargetPlatform() == 5) {
        res_ptr<cSceneResource> frame("frame");
        if (frame && frame->get() != nullptr) {
            m_frame = new cGameObject("frame_object", m_root);
            m_frame->Load(frame->get());
            // Stays hidden until OnMoviePlayed sees the intro end.
            m_frame->SetVisible(false);
        }
    }
    Singletone<fb::FacebookMng>::instance();

    sGameCoreHooks& hooks = GetGameCoreHooks();
    hooks.win_trophy = &HookWinTrophy;
    hooks.check_win_trophy_greater = &HookCheckTrophy;
    hooks.profile_changed = &HookProfileChanged;
    hooks.run_minigame = &HookRunMinigame;
    hooks.minigame_form = &HookMinigameForm;
    hooks.pause_window = &HookPauseWindow;
}

// Takes back what outlives the manager and still points at it: the core hooks and the shared
// preloader.
GameManager::~GameManager()
{
    sGameCoreHooks& hooks = GetGameCoreHooks();
    // A hook is cleared only if it is still the one set here, so a function that someone else has
    // put in since then stays.
    if (hooks.win_trophy == &HookWinTrophy)
        hooks.win_trophy = nullptr;
    if (hooks.check_win_trophy_greater == &HookCheckTrophy)
        hooks.check_win_trophy_greater = nullptr;
    if (hooks.profile_changed == &HookProfileChanged)
        hooks.profile_changed = nullptr;
    if (hooks.run_minigame == &HookRunMinigame)
        hooks.run_minigame = nullptr;
    if (hooks.minigame_form == &HookMinigameForm)
        hooks.minigame_form = nullptr;
    if (hooks.pause_window == &HookPauseWindow)
        hooks.pause_window = nullptr;
    m_popups.clear();
    // cSceneLoaderBase holds a plain pointer; if it is one of this manager's preloaders it is
    // reset, while a preloader set by others is left alone.
    if (cSceneLoaderBase::GetPreloader() != nullptr)
        for (PreloaderFormOld* p : m_preloaders)
            if (p == cSceneLoaderBase::GetPreloader())
                cSceneLoaderBase::SetPreloader(nullptr);
    // The casts give the null a type, which picks the resource overload of the assignment.
    m_achievementTab = static_cast<cSceneResource*>(nullptr);
    m_achievementModel = static_cast<cGSceneResource*>(nullptr);
    m_achievementTexture = static_cast<cTextureResource*>(nullptr);
}

cFlowFormSlot& GameManager::GetSlot(enFlowForm kind)
{
    switch (kind) {
    case FLOW_STORE:
        return m_store;
    case FLOW_TROPHY_ROOM:
        return m_trophyRoom;
    case FLOW_LEVEL_SCREEN:
        return m_levelScreen;
    case FLOW_LEVEL_BACKGROUND:
        return m_levelBackground;
    case FLOW_MINIGAME:
        return m_minigame;
    // FLOW_BOARD ends here, and so do kinds that have no slot, such as FLOW_CREDITS. A new slot
    // therefore needs its own case, or callers silently get the board.
    default:
        return m_board;
    }
}

cGameForm* GameManager::GetBoardInState(int first, int last) const
{
    cGameForm* board = m_board.GetBuiltForm();
    return InState(board, first, last) ? board : nullptr;
}

bool GameManager::IsLoading()
{
    // The same lock under which DoLoadForm changes the flag, which may happen on the loader's
    // thread.
    cCriticalSectionLock locked(m_lock);
    return m_loading;
}

// ---------------------------------------------------------------------------
// Switches

void GameManager::TintPreloader()
{
    cGameForm* preloader = cSceneLoaderBase::GetPreloader();
    Profile* profile = Profile::m_active;
    if (preloader == nullptr || profile == nullptr)
        return;
    cGameObject* background = preloader->children().FindChildRec("background");
    if (background == nullptr)
        return;
    // stage % 5 + 1 repeats five pictures: stage 0 takes number 1, stage 4 number 5, stage 5
    // number 1 again and stage 7 number 3.
    const int stage = profile->GetVariableInt("global.currentStage");
    const std::string name = Numbered(IsSmallScreen() ? "match3_back_%i_blurred_portrait" : "match3_back_%i_blurred",
                                      stage % 5 + 1);
    cObjectRender* render = background->GetRender();
    cModelControllerBase* model = render != nullptr ? render->model() : nullptr;
    // front() on an empty list is undefined, hence the test above. The picture replaces texture 0
    // of the first material.
    if (model != nullptr && !model->materials().empty())
        model->materials().front().replace_texture(0, res_ptr<cTextureResource>(name));
}

// Asks for a switch to another screen and returns before it happens. Conditions that refuse it are
// tested before m_pending is set, so a refused request leaves the manager ready for the next one.
// What has to be read from the leaving screens, such as the level chosen on the level screen, is
// taken here while they still exist.
void GameManager::RunForm(enRunForm target)
{
    // One switch at a time: m_pending is cleared at the end of FinishLoading, and requests that
    // come before that are dropped, not queued.
    if (m_pending != RUN_NONE)
        return;
    Profile* profile = Profile::m_active;
    if (target == RUN_LEVEL_SCREEN) {
        TintPreloader();
        // While a puzzle level is set, the level screen is skipped and the board is opened
        // directly.
        if (profile != nullptr && profile->GetVariableInt("global.puzzleLevel") != 0)
            target = RUN_BOARD;
    }
    // A screen this build cannot make: stay where we are.
    const enFlowForm needed = target == RUN_LEVEL_SCREEN ? FLOW_LEVEL_SCREEN
                              : target == RUN_STORE      ? FLOW_STORE
                              : target == RUN_BOARD      ? FLOW_BOARD
                                                         : FLOW_FORM_COUNT;
    // The main menu and the stage map map to FLOW_FORM_COUNT and pass without this test, because
    // the menu does not come from the seams.
    if (needed != FLOW_FORM_COUNT && !IsSeamFormAvailable(needed))
        return;
    m_pending = target;

    // Going from the level screen to the board, the timed level picked there is set up before the
    // screen goes away. For a puzzle the level is left as it was.
    if (target == RUN_BOARD && m_levelScreen.m_pForm != nullptr) {
        cGameForm* screen = m_levelScreen.m_pForm;
        if (profile != nullptr && profile->GetVariableInt("global.puzzleLevel") == 0 &&
            GameSeams().board.level_screen_level != nullptr)
            profile->GetLevel().SetUpTimed(GameSeams().board.level_screen_level(screen));
        // Turned off in the slot and in the form, because OnStartLoadingForm deletes the screen
        // itself. If stopping also deleted it, there would be two owners of one deletion.
        m_levelScreen.m_bDeleteOnStop = false;
        screen->m_bDeleteOnStop = false;
        if (screen->GetState() == FORM_STATE_WORKING) {
            m_levelScreen.m_onBeforeStop(screen);
            screen->Stop();
        }
    }
    if (profile != nullptr && target == RUN_STAGE_MAP)
        profile->SetVariable("global.stageScreenOpened", "true");
    if (profile != nullptr && target == RUN_MAIN_MENU)
        profile->SetVariable("global.stageScreenOpened", "false");
    // Set for each switch on small screens, since the constructor chose the first preloader.
    if (IsSmallScreen() && m_preloaders[1] != nullptr)
        cSceneLoaderBase::SetPreloader(m_preloaders[1]);
    // Queued through the scene with no object to move, so that the callback is the whole point.
    // RunForm is often reached from an action of a screen that OnStartLoadingForm deletes, and a
    // direct call would destroy that screen while its own code is still running.
    Scene()->SetParent(nullptr, nullptr, MakeCallback(this, &GameManager::OnStartLoadingForm));
}

// Ends the old screens and starts the loader for the new one. It works in three passes: stop every
// live form, empty the slots, then delete the forms. A handler called while one screen stops can
// therefore still find the others.
void GameManager::OnStartLoadingForm(cGameObject*)
{
    struct sLive {
        cGameForm* form;
        bool* deleteOnStop;
        cCallback<cGameForm*>* beforeStop;
    };
    // The main menu has no entry for its callback because that one takes a MainMenu and not a
    // cGameForm; the loop calls it separately.
    const sLive live[] = {
        {m_board.m_pForm, &m_board.m_bDeleteOnStop, &m_board.m_onBeforeStop},
        {m_store.m_pForm, &m_store.m_bDeleteOnStop, &m_store.m_onBeforeStop},
        {m_levelScreen.m_pForm, &m_levelScreen.m_bDeleteOnStop, &m_levelScreen.m_onBeforeStop},
        {m_mainMenu.m_pForm, &m_mainMenu.m_bDeleteOnStop, nullptr},
        {m_levelBackground.m_pForm, &m_levelBackground.m_bDeleteOnStop, &m_levelBackground.m_onBeforeStop},
    };
    for (const sLive& entry : live) {
        cGameForm* form = entry.form;
        if (form == nullptr)
            continue;
        *entry.deleteOnStop = false;
        // Without this, Stop could delete the form while the loop still uses it, and the pass
        // below would delete it again.
        form->m_bDeleteOnStop = false;
        // A form that is already disappearing or stopped gets no second stop and no second
        // callback.
        if (form->GetState() == FORM_STATE_APPEAR || form->GetState() == FORM_STATE_WORKING) {
            if (entry.beforeStop != nullptr)
                (*entry.beforeStop)(form);
            else if (form == m_mainMenu.m_pForm)
                m_mainMenu.m_onBeforeStop(m_mainMenu.m_pForm);
            form->Stop();
            // Jumps over the disappearing phase, since the form is deleted in this same call.
            form->SelectState(FORM_STATE_STOPPED);
        }
        form->children().SetOwner(nullptr, false);
    }
    // Delete in the order level screen, store, board, background, main menu.
    cGameObject* doomed[] = {m_levelScreen.m_pForm, m_store.m_pForm, m_board.m_pForm, m_levelBackground.m_pForm,
                             m_mainMenu.m_pForm};
    // Emptied before the deletions, so cFlowFormSlot::OnDelete finds no match and code run by a
    // dying form cannot reach its neighbours through the slots. The doomed list above keeps the
    // pointers and the order.
    m_levelScreen.m_pForm = nullptr;
    m_store.m_pForm = nullptr;
    m_board.m_pForm = nullptr;
    m_levelBackground.m_pForm = nullptr;
    m_mainMenu.m_pForm = nullptr;
    for (cGameObject* form : doomed)
        if (form != nullptr)
            cGameObject::Delete(form);
    // The windows over the leaving screens go with them: a box answered by
    // this switch does not fade out over the loading screen.
    for (cGameForm* window : {GetInGameOptions(), GetContinueBox()}) {
        // A missing window is passed over here as well, because InState gives false for null.
        if (!InState(window, FORM_STATE_APPEAR, FORM_STATE_DISAPPEAR))
            continue;
        // A window that is fading out was already stopped and just needs its fade cut short. These
        // windows are not deleted: they are made once in LoadResources and run again later.
        if (window->GetState() != FORM_STATE_DISAPPEAR)
            window->Stop();
        window->SelectState(FORM_STATE_STOPPED);
    }
    new cSceneLoaderCall(MakeCallback(this, &GameManager::DoLoadForm), MakeCallback(this, &GameManager::FinishLoading),
                         true);
    // The leaving screens are gone from this frame on: the loading screen
    // stands in their place at once, whole.  Faded in from nothing, its
    // first frame would draw nothing at all.
    ShowPreloaderWhole();
}

void GameManager::ShowPreloaderWhole()
{
    cGameForm* preloader = cSceneLoaderBase::GetPreloader();
    // Outside the appearing phase there is no fade to skip. Motion and animation are both put to
    // the end, since either could hold the fade.
    if (preloader == nullptr || preloader->GetState() != FORM_STATE_APPEAR)
        return;
    preloader->motion().SetProgress("appear", 1.f);
    preloader->animation().SetProgress("appear", 1.f);
}

// The loader's work step: builds the wanted screen and, except for the menu, its background.
// Nothing is run here; FinishLoading does that once the building is done.
void GameManager::DoLoadForm(cGameObject*)
{
    {
        // The lock covers the flag and not the load, so IsLoading and OnWinTrophy do not wait for
        // a whole screen to be built.
        cCriticalSectionLock locked(m_lock);
        m_loading = true;
    }
    switch (m_pending) {
    case RUN_MAIN_MENU:
    case RUN_STAGE_MAP:
        m_mainMenu.LoadNoThread();
        break;
    case RUN_LEVEL_SCREEN:
        // Build passes m_name on to the creator, so it has to be set before the load. The level
        // screen gets the "hi" background, the store and the board get "low".
        m_levelBackground.m_name = IsSmallScreen() ? "hi_portrait" : "hi";
        m_levelBackground.m_pParent = m_boardTarget;
        m_levelBackground.LoadNoThread();
        m_levelScreen.LoadNoThread();
        break;
    case RUN_STORE:
    case RUN_BOARD:
        m_levelBackground.m_name = IsSmallScreen() ? "low_portrait" : "low";
        m_levelBackground.m_pParent = m_boardTarget;
        m_levelBackground.LoadNoThread();
        (m_pending == RUN_STORE ? m_store : m_board).LoadNoThread();
        break;
    case RUN_NONE:
        break;
    }
    // Held to the end of the function, which is just the one assignment.
    cCriticalSectionLock locked(m_lock);
    m_loading = false;
}

// Runs what DoLoadForm has built. The background is started before the screen that stands on it,
// and it may be missing if it could not be made.
void GameManager::FinishLoading(cGameObject*)
{
    const enRunForm target = m_pending;
    if ((target == RUN_LEVEL_SCREEN || target == RUN_STORE || target == RUN_BOARD) &&
        m_levelBackground.m_pForm != nullptr)
        m_levelBackground.m_pForm->Run();
    switch (target) {
    case RUN_MAIN_MENU:
    case RUN_STAGE_MAP:
        RunMainMenuSlot();
        break;
    case RUN_LEVEL_SCREEN:
        RunSlot(m_levelScreen);
        break;
    case RUN_STORE:
        RunSlot(m_store);
        break;
    case RUN_BOARD:
        RunSlot(m_board);
        break;
    case RUN_NONE:
        break;
    }
    // Cleared last, so a RunForm call made by the new screen while it starts is still refused and
    // cannot tear that screen down halfway through.
    m_pending = RUN_NONE;
}

// Runs the slot's form if it is there, loads it in a thread if it is not, and does nothing while a
// load is going on, because RunThreaded will run the form then. OnStore of the command line comes
// in this way, with no form built yet.
void GameManager::RunSlot(cFlowFormSlot& slot)
{
    if (cGameForm* form = slot.m_pForm) {
        // The slot's flag overrides what the form holds, including the value that
        // OnMatch3FormLoaded gave the board.
        form->m_bDeleteOnStop = slot.m_bDeleteOnStop;
        form->Run();
        slot.m_onRun(form);
    } else if (!slot.m_bLoading) {
        slot.LoadThreaded();
    }
}

void GameManager::RunMainMenuSlot()
{
    if (MainMenu* menu = m_mainMenu.m_pForm) {
        menu->m_bDeleteOnStop = m_mainMenu.m_bDeleteOnStop;
        menu->Run();
        m_mainMenu.m_onRun(menu);
    } else if (!m_mainMenu.m_bLoading) {
        // Raised by hand because the loader is made here and not by the slot. It keeps a second
        // call from starting another menu.
        m_mainMenu.m_bLoading = true;
        new cSceneLoader<MainMenu>(m_mainMenu.m_name, m_mainMenu.m_pParent, m_mainMenu.m_onCreate,
                                   m_mainMenu.m_onRun, true, m_mainMenu.m_bShowPreloader);
    }
}

// Brings up the menu without the teardown that RunForm(RUN_MAIN_MENU) does, so it suits moments
// such as the end of the intro, when no other screen has to go.
void GameManager::RunMainMenu(cGameObject*)
{
    if (Profile::m_active != nullptr)
        Profile::m_active->SetVariable("global.stageScreenOpened", "false");
    RunMainMenuSlot();
}

void GameManager::RunStore(cGameObject*)
{
    // Empties the saved board before the store opens, so this route does not carry on a level left
    // in play.
    if (Profile::m_active != nullptr)
        Profile::m_active->GetLevel().m_board.resize(0);
    RunSlot(m_store);
}

void GameManager::OfferContinue(cGameObject*)
{
    cGameForm* box = GetContinueBox();
    Profile* profile = Profile::m_active;
    // The box exists after LoadResources, and only if its kind could be made.
    if (box == nullptr || profile == nullptr)
        return;
    const Match3Level& level = profile->GetLevel();
    LOG_MESSAGE("A level left in play is offered: level %i, score %i, %i moves, %i crystals, %.2f s, "
                "board %08x (%lu bytes)",
                level.m_levelNumber, level.m_score, level.m_movesMade,
                static_cast<int>(level.m_collectedColors.size()), static_cast<double>(level.m_elapsedTime),
                static_cast<unsigned>(Fingerprint(level.m_board)), level.m_board.size());
    box->Run();
}

// The box is answered over the screen that offered it, which the switch
// stops: the board takes the saved level up again.
void GameManager::OnContinueMatch3(cGameObject*) { RunForm(RUN_BOARD); }

void GameManager::OnNewMatch3(cGameObject*)
{
    // The current level is set up afresh before the switch is asked for, so the store and the
    // board after it find the new level and not the saved one.
    if (Profile* p = Profile::m_active)
        p->GetLevel().SetUpTimed(p->GetCurrentLevel());
    RunForm(RUN_STORE);
}

void GameManager::OnReplay(cGameObject*)
{
    if (m_board.m_pForm != nullptr && GameSeams().board.restart != nullptr)
        GameSeams().board.restart(m_board.m_pForm, false);
}

void GameManager::OnRunInGameOptions(cGameObject*)
{
    if (cGameForm* window = GetInGameOptions())
        window->Run();
}

void GameManager::OnQuitGame(cGameObject*)
{
    // The board in play comes first, so that what it writes into the profile is covered by the
    // Save that follows. Terminate stays last, after all the stores.
    if (cGameForm* board = GetBoardInState(FORM_STATE_WORKING, FORM_STATE_WORKING))
        if (GameSeams().board.save_profile != nullptr)
            GameSeams().board.save_profile(board);
    // The profile, the profile index and the settings are saved before the
    // application ends, so a quit loses nothing.
    if (Profile::m_active != nullptr)
        Profile::m_active->Save();
    Singletone<cProfileManager>::instance()->Save();
    Singletone<cGameVariables>::instance()->Save();
    Singletone<ciPhoneApplication>::instance()->Terminate();
}

// ---------------------------------------------------------------------------
// Form callbacks

void GameManager::OnMatch3FormLoaded(cGameForm* board)
{
    board->SetAction("on_menu", MakeCallback(this, &GameManager::OnRunInGameOptions));
    board->SetAction("on_shop", MakeCallback(this, &GameManager::OnBoardToStore));
    board->m_bDeleteOnStop = true;
    if (GameSeams().board.set_help_manager != nullptr)
        GameSeams().board.set_help_manager(board, m_helpManager);
}

void GameManager::OnMatch3FormRunned(cGameForm* board)
{
    // Without a profile the board counts as classic and gets the completed handler in the last
    // branch.
    const int mode = Profile::m_active != nullptr ? Profile::m_active->GetLevel().m_mode : Match3Level::MODE_CLASSIC;
    if (mode == Match3Level::MODE_TIMED) {
        board->SetAction("on_ls", MakeCallback(this, &GameManager::OnBoardToLevelScreen));
        board->SetAction("on_ss", MakeCallback(this, &GameManager::OnRunSS));
    } else if (mode == Match3Level::MODE_PUZZLE) {
        // Empty callbacks: for a puzzle the flow takes no part in these two events.
        board->SetAction("on_completed", cCallback<cGameObject*>());
        board->SetAction("on_city", cCallback<cGameObject*>());
    } else {
        board->SetAction("on_completed", MakeCallback(this, &GameManager::OnMatch3Completed));
    }
}

// The board has stopped and leaves: a screen this build cannot make is
// refused (with its notice) and the main menu runs instead, so that the
// player is never left before a stopped board.
void GameManager::OnBoardLeaves(enRunForm target)
{
    const enFlowForm needed = target == RUN_STORE ? FLOW_STORE : FLOW_LEVEL_SCREEN;
    // RunForm returns without a word for a screen that cannot be made, which is why availability
    // is asked here and the menu, which needs no seam, is put in its place.
    RunForm(IsSeamFormAvailable(needed) ? target : RUN_MAIN_MENU);
}

void GameManager::OnStoreFormLoaded(cGameForm* store)
{
    store->SetAction("on_menu", MakeCallback(this, &GameManager::OnRunMM));
    store->SetAction("on_next", MakeCallback(this, &GameManager::OnRunLS));
    if (GameSeams().board.set_help_manager != nullptr)
        GameSeams().board.set_help_manager(store, m_helpManager);
    store->m_music = "store";
}

void GameManager::OnLevelScreenFormLoaded(cGameForm* screen)
{
    if (GameSeams().board.set_help_manager != nullptr)
        GameSeams().board.set_help_manager(screen, m_helpManager);
    screen->SetAction("on_play", MakeCallback(this, &GameManager::OnRunMatch3));
    screen->SetAction("on_shop", MakeCallback(this, &GameManager::OnRunStore));
    screen->SetAction("on_menu", MakeCallback(this, &GameManager::OnRunMM));
    screen->SetAction("on_map", MakeCallback(this, &GameManager::OnRunSS));
    screen->SetAction("play_movie", MakeCallback(this, &GameManager::OnPlayMovie));
    screen->SetAction("run_credits", MakeCallback(this, &GameManager::RunCredits));
}

void GameManager::OnMainMenuLoadingComplete(MainMenu* menu)
{
    if (cGameObject* stage = menu->GetStageScreen())
        stage->SetAction("on_level_screen", MakeCallback(this, &GameManager::OnRunLS));
    menu->SetAction("on_credits", MakeCallback(this, &GameManager::RunCredits));
    // GameLoadingScreen makes the shared windows one step before the menu, so the box is already
    // there when it can be made. Without it the action stays unbound.
    if (GetContinueBox() != nullptr)
        menu->SetAction("on_continue_match3", MakeCallback(this, &GameManager::OfferContinue));
    menu->m_music = "mainmenu";
    if (menu->GetStageScreen() != nullptr && GameSeams().board.set_help_manager != nullptr)
        GameSeams().board.set_help_manager(menu->GetStageScreen(), m_helpManager);
}

// ---------------------------------------------------------------------------
// Shared windows and resources

void GameManager::CreateMovieScreen()
{
    // The screen queues itself under the camera as it is made, maybe on the
    // loading thread: the scene's lock keeps the game thread from taking it
    // into the tree before it is set up.
    cGameScene* scene = Scene();
    scene->Lock();
    m_movieScreen = new MovieScreen("movie_screen");
    SetLocalPosition(m_movieScreen, 0.f, 0.f, -1500.f);
    m_movieScreen->SetAction("on_finished", MakeCallback(this, &GameManager::OnMoviePlayed));
    scene->Unlock();
}

void GameManager::CreateAchievementBubble()
{
    // The three resources are set before the bubble is published below, because ShowPopup uses the
    // tab's pictures as soon as Update can see the bubble.
    m_achievementTab = "achievement_tab";
    m_achievementModel = "achievement_tab";
    m_achievementTexture = "achievements_bubble";
    cGameForm* bubble = new cGameForm("achievementForm", nullptr);
    res_ptr<cSceneResource> scene("achievement_bubble");
    if (scene && scene->get() != nullptr)
        bubble->Load(scene->get());
    const PlatformManager::sRectI& rect = Singletone<PlatformManager>::instance()->GetVideoSize();
    const float w = static_cast<float>(rect.width);
    const float h = static_cast<float>(rect.height);
    // Places the bubble at the upper left of the centred view. A 1024 by 768 screen gives -512 and
    // 384; on a small screen width and height change places, so 480 by 320 gives -160 and 240.
    if (IsSmallScreen())
        SetLocalPosition(bubble, -0.5f * h, 0.5f * w, -1700.f);
    else
        SetLocalPosition(bubble, -0.5f * w, 0.5f * h, -1700.f);
    // The loading thread makes the bubble while the game thread's Update
    // looks for it: it is handed over whole.
    __atomic_store_n(&m_bubble, bubble, __ATOMIC_RELEASE);
    Scene()->SetParent(bubble, m_root);
}

// A shared window made on the loading thread: its actions are bound before
// it is attached under the root and before the game thread can reach it.
cGameForm* GameManager::MakeSharedWindow(enFlowForm kind, const std::string& name,
                                          std::initializer_list<sWindowAction> actions)
{
    cGameForm* window = CreateSeamForm(kind, name, nullptr);
    // A window that cannot be made stays null in its member, so users of GetInGameOptions and
    // GetContinueBox have to test for null.
    if (window == nullptr)
        return nullptr;
    for (const sWindowAction& action : actions)
        window->SetAction(action.name, MakeCallback(this, action.handler));
    Scene()->SetParent(window, m_root);
    return window;
}

void GameManager::LoadResources()
{
    // The release order makes the finished window, with its actions bound, visible to a thread
    // that loads the pointer with acquire. A plain store could show the pointer first.
    __atomic_store_n(&m_inGameOptions,
                     MakeSharedWindow(FLOW_IN_GAME_OPTIONS, "in_game_options",
                                      {{"on_mainmenu", &GameManager::OnRunMM}, {"on_replay", &GameManager::OnReplay}}),
                     __ATOMIC_RELEASE);
    // The main menu's start offers it while a level is left in play.
    __atomic_store_n(&m_continueBox,
                     MakeSharedWindow(FLOW_CONTINUE_BOX, "continue_match3",
                                      {{"on_yes", &GameManager::OnContinueMatch3}, {"on_no", &GameManager::OnNewMatch3}}),
                     __ATOMIC_RELEASE);
    CreateMovieScreen();
    for (const char* scene : {"tutor_match3", "tutor_match3_four", "tutor_down_right", "tutor_down"})
        m_cache.CacheScene(res_ptr<cSceneResource>(scene));
    for (const char* shader : {"default", "bump"})
        m_cache.CacheShader(res_ptr<cShaderResource>(shader));
    CreateAchievementBubble();
}

// ---------------------------------------------------------------------------
// Trophies and popups

void GameManager::OnWinTrophy(const std::string& id, int level)
{
    Profile* profile = Profile::m_active;
    {
        cCriticalSectionLock locked(m_lock);
        // In puzzle mode a trophy won over a live board is neither recorded nor shown. While
        // m_loading is set the board is not looked at, because the loader may be filling that slot
        // just then, and the trophy counts as usual.
        if (!m_loading && profile != nullptr && profile->GetLevel().m_mode == Match3Level::MODE_PUZZLE &&
            GetBoardInState(FORM_STATE_APPEAR, FORM_STATE_DISAPPEAR) != nullptr)
            return;
    }
    if (profile == nullptr)
        return;
    // Awards only go up: with level 2 held, winning 1 or 2 again changes nothing and shows
    // nothing, while 3 is recorded and queued.
    if (profile->getAwardLevel(id) < level) {
        profile->addAward(id, level);
        sPopup popup;
        popup.trophy = true;
        popup.id = id;
        // The popup carries no level, because ShowPopup asks the profile for it when it opens.
        // Levels 1 and 2 won in quick succession therefore need one bubble, which shows level 2.
        // The award was already recorded above in either case.
        for (const sPopup& queued : m_popups)
            if (queued == popup)
                return;
        m_popups.push_back(popup);
    }
}

// Turns a running count into a trophy level and stores the progress. With thresholds 10, 50 and
// 100 a value of 60 passes two of them and wins level 2; a value of 5 passes none and is just
// stored. The scan expects rising thresholds and takes 0 as the end of the list.
void GameManager::CheckWinTrophyGreater(const std::string& id, int value)
{
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return;
    const sAward before = profile->getAward(id);
    int n = 0;
    bool ended = false;  // the scan met a threshold of 0
    for (int i = 0; i < 3; ++i) {
        const int threshold = before.thresholds[i];
        if (threshold == 0) {
            ended = true;
            break;
        }
        // Stops before a 0 further on is seen. With 10, 0, 0 a value of 12 sets ended, while a
        // value of 5 leaves it false.
        if (threshold > value)
            break;
        ++n;
    }
    if (n > 0)
        OnWinTrophy(id, n);
    // Read again, because OnWinTrophy may have raised the level in the profile. Writing back the
    // earlier copy would undo that.
    sAward record = profile->getAward(id);
    // Once level 3 is held or the scan ran through all the thresholds in use, record.third is
    // stored in place of the count.
    record.value = (record.level == 3 || ended) ? record.third : value;
    profile->setAward(id, record);
}

// Fills the bubble for one trophy and runs it. The caller must have seen the bubble exist, since
// it is used without a test. False means there is no text for the trophy's level, and then the
// bubble is not run.
bool GameManager::ShowPopup(const sPopup& popup)
{
    Profile* profile = Profile::m_active;
    cGameForm* bubble = m_bubble;
    cGameObject* icon = bubble->children().FindChildRec("icon");
    // The picture of the previous trophy goes first. The loop ends because Delete takes the child
    // out of the list at once, and removing from the back leaves the other positions alone.
    if (icon != nullptr)
        while (!icon->children().empty())
            cGameObject::Delete(icon->children()[icon->children().size() - 1]);
    const int level = profile != nullptr ? profile->getAwardLevel(popup.id) : 0;
    cTextManager* texts = Singletone<cTextManager>::instance();
    // For a trophy "combo" at level 2 the key is "achievements/combo_mini_2".
    const std::wstring shortText = texts->get_text("achievements/" + popup.id + Numbered("_mini_%i", level));
    if (shortText.empty())
        return false;
    if (icon != nullptr && m_achievementTab)
        if (const sObjectTemplate* picture = FindTrophyPicture(*m_achievementTab, popup.id, level, TargetPlatform()))
            Scene()->CreateObject(picture, icon);
    SetObjectText(bubble->children().FindChildRec("text_1"), texts->get_text("achievements/" + popup.id + "_name"));
    SetObjectText(bubble->children().FindChildRec("text_2"), shortText);
    bubble->Run();
    bubble->motion().Play("idle");
    bubble->animation().Play("idle");
    return true;
}

// ---------------------------------------------------------------------------
// Movies and credits

void GameManager::PlayMovie(const std::string& name)
{
    // Covers a movie asked for before LoadResources has made the screen, such as an early intro.
    if (m_movieScreen == nullptr)
        CreateMovieScreen();
    m_movieScreen->LoadMovie(name);
    m_movieScreen->Run();
}

void GameManager::OnPlayMovie(cGameObject* sender)
{
    // Bound again before each movie, in case another user of the screen has put its own handler
    // there.
    if (m_movieScreen != nullptr)
        m_movieScreen->SetAction("on_finished", MakeCallback(this, &GameManager::OnMoviePlayed));
    std::string name;
    if (sender != nullptr)
        sender->properties().GetVariable("arg1", name);
    PlayMovie(name);
}

void GameManager::OnMoviePlayed(cGameObject* sender)
{
    std::string movie;
    if (sender != nullptr)
        sender->properties().GetVariable("movie", movie);
    // Compares the first five characters, so "intro" and "intro_2" both lead on to the menu. Other
    // movies, and a finish without a sender, end here and leave the screens as they are.
    if (movie.compare(0, 5, "intro") != 0)
        return;
    if (m_frame != nullptr)
        m_frame->SetVisible(true);
    RunMainMenu(nullptr);
    Singletone<RewardAPI>::instance()->ShowOffers("main_menu", REWARD_API_INTERSTITIAL);
}

void GameManager::RunCredits(cGameObject* sender)
{
    // Kept until the credits end, because OnCreditsStopped is called without knowing who opened
    // them.
    m_creditsCaller = sender;
    cGameForm* credits = CreateSeamForm(FLOW_CREDITS, "credits", m_boardTarget);
    // The caller is answered at once, since it may be waiting for "on_credits_stopped" before it
    // goes on.
    if (credits == nullptr) {
        OnCreditsStopped(nullptr);
        return;
    }
    SetLocalPosition(credits, 0.f, 0.f, -1000.f);
    credits->m_bDeleteOnStop = true;
    credits->SetCallbackOnStateEntering(MakeCallback(this, &GameManager::OnCreditsStopped), FORM_STATE_STOPPED);
    credits->Run();
}

void GameManager::RunMinigame()
{
    // Built on the calling thread at the first use; while the slot holds the form, later calls
    // just run it again.
    if (m_minigame.m_pForm == nullptr && !m_minigame.LoadNoThread())
        return;
    cGameForm* form = m_minigame.m_pForm;
    form->m_bDeleteOnStop = m_minigame.m_bDeleteOnStop;
    form->Run();
    m_minigame.m_onRun(form);
}

void GameManager::OnCreditsStopped(cGameObject*)
{
    cGameObject* caller = m_creditsCaller;
    // Cleared before the call, so that a handler which opens the credits again does not have its
    // new caller wiped out afterwards.
    m_creditsCaller = nullptr;
    if (caller != nullptr)
        caller->CallAction("on_credits_stopped");
}

// ---------------------------------------------------------------------------
// Per frame

void GameManager::Update(float)
{
    // The hints belong to the screen below the mini game; the mini game
    // offers none of its own (it gets no hint manager).
    if (m_helpManager != nullptr) {
        const bool covered = InState(m_minigame.GetBuiltForm(), FORM_STATE_APPEAR, FORM_STATE_DISAPPEAR);
        // Equal means wrong here: visible while covered, or hidden while not. SetVisible is thus
        // called on a change and not in every frame.
        if (m_helpManager->IsVisible() == covered)
            m_helpManager->SetVisible(!covered);
    }
    if (m_menuMusic != nullptr) {
        const bool menuWorking = InState(m_mainMenu.GetBuiltForm(), FORM_STATE_WORKING, FORM_STATE_WORKING);
        // A player that is fading out still counts as playing, so without this state the stop
        // would be given again in each frame of the fade. If the menu returns during the fade, the
        // music starts once the fade is over.
        const enSoundPlayerState state = m_menuMusic->state();
        if (menuWorking && !m_menuMusic->is_playing())
            m_menuMusic->play(1.f);
        else if (!menuWorking && m_menuMusic->is_playing() && state != SOUND_PLAYER_FADE_OUT)
            m_menuMusic->stop(1.f);
    }
    // Pairs with the release store in CreateAchievementBubble: a pointer seen here leads to a
    // bubble that is completely set up.
    cGameForm* const bubble = __atomic_load_n(&m_bubble, __ATOMIC_ACQUIRE);
    if (bubble == nullptr)
        return;
    const enGameFormState state = bubble->GetState();
    // One popup at a time: the next is taken when the bubble is at rest. The others wait in the
    // queue in the order they were won.
    if (!m_popups.empty() && (state == FORM_STATE_IDLE || state == FORM_STATE_STOPPED)) {
        // A copy, because pop_front destroys the entry. The popup is gone from the queue even when
        // ShowPopup finds no text, so it cannot block those behind it.
        const sPopup popup = m_popups.front();
        m_popups.pop_front();
        ShowPopup(popup);
    }
    // The state is read again, since ShowPopup may have run the bubble. Once it has fully appeared
    // it is told to stop, so it leaves by itself and the next popup can follow.
    if (bubble->GetState() == FORM_STATE_WORKING)
        bubble->Stop();
}
