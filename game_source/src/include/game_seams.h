#pragma once
// What the start-up, the form flow and the main menu make of the game's
// later parts: the board and its render extensions, the settings
// singletons of the board, the city, the tutorial hints, the shared windows,
// the screens of the flow and the windows of the main menu.  Each part
// installs its creator here when the start-up begins; the start-up then
// checks that every seam has one (CheckGameSeams) and refuses to go on
// otherwise.  Only a test stand-in runs with seams left empty: a creator
// nobody installed leaves its step out with one logged line, and what needs
// it stays where it is (the main menu's start button, a switch to a screen
// that has no form).  The trophy room's slot is never filled.
//
//     GameSeams().flow_forms[FLOW_STORE] = &CreateStoreForm;    // the store's library
//     if (!CheckGameSeams()) ...                 // start-up: one error per missing seam
//     cGameForm* f = CreateSeamForm(FLOW_STORE, "store_form", nullptr);  // the form flow
//     cGameObject* map = CreateSeamObject(FLOW_STAGE_SCREEN, "stage_screen_root", menu,
//                                         SEAM_ATTACH_NOW);  // the menu, still being built
#include <string>
#include <vector>

class cGameObject;
class cGameForm;
class cPhysScene;

// The screens and windows the form flow builds by kind.
enum enFlowForm : int {
    FLOW_BOARD = 0,             // the level form (scene "main_scene")
    FLOW_STORE,                 // the star store ("store_form")
    FLOW_LEVEL_SCREEN,          // the level screen ("level_screen")
    FLOW_LEVEL_BACKGROUND,      // the stage backdrop ("hi", "low" and their portrait forms)
    FLOW_TROPHY_ROOM,           // "trophy_form"
    FLOW_IN_GAME_OPTIONS,       // the pause window "in_game_options"
    FLOW_CONTINUE_BOX,          // the box that offers to resume a saved level
    FLOW_CREDITS,               // the credits window "credits"
    FLOW_STAGE_SCREEN,          // the main menu's stage map "stage_screen_root"
    FLOW_ACHIEVEMENT_WINDOW,    // the main menu's "achievementWindow"
    FLOW_DIFFICULTY_WINDOW,     // the main menu's "difficultytWindow"
    FLOW_HELP_WINDOW,           // the main menu's "gameHelpWindow"
    FLOW_MINIGAME,              // the slot-machine mini game (no name, no parent)
    FLOW_FORM_COUNT
};

// Makes a form of one kind with that name (or scene) under the parent.  Every
// kind is a form except the stage map, a plain scene object inside the main
// menu.
typedef cGameObject* (*tFlowFormCreator)(const std::string& name, cGameObject* parent);

// What the form flow asks of a live board, a stage map and a level screen.
struct sBoardSeam {
    // The board writes the level in progress into the profile.
    void (*save_profile)(cGameForm* board) = nullptr;
    // Starts the level again (keep_bonuses as the board's Restart).
    void (*restart)(cGameForm* board, bool keep_bonuses) = nullptr;
    // The board's physics scene (null: none).
    cPhysScene* (*physics)(cGameForm* board) = nullptr;
    // The current combo length (the debug overlay).
    int (*combo_length)(cGameForm* board) = nullptr;
    // Hands the shared tutorial hints to a board, store, level screen or
    // stage map.
    void (*set_help_manager)(cGameObject* form, cGameObject* help) = nullptr;
    // The level a level screen shows.
    int (*level_screen_level)(cGameForm* screen) = nullptr;
    // Stage map: start again from the profile (Reset), run (animated or not),
    // stop, hide the small-screen window, whether a door animation blocks it.
    void (*stage_reset)(cGameObject* stage) = nullptr;
    void (*stage_run)(cGameObject* stage, bool animated) = nullptr;
    void (*stage_stop)(cGameObject* stage) = nullptr;
    void (*stage_hide_small_window)(cGameObject* stage) = nullptr;
    bool (*stage_blocked)(cGameObject* stage) = nullptr;
    // Takes over the objects of the menu's "stage_screen" container.
    void (*stage_load)(cGameObject* stage, cGameObject* container, cGameObject* menu) = nullptr;
};

// One settings singleton of the start-up's last group (in creation order).
enum enStartUpSingleton : int {
    STARTUP_LAYER_HEIGHT = 0,       // the board's layer heights
    STARTUP_CITY_DATA,              // "city_data"
    STARTUP_MASK,                   // "mask"
    STARTUP_CHIP_EXPLOSION,         // "chip_explosion_settings"
    STARTUP_MATCH3_SETTINGS,        // "match3_v2_settings"
    STARTUP_BONUS_FACTORY,          // the bonus kinds
    STARTUP_CHIP_MIXER,             // "chip_mix_settings"
    STARTUP_LIGHT_MANAGER,          // the bump-lit geometry's lights
    STARTUP_DECALS,                 // the decal manager and its object type
    STARTUP_SCREEN_TYPES,           // "tab_control", "options_difficulty"
    STARTUP_GEOMETRY_EX,            // the object type "geometryex"
    STARTUP_SINGLETON_COUNT
};

struct sGameSeams {
    tFlowFormCreator flow_forms[FLOW_FORM_COUNT] = {};
    // Creates (or registers) the start-up singleton of that kind.
    void (*startup[STARTUP_SINGLETON_COUNT])() = {};
    // The tutorial-hint manager made under the flow's root (null: none).
    cGameObject* (*help_manager)(cGameObject* root) = nullptr;
    sBoardSeam board;
};

// The process-wide table.
sGameSeams& GameSeams();
// The readable names of the seams nobody installed (the trophy room, whose
// slot is never filled, is not asked for).
std::vector<std::string> MissingGameSeams();
// Logs one error per missing seam and answers whether none is missing.
bool CheckGameSeams();

// How a made object reaches its parent.  A parent in the live tree takes it
// through the scene's queue, applied by the game thread (from any thread).
// A parent the calling thread is still building, outside the live tree (a
// form making its own windows in its constructor, maybe on the loading
// thread), takes it at once: queueing there would let the game thread work
// on that subtree while its builder still does, and the subtree reaches the
// live tree whole, through the queue, once built.
enum enSeamAttach : int {
    SEAM_ATTACH_QUEUED = 0,
    SEAM_ATTACH_NOW,
};

// The form of that kind, built without a parent (on any thread) and
// attached to `parent` as `attach` says; or null after one logged line per
// kind when no creator is installed.  A creator that makes no form for a
// form's kind is an error: its object is deleted, null answered.
cGameForm* CreateSeamForm(enFlowForm kind, const std::string& name, cGameObject* parent,
                          enSeamAttach attach = SEAM_ATTACH_QUEUED);
// The same for a kind that may be a plain scene object (the stage map).
cGameObject* CreateSeamObject(enFlowForm kind, const std::string& name, cGameObject* parent,
                              enSeamAttach attach = SEAM_ATTACH_QUEUED);
// Whether a creator is installed (one notice per kind when not).
bool IsSeamFormAvailable(enFlowForm kind);
// Runs the start-up step of that kind; false (one notice) when none is installed.
bool RunStartUpSeam(enStartUpSingleton kind);
// The readable name of a kind (for notices).
const char* FlowFormName(enFlowForm kind);
const char* StartUpSeamName(enStartUpSingleton kind);
