#pragma once
// GameManager: the form flow.  It decides which of the game's screens is
// shown (main menu, stage map, level screen, store, board), switches
// between them behind the preloader form while a loader thread builds the
// next one (a switch takes the leaving screens and the windows over them,
// the pause window and the continue box, away at once and shows the
// preloader whole in their place, so that no frame goes empty), binds every screen's actions to the handlers that lead on, and
// keeps the shared windows: in-game options (the board's "on_menu" runs
// it), the continue box (made and bound; when it is to be offered is still
// open, so nothing runs it), the movie screen and the achievement bubble.  It also records trophies in the
// profile and shows them one at a time in the bubble, plays full-screen
// movies (the intro leads to the main menu) and fades the menu music in
// and out with the main menu.  While the mini game is on the screen it
// covers the screen that opened it, and that screen's tutorial hints wait
// behind it: the hint manager is hidden (its hints neither drawn nor
// updated, a hint that holds its screen's input still holding it) until
// the mini game has gone.
//
//     GameManager* flow = Singletone<GameManager>::instance();   // after the game object
//     flow->SetGame(&game);
//     flow->LoadResources();                 // once, from the loading screen's thread
//     flow->RunForm(GameManager::RUN_STORE); // a switch; a second one while pending is dropped
//     flow->OnWinTrophy("credits_viewed", 1);
//     flow->Update(dt);                      // every frame (the game object)
//
// Screens other than the main menu come from the creators of game_seams.h;
// a switch to a screen without a creator logs one notice and is left out.
//
// Threads: DoLoadForm and LoadResources run on loader threads; the loading
// flag is written under the lock there and read under it by OnWinTrophy.
// Everything else runs on the game thread.
#include <deque>
#include <initializer_list>
#include <string>

#include "callback.h"
#include "game_form.h"
#include "game_seams.h"
#include "object_cache.h"
#include "resource_manager.h"
#include "safe_game_form.h"
#include "singleton.h"
#include "thread.h"

class MainMenu;
class MovieScreen;
class PreloaderFormOld;
class cGameBaseApp;
class cGSceneResource;
class cSceneResource;
class cSoundPlayer;
class cTextureResource;

// A slot of one screen kind made through its seam creator: it owns at most
// one form, forgets it when the form reports "on_delete", and builds it on
// the calling thread or, behind the preloader, on a loader thread.  A form
// is set up whole ("on_delete" bound, delete-on-stop copied, m_onLoaded
// called) before the slot hands it out and before its attach is queued, so
// the game thread never meets one half made.
class cFlowFormSlot {
public:
    explicit cFlowFormSlot(enFlowForm kind);
    ~cFlowFormSlot();
    cFlowFormSlot(const cFlowFormSlot&) = delete;
    cFlowFormSlot& operator=(const cFlowFormSlot&) = delete;

    // Builds the form now unless the slot has one or a build is under way;
    // false when nothing was built (no creator either).
    bool LoadNoThread();
    // Builds the form on a loader thread behind the preloader, then runs it.
    void LoadThreaded();
    // The form's "on_delete".
    void OnDelete(cGameObject*);
    // The form for a reader on the game thread while a loader thread may be
    // building it: null until the build, m_onLoaded included, is over.
    cGameForm* GetBuiltForm() const { return __atomic_load_n(&m_pForm, __ATOMIC_ACQUIRE); }

    enFlowForm m_kind;
    std::string m_name;  // the scene
    cGameObject* m_pParent = nullptr;
    cGameForm* m_pForm = nullptr;
    bool m_bLoading = false;
    bool m_bDeleteOnStop = false;
    bool m_bShowPreloader = true;
    cCallback<cGameForm*> m_onLoaded;     // each new form (on the building thread)
    cCallback<cGameForm*> m_onRun;        // after the slot ran the form
    cCallback<cGameForm*> m_onBeforeStop; // before the flow stops the form early

private:
    // A new form, set up but neither handed out nor attached (null: no
    // creator).
    cGameForm* Build();
    // Hands the form out whole: every write of its build comes before.
    void Publish(cGameForm* form) { __atomic_store_n(&m_pForm, form, __ATOMIC_RELEASE); }
    void QueueAttach(cGameForm* form);
    void BuildThreaded(cGameObject*);
    void RunThreaded(cGameObject*);
    cCallback<cGameObject*> m_onDelete;
    cGameForm* m_pThreaded = nullptr;
};

