/*
 * Keeps one process-wide table of function pointers through which the game flow creates forms and
 * runs start-up steps, so callers depend on the table and not on the concrete classes. The table
 * has to be filled before use; CheckGameSeams then logs every required gap and reports whether
 * there were none. Later requests test their own entry again, and an empty one yields null or
 * false plus a single log message instead of a call through a null pointer.
 */
#include "game_seams.h"

#include <atomic>
#include <utility>

#include "game_form.h"
#include "game_scene.h"
#include "log.h"

namespace {

// Indexed by enFlowForm, so the order must follow that enum. A name left out at the end would be a
// null pointer, which MissingGameSeams would turn into a std::string.
const char* const kFlowNames[FLOW_FORM_COUNT] = {
    "board", "store", "level screen", "level background", "trophy room", "in-game options",
    "continue box", "credits window", "stage map", "achievements window", "difficulty window", "help window",
    "mini game",
};

const char* const kStartUpNames[STARTUP_SINGLETON_COUNT] = {
    "layer heights", "city data", "cell masks", "chip explosion settings", "match-3 settings", "bonus factory",
    "chip mixer settings", "light manager", "decal manager", "screen object types",
    "bump-lit geometry type",
};

// One notice per missing kind and process.
std::atomic<bool> g_flowNoticed[FLOW_FORM_COUNT];
std::atomic<bool> g_startUpNoticed[STARTUP_SINGLETON_COUNT];

// A null object or parent is a quiet no-op, so an object created without a parent stays unattached
// and the caller has to place it.
void Attach(cGameObject* object, cGameObject* parent, enSeamAttach attach)
{
    if (object == nullptr || parent == nullptr)
        return;
    if (attach == SEAM_ATTACH_NOW)
        object->children().SetOwner(parent, false);
    else
        Singletone<cGameScene>::instance()->SetParent(object, parent);
}

}  // namespace

sGameSeams& GameSeams()
{
    // Built on the first call, so code that runs during static initialisation can already register
    // its entries here.
    static sGameSeams seams;
    return seams;
}

std::vector<std::string> MissingGameSeams()
{
    const sGameSeams& seams = GameSeams();
    std::vector<std::string> missing;
    // An empty trophy room entry is tolerated: it is not listed and does not fail CheckGameSeams,
    // though asking for that form still logs a notice.
    for (int kind = 0; kind < FLOW_FORM_COUNT; ++kind)
        if (kind != FLOW_TROPHY_ROOM && seams.flow_forms[kind] == nullptr)
            missing.push_back(FlowFormName(static_cast<enFlowForm>(kind)));
    for (int kind = 0; kind < STARTUP_SINGLETON_COUNT; ++kind)
        if (seams.startup[kind] == nullptr)
            missing.push_back(StartUpSeamName(static_cast<enStartUpSingleton>(kind)));
    if (seams.help_manager == nullptr)
        missing.push_back("tutorial hints");
    const sBoardSeam& b = seams.board;
    // Each row pairs "is set" with the name to report. A pointer added to sBoardSeam goes
    // unchecked until it gets a row here.
    const std::pair<bool, const char*> board[] = {
        {b.save_profile != nullptr, "board's save"},
        {b.restart != nullptr, "board's restart"},
        {b.physics != nullptr, "board's physics"},
        {b.combo_length != nullptr, "board's combo length"},
        {b.set_help_manager != nullptr, "hand-over of the tutorial hints"},
        {b.level_screen_level != nullptr, "level screen's level"},
        {b.stage_reset != nullptr, "stage map's reset"},
        {b.stage_run != nullptr, "stage map's run"},
        {b.stage_stop != nullptr, "stage map's stop"},
        {b.stage_hide_small_window != nullptr, "stage map's small window"},
        {b.stage_blocked != nullptr, "stage map's door test"},
        {b.stage_load != nullptr, "stage map's loading"},
    };
    for (const auto& seam : board)
        if (!seam.first)
            missing.push_back(seam.second);
    return missing;
}

bool CheckGameSeams()
{
    const std::vector<std::string> missing = MissingGameSeams();
    for (const std::string& name : missing)
        LOG_ERROR("Start-up: this build has no creator for the %s", name.c_str());
    return missing.empty();
}

const char* FlowFormName(enFlowForm kind)
{
    return kind >= 0 && kind < FLOW_FORM_COUNT ? kFlowNames[kind] : "unknown form";
}

const char* StartUpSeamName(enStartUpSingleton kind)
{
    return kind >= 0 && kind < STARTUP_SINGLETON_COUNT ? kStartUpNames[kind] : "unknown step";
}

bool IsSeamFormAvailable(enFlowForm kind)
{
    if (kind < 0 || kind >= FLOW_FORM_COUNT)
        return false;
    if (GameSeams().flow_forms[kind] != nullptr)
        return true;
    // exchange returns the previous value, so only the first caller sees false and logs, even when
    // several threads ask at once.
    if (!g_flowNoticed[kind].exchange(true))
        LOG_MESSAGE("The form flow has no creator for the %s", FlowFormName(kind));
    return false;
}

cGameObject* CreateSeamObject(enFlowForm kind, const std::string& name, cGameObject* parent, enSeamAttach attach)
{
    if (!IsSeamFormAvailable(kind))
        return nullptr;
    // The creator is given a null parent because Attach does the linking afterwards, in the way
    // the caller chose.
    cGameObject* object = GameSeams().flow_forms[kind](name, nullptr);
    Attach(object, parent, attach);
    return object;
}

cGameForm* CreateSeamForm(enFlowForm kind, const std::string& name, cGameObject* parent, enSeamAttach attach)
{
    if (!IsSeamFormAvailable(kind))
        return nullptr;
    cGameObject* object = GameSeams().flow_forms[kind](name, nullptr);
    cGameForm* form = dynamic_cast<cGameForm*>(object);
    // A creator that returns null passes through without an error; only an object of the wrong
    // type is reported.
    if (object != nullptr && form == nullptr) {
        LOG_ERROR("The creator of the %s made no form", FlowFormName(kind));
        // The caller receives null and could never release the object, so it is deleted here,
        // before being attached to anything.
        cGameObject::Delete(object);
        return nullptr;
    }
    Attach(form, parent, attach);
    return form;
}

bool RunStartUpSeam(enStartUpSingleton kind)
{
    if (kind < 0 || kind >= STARTUP_SINGLETON_COUNT)
        return false;
    void (*step)() = GameSeams().startup[kind];
    if (step != nullptr) {
        // True means the step was called, not that it succeeded, as it returns nothing. Repeated
        // calls run it again.
        step();
        return true;
    }
    if (!g_startUpNoticed[kind].exchange(true))
        LOG_MESSAGE("Start-up has no step for the %s", StartUpSeamName(kind));
    return false;
}
