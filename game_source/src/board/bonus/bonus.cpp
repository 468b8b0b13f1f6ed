/*
 * Runs the shared life of a bonus: it is built by name, dressed for its level, shown, fired and
 * handed back to its pool. cBonusKey::Create asks the factory for the object and then calls Load,
 * which hangs the level's picture under it. Appear and Remove only start an animation and set a
 * flag; Update polls those flags each frame and makes the next step once the animation is over.
 * Cache fills the board's pools ahead of play, so it has to use the same kinds of key that later
 * requests use.
 */
#include "bonus.h"

#include <algorithm>

#include "block_bonus.h"
#include "board.h"
#include "bonus_factory.h"
#include "color_discard.h"
#include "dynamite.h"
#include "game_effect.h"
#include "game_scene.h"
#include "linear_explosion.h"
#include "phys_engine2d.h"
#include "profile.h"
#include "scene_resource.h"
#include "small_bonuses.h"

// These names go to the motion and the animation player alike, and kEffect is also played by the
// dynamite effect and the colour beams.
const char cBonus::kAppear[] = "bonus_appear";
const char cBonus::kWorking[] = "bonus_working";
const char cBonus::kEffect[] = "effect";
const char cBonus::kDisappear[] = "bonus_disappear";

const char cBonusDummy::sm_typeKey[] = "bonus_dummy";
const char cBlockBonus::sm_typeKey[] = "block_bonus";

namespace {

// A name may belong to a motion, an animation or both, so false means that neither is running.
bool IsPlaying(const cGameObject* object, const char* name)
{
    return object->motion().IsPlaying(name) || object->animation().IsPlaying(name);
}

void Play(cGameObject* object, const char* name)
{
    object->motion().Play(name);
    object->animation().Play(name);
}

void Loop(cGameObject* object, const char* name)
{
    object->motion().SetLoop(name, true);
    object->animation().SetLoop(name, true);
}

// The object made from a template, as a child at the parent's origin.
cGameObject* MakeChild(const sObjectTemplate* t, cGameObject* parent)
{
    cGameObject* child = Singletone<cGameScene>::instance()->CreateObject(t, parent);
    if (child != nullptr)
        child->geometry().SetLocalMatrix(cMatrix4x4::Identity);
    return child;
}

}  // namespace

// ---------------------------------------------------------------------------
// cBonus

cBonus::cBonus(const std::string& name, cGameObject* parent) : cGameObject(name, parent) { }

cBonus::~cBonus() = default;

// Hook for derived kinds, called at the end of Load(scene, level) when the level object is already
// in place.
void cBonus::Load() { }

// By default a bonus leaves the scorer alone; a kind that wants the score shown at its cell
// overrides this.
void cBonus::Score(sCell*) { }

bool cBonus::IsChipDestructionEnabled() { return true; }

void cBonus::OnAdd()
{
    // Both flags are cleared so that a reused bonus does not carry on a transition from its
    // earlier use.
    m_appearing = false;
    m_disappearing = false;
}

void cBonus::OnRemove()
{
    children().SetOwner(nullptr, false);
    // Wherever it fired, it hangs at the origin of the next chip.
    geometry().SetLocalMatrix(cMatrix4x4::Identity);
}

void cBonus::Load(const res_ptr<cSceneResource>& scene, int level)
{
    // A bonus that already has this level keeps its picture, so asking again costs nothing and
    // does not call the Load() hook.
    if (level == m_level)
        return;
    m_level = level;
    // The old picture is dropped before the new one is looked up. If the scene or its "level"
    // template is missing, m_levelObject stays null and the bonus simply has no level picture.
    if (m_levelObject != nullptr)
        m_levelObject->DeleteLater();
    m_levelObject = nullptr;
    if (!scene.empty() && scene->get() != nullptr)
        if (const sObjectTemplate* t = scene->get_by_name("level" + std::to_string(level), scene->get()))
            m_levelObject = MakeChild(t, this);
    Load();
}

void cBonus::Appear()
{
    Play(this, kAppear);
    m_appearing = true;
}

void cBonus::Remove()
{
    Play(this, kDisappear);
    // If nothing by that name started, Update would have no ending to wait for, so the bonus is
    // given back at once. Otherwise m_disappearing leaves that to Update.
    if (!IsPlaying(this, kDisappear)) {
        GiveBack();
        return;
    }
    m_disappearing = true;
}

void cBonus::GiveBack()
{
    // Only a bonus with a manager can return to a pool; one made outside a pool deletes itself
    // instead.
    if (cBaseKeyObjectManager* pool = GetManager())
        pool->Destroy(this);
    else
        DeleteLater();
}

void cBonus::Update(float dt)
{
    // Without an appear animation this is already true on the first Update after Appear, so the
    // bonus goes straight to its working state.
    if (m_appearing && !IsPlaying(this, kAppear)) {
        m_appearing = false;
        // Both names are started and looped together; they last until something else stops them,
        // not for a set time.
        for (const char* name : {kWorking, kEffect}) {
            Play(this, name);
            Loop(this, name);
        }
    }
    // The flag is cleared before GiveBack, so the bonus is returned once per Remove.
    if (m_disappearing && !IsPlaying(this, kDisappear)) {
        m_disappearing = false;
        GiveBack();
    }
    cGameObject::Update(dt);
}

cBoard* cBonus::GetBoard() { return cBoard::sm_this; }

