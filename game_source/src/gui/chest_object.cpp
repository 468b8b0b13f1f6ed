#include "chest_object.h"

#include "game_scene.h"
#include "levels.h"
#include "object_text.h"
#include "platform_manager.h"
#include "scene_resource.h"
#include "screen_tools.h"

ChestObject::ChestObject(const std::string& name, cGameObject* parent) : cGameObject(name, parent) { }

ChestObject::~ChestObject() = default;

void ChestObject::Init(bool levelScreen)
{
    m_chestSceneName = levelScreen ? "window_timedstat_chests_level_screen" : "window_timedstat_chests";
    m_chestScene = m_chestSceneName;
    m_coinScene = levelScreen ? "coins_timedstat_level_screen" : "coins_timedstat";
}

void ChestObject::LoadChest(int medals)
{
    if (medals == m_medalCount)
        return;
    m_medalCount = medals;
    if (!m_chestScene || m_chestScene->get() == nullptr)
        return;
    // The variant before goes with its coins.
    m_coins.clear();
    while (!children().empty())
        cGameObject::Delete(children()[children().size() - 1]);
    if (const sObjectTemplate* variant = m_chestScene->get_by_name(Numbered(m_chestSceneName + "/chest_", medals), nullptr))
        Load(variant);
    geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, 0.f), cVector3d(1.f, 1.f, 0.1f)));
}

std::string ChestObject::MedalLabel(int score)
{
    const std::string number = Numbered("", score);
    return Singletone<PlatformManager>::instance()->GetTargetPlatform() == 1 ? number : number + "k";
}

cGameObject* ChestObject::LoadMedal(int index, int score)
{
    if (index < 0)
        return nullptr;
    const std::size_t at = static_cast<std::size_t>(index);
    cGameObject* placement = children().FindChildRec(Numbered("medal_placement_", index + 1));
    cGameObject* coin = nullptr;
    if (at < m_coins.size() && m_coins[at].coin != nullptr && m_coins[at].score == score) {
        coin = m_coins[at].coin;
    } else {
        const int kind = Singletone<Levels>::instance()->GetMedalId(score);
        const sObjectTemplate* t = nullptr;
        if (m_coinScene && m_coinScene->get() != nullptr)
            t = m_coinScene->get_by_name(Numbered("medal_", kind), m_coinScene->get());
        // Without its placement the coin stays on the chest, which owns it.
        if (t != nullptr)
            coin = Singletone<cGameScene>::instance()->CreateObject(t, placement != nullptr ? placement : this);
        if (coin != nullptr)
            coin->geometry().SetLocalMatrix(cMatrix4x4::Identity);
        if (m_coins.size() <= at)
            m_coins.resize(at + 1);
        cGameObject::Delete(m_coins[at].coin);
        m_coins[at].coin = coin;
        m_coins[at].score = score;
    }
    const std::string label = MedalLabel(score);
    if (coin != nullptr)
        if (cGameObject* text = coin->children().FindChildRec("text_medal")) {
            text->properties().SetVariable("text_id", "");
            text->properties().SetVariable("text", label);
        }
    SetObjectText(children().FindChildRec(Numbered("chest_medal_text_", index + 1)),
                  std::wstring(label.begin(), label.end()));
    return coin;
}

void ChestObject::LoadByLevel(int level)
{
    m_level = level;
    const TimedLevelDesc* desc = Singletone<Levels>::instance()->FindTimedById(level);
    if (desc == nullptr)
        return;
    LoadChest(static_cast<int>(desc->medals.size()));
    for (std::size_t i = 0; i < desc->medals.size(); ++i)
        LoadMedal(static_cast<int>(i), desc->medals[i]);
}
