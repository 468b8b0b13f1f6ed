/*
 * Small helpers shared by the bonuses and their effects for sound, level lookups, animation and
 * placing. They take null objects, boards and cells quietly, so callers can pass on whatever a
 * failed lookup gave them. TakeAnimation places a pooled animation but does not start it; that is
 * left to the caller.
 */
#include "bonus_support.h"

#include <algorithm>

#include "board.h"
#include "game_effect.h"
#include "game_object.h"
#include "profile.h"
#include "scene_resource.h"
#include "sound_manager.h"
#include "sound_resource.h"
#include "xml_parameters.h"

void PlayBonusSound(const std::string& name)
{
    Singletone<cSoundManager>::instance()->PlaySound(res_ptr<cSoundResource>(name), false, 0.f, 1.f);
}

int LevelParameter(const std::string& key, int level)
{
    // Levels are stored under the key with a suffix: key "a/b" at level 3 reads "a/b/l3".
    return Singletone<XmlParameters>::instance()->GetInt(key + "/l" + std::to_string(level));
}

int PlayerBonusLevel(const std::string& name)
{
    // Never below 1, even without an active profile.
    return std::max(1, Profile::m_active != nullptr ? Profile::m_active->bonusLevel(name) : 0);
}

bool IsPlayingMotion(const cGameObject* object, const std::string& name)
{
    return object != nullptr && (object->motion().IsPlaying(name) || object->animation().IsPlaying(name));
}

void PlayMotion(cGameObject* object, const std::string& name)
{
    if (object == nullptr)
        return;
    object->motion().Play(name);
    object->animation().Play(name);
}

cGameEffectAnimation* TakeAnimation(cBoard* board, const res_ptr<cSceneResource>& scene, const char* path,
                                    const cMatrix4x4& at)
{
    if (board == nullptr || scene.empty())
        return nullptr;
    const cGameEffectAnimationKey key = path != nullptr ? cGameEffectAnimationKey(board, scene, path, true)
                                                         : cGameEffectAnimationKey(board, scene, true);
    // Checked before the pool is asked, so a missing template yields null and not an empty
    // animation.
    if (key.m_template == nullptr)
        return nullptr;
    cGameEffectAnimation* anim =
        board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cGameEffectAnimationKey>>().Create(key);
    if (anim == nullptr)
        return nullptr;
    anim->geometry().SetLocalMatrix(at);
    // Loaded in place, its motion plays about where it is put.
    anim->motion().ResetOriginalMatrix(false);
    return anim;
}

void ScoreAtCell(const sCell* cell)
{
    // Moves the scorer's position only; no points are added here.
    if (cBoard::sm_this != nullptr && cell != nullptr)
        cBoard::sm_this->GetGameField().GetScorer().SetPosition(cell->m_center);
}

// The scale of 0.01 in z squashes a model almost flat, so its depth hardly reaches into
// neighbouring layers.
cMatrix4x4 FlatAt(const cVector3d& at) { return cMatrix4x4(at, cVector3d(1.f, 1.f, 0.01f)); }