class GameManager : public Singletone<GameManager> {
public:
    enum enRunForm : int {
        RUN_NONE = 0,
        RUN_MAIN_MENU = 1,
        RUN_STAGE_MAP = 2,
        RUN_LEVEL_SCREEN = 3,
        RUN_STORE = 4,
        RUN_BOARD = 5,
    };

    struct sPopup {
        bool trophy = true;
        std::string id;
        bool operator==(const sPopup& o) const { return trophy == o.trophy && id == o.id; }
    };

    ~GameManager() override;

    void SetGame(cGameBaseApp* game) { m_game = game; }
    cGameBaseApp* GetGame() const { return m_game; }

    // --- Switches ---------------------------------------------------------------
    // Asks for a switch (dropped while one is pending).
    void RunForm(enRunForm target);
    void OnRunMM(cGameObject*) { RunForm(RUN_MAIN_MENU); }
    void OnRunSS(cGameObject*) { RunForm(RUN_STAGE_MAP); }
    void OnRunLS(cGameObject*) { RunForm(RUN_LEVEL_SCREEN); }
    void OnRunStore(cGameObject*) { RunForm(RUN_STORE); }
    void OnRunMatch3(cGameObject*) { RunForm(RUN_BOARD); }
    // The board's "on_ls" and "on_shop": the main menu instead when this
    // build has no such screen.
    void OnBoardToLevelScreen(cGameObject*) { OnBoardLeaves(RUN_LEVEL_SCREEN); }
    void OnBoardToStore(cGameObject*) { OnBoardLeaves(RUN_STORE); }
    void OnBoardLeaves(enRunForm target);
    // The steps of a switch: game thread, loader thread, game thread.
    void OnStartLoadingForm(cGameObject*);
    void DoLoadForm(cGameObject*);
    void FinishLoading(cGameObject*);
    enRunForm GetPendingTarget() const { return m_pending; }
    bool IsLoading();

    // Direct runs (no preloader, nothing stopped).
    void RunMainMenu(cGameObject*);
    void RunStore(cGameObject*);

    // The continue box: the main menu's "on_continue_match3" runs it (a
    // level is left in play); its "on_yes" switches to the board, which
    // takes the saved level up again, and its "on_no" sets the record up
    // afresh with the reached level and switches to the store.
    void OfferContinue(cGameObject*);
    void OnContinueMatch3(cGameObject*);
    void OnNewMatch3(cGameObject*);
    void OnReplay(cGameObject*);
    void OnRunInGameOptions(cGameObject*);
    void OnMatch3Completed(cGameObject*) { }
    // Saves a working board, the profile, the profile index and the engine
    // settings, then terminates the application.
    void OnQuitGame(cGameObject*);

    // Form-created and form-run callbacks.
    void OnMatch3FormLoaded(cGameForm* board);
    void OnMatch3FormRunned(cGameForm* board);
    void OnStoreFormLoaded(cGameForm* store);
    void OnLevelScreenFormLoaded(cGameForm* screen);
    void OnMainMenuLoadingComplete(MainMenu* menu);

    // Once, from the loading screen's thread: the shared windows, the
    // cached scenes and shaders, the achievement bubble.
    void LoadResources();

    // --- Trophies, popups, movies, credits ----------------------------------------
    void OnWinTrophy(const std::string& id, int level);
    void CheckWinTrophyGreater(const std::string& id, int value);
    void PlayMovie(const std::string& name);
    void OnPlayMovie(cGameObject* sender);
    void OnMoviePlayed(cGameObject* sender);
    void RunCredits(cGameObject* sender);
    void OnCreditsStopped(cGameObject*);
    // The mini game from its slot: the form there is run again, else a new
    // one is built and run.
    void RunMinigame();
    // The menu music, the tutorial hints while the mini game is up, then
    // the achievement bubble.
    void Update(float dt);

