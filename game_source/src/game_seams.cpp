#include "game_seams.h"

#include <atomic>

#include "game_form.h"
#include "game_scene.h"
#include "log.h"

namespace {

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
    static sGameSeams seams;
    return seams;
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
    if (!g_flowNoticed[kind].exchange(true))
        LOG_MESSAGE("The form flow leaves out the %s (not in this build)", FlowFormName(kind));
    return false;
}

cGameObject* CreateSeamObject(enFlowForm kind, const std::string& name, cGameObject* parent, enSeamAttach attach)
{
    if (!IsSeamFormAvailable(kind))
        return nullptr;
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
    if (object != nullptr && form == nullptr) {
        LOG_ERROR("The creator of the %s made no form", FlowFormName(kind));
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
        step();
        return true;
    }
    if (!g_startUpNoticed[kind].exchange(true))
        LOG_MESSAGE("Start-up leaves out the %s (not in this build)", StartUpSeamName(kind));
    return false;
}