void cBonus::Cache(cBoard* board)
{
    if (board == nullptr)
        return;
    cBoardObjectsManager& pools = board->GetObjectsManager();

    // The dynamite's effects of every level.
    auto& dynamites = pools.GetKeyObjectManager<cKeyObjectManager<cDynamiteEffectKey>>();
    // Effects are keyed by level, so each of the four levels needs its own stock: 4 times 10, or
    // 40 effects.
    for (int level = 1; level <= 4; ++level)
        dynamites.Cache(cDynamiteEffectKey(board, level), 10);

    // The one-shot animations the bonuses start (a scene or template that
    // is not there makes none: they would show nothing), and the beams.
    auto& animations = pools.GetKeyObjectManager<cKeyObjectManager<cGameEffectAnimationKey>>();
    const auto cacheAnimation = [&](const char* sceneName, const char* path, int count) {
        res_ptr<cSceneResource> scene(sceneName);
        // A null path selects the scene as a whole, as for the score multiplier; otherwise the
        // named template inside it is used.
        const cGameEffectAnimationKey key = path != nullptr ? cGameEffectAnimationKey(board, scene, path, true)
                                                            : cGameEffectAnimationKey(board, scene, true);
        if (key.m_template != nullptr)
            animations.Cache(key, count);
    };
    cacheAnimation("color_discard_effect", "color_discard_effect/discard_explode_parent", 30);
    // Every beam template, at its own nominal length.
    auto& discardLines = pools.GetKeyObjectManager<cKeyObjectManager<cColorDiscardLineKey>>();
    for (float distance : cColorDiscardLineKey::kLengths)
        discardLines.Cache(cColorDiscardLineKey(board, distance), 10);
    cacheAnimation("color_discard_effect", "color_discard_effect/lightcore", 5);
    {
        const res_ptr<cSceneResource> scene("linear_explode_effect");
        auto& linearLines = pools.GetKeyObjectManager<cKeyObjectManager<cLinearExplosionLineKey>>();
        // The lengths are listed in metres while the key takes pixels, hence the conversion here.
        for (float metres : cLinearExplosionLineKey::kLengths)
            linearLines.Cache(cLinearExplosionLineKey(board, scene, metres * world_scale::g_MetersToPixels), 5);
    }
    cacheAnimation("linear_explode_effect", "linear_explode_effect/effect_parent", 5);
    cacheAnimation("score_multiplier_effect", nullptr, 5);

    // The offered kinds at the player's levels.
    auto& bonuses = pools.GetKeyObjectManager<cKeyObjectManager<cBonusKey>>();
    for (const std::string& name : Singletone<cBonusFactory>::instance()->GetOfferedNames()) {
        // Without a profile, or at level 0, the level is raised to 1, so a kind not yet upgraded
        // is still stocked with its level 1 form.
        const int level = Profile::m_active != nullptr ? Profile::m_active->bonusLevel(name) : 0;
        bonuses.Cache(cBonusKey(name, std::max(1, level)), 10);
    }
}

// ---------------------------------------------------------------------------
// cBonusKey

cBonusKey::cBonusKey(const std::string& name, int level)
    : m_name(name), m_scene(name + "_level" + std::to_string(level)), m_level(level)
{
}

cBonus* cBonusKey::Create() const
{
    // The factory may give null, so the level is loaded only into a bonus that was really made.
    // The scene name comes from kind and level, for example "dynamite_bonus_level2".
    cBonus* bonus = Singletone<cBonusFactory>::instance()->CreateBonus(m_name);
    if (bonus != nullptr)
        bonus->Load(m_scene, m_level);
    return bonus;
}

// ---------------------------------------------------------------------------
// cBlockBonus

void cBlockBonus::Load()
{
    // The blocking bonus takes its picture from a scene named after its own type, whatever the
    // level; without the scene or its "middle" template it keeps what it had.
    res_ptr<cSceneResource> scene(GetType());
    if (scene.empty() || scene->get() == nullptr)
        return;
    const sObjectTemplate* middle = scene->get_by_name(std::string(GetType()) + "/middle", nullptr);
    if (middle == nullptr)
        return;
    if (cGameObject* made = MakeChild(middle, this))
        m_levelObject = made;
}

// Firing has no effect on the cell: the bonus just plays its way out.
void cBlockBonus::Apply(sCell*) { Remove(); }

// ---------------------------------------------------------------------------
// cBonusFactory

const char* const cBonusFactory::kOfferedNames[6] = {
    "color_discard_bonus", "dynamite_bonus", "linear_explosion_bonus",
    "score_multiplier_bonus", "time_adder_bonus", "hint_bonus",
};
// Kept apart from the offered names, so m_offered does not contain it although the creator can
// still build it.
const char cBonusFactory::kBlockBonus[] = "block_bonus";

// Registration makes a class available to CreateBonus; the name list alone does not. A new offered
// kind therefore needs both an entry in kOfferedNames and a RegisterClass call.
cBonusFactory::cBonusFactory() : m_creator(false), m_offered(std::begin(kOfferedNames), std::end(kOfferedNames))
{
    // The offered kinds in the order of the list, then the blocking bonus.
    m_creator.RegisterClass<cColorDiscardBonus>();
    m_creator.RegisterClass<cDynamiteBonus>();
    m_creator.RegisterClass<cLinearExplosionBonus>();
    m_creator.RegisterClass<cScoreMultiplierBonus>();
    m_creator.RegisterClass<cTimeAdderBonus>();
    m_creator.RegisterClass<cHintBonus>();
    m_creator.RegisterClass<cBlockBonus>();
}

cBonusFactory::~cBonusFactory() = default;

// The name serves twice, as the type to look up and as the new object's own name. The bonus starts
// without a parent.
cBonus* cBonusFactory::CreateBonus(const std::string& name) const { return m_creator.Create(name, name, nullptr); }