    // --- Parts ---------------------------------------------------------------------
    cGameObject* GetRoot() const { return m_root; }
    cGameObject* GetBoardTarget() const { return m_boardTarget; }
    cGameForm* GetBoard() const { return m_board.GetBuiltForm(); }
    // The board when it lives in a state of [first, last].
    cGameForm* GetBoardInState(int first, int last) const;
    safe_game_form<MainMenu, true>& GetMainMenuSlot() { return m_mainMenu; }
    cFlowFormSlot& GetSlot(enFlowForm kind);
    MovieScreen* GetMovieScreen() const { return m_movieScreen; }
    PreloaderFormOld* GetPreloader(int i) const { return i >= 0 && i < 3 ? m_preloaders[i] : nullptr; }
    cGameForm* GetAchievementBubble() const { return m_bubble; }
    const std::deque<sPopup>& GetPopups() const { return m_popups; }
    cSoundPlayer* GetMenuMusic() const { return m_menuMusic; }
    cGameObject* GetHelpManager() const { return m_helpManager; }
    // The pause window and the continue box LoadResources made (null before,
    // or without their creators).
    cGameForm* GetInGameOptions() const { return __atomic_load_n(&m_inGameOptions, __ATOMIC_ACQUIRE); }
    cGameForm* GetContinueBox() const { return __atomic_load_n(&m_continueBox, __ATOMIC_ACQUIRE); }

private:
    friend class Singletone<GameManager>;
    GameManager();

    // Runs a slot's form, or loads it behind the preloader.
    void RunSlot(cFlowFormSlot& slot);
    void RunMainMenuSlot();
    struct sWindowAction {
        const char* name;
        void (GameManager::*handler)(cGameObject*);
    };
    cGameForm* MakeSharedWindow(enFlowForm kind, const std::string& name, std::initializer_list<sWindowAction> actions);
    // Shows one trophy popup in the bubble (false: dropped).
    bool ShowPopup(const sPopup& popup);
    void CreateAchievementBubble();
    void CreateMovieScreen();
    void TintPreloader();
    // The preloader that a switch runs shows at its full strength at once:
    // its appear phase is played to its end.
    void ShowPreloaderWhole();

    static bool sm_helpNoticed;  // the missing hints were reported once
    cCriticalSection m_lock;
    bool m_loading = false;
    res_ptr<cSceneResource> m_achievementTab;
    res_ptr<cGSceneResource> m_achievementModel;
    res_ptr<cTextureResource> m_achievementTexture;
    cFlowFormSlot m_board{FLOW_BOARD};
    safe_game_form<MainMenu, true> m_mainMenu;
    cFlowFormSlot m_store{FLOW_STORE};
    cFlowFormSlot m_trophyRoom{FLOW_TROPHY_ROOM};
    cFlowFormSlot m_levelScreen{FLOW_LEVEL_SCREEN};
    cFlowFormSlot m_levelBackground{FLOW_LEVEL_BACKGROUND};
    cFlowFormSlot m_minigame{FLOW_MINIGAME};  // no name, no callbacks, under the camera
    MovieScreen* m_movieScreen = nullptr;
    cGameObject* m_creditsCaller = nullptr;
    cGameForm* m_inGameOptions = nullptr;
    cGameForm* m_continueBox = nullptr;
    PreloaderFormOld* m_preloaders[3] = {nullptr, nullptr, nullptr};
    cGameForm* m_bubble = nullptr;
    cGameObject* m_helpManager = nullptr;
    cGameObject* m_root = nullptr;
    cGameObject* m_boardTarget = nullptr;
    cSoundPlayer* m_menuMusic = nullptr;
    cObjectCache m_cache;
    cGameBaseApp* m_game = nullptr;
    cGameObject* m_frame = nullptr;
    std::deque<sPopup> m_popups;
    enRunForm m_pending = RUN_NONE;
};
