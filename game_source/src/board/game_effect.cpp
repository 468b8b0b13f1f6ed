/*
 * Runs effects that wait for a delay, play and then leave the board. Starting one puts it on the
 * field's live list and under its parent; Update counts a scaled clock up to the delay and fires
 * OnDelayExpired. Stopping a pooled effect hands it back to its pool, any other is deleted later.
 * The animation kind plays a named motion after the delay and can stop itself when that ends, and
 * its key builds such effects from a scene template.
 */
#include "game_effect.h"

#include "board.h"
#include "game_field.h"
#include "game_scene.h"
#include "scene_resource.h"

namespace {

void QueueParent(cGameObject* object, cGameObject* parent)
{
    Singletone<cGameScene>::instance()->SetParent(object, parent, cCallback<cGameObject*>());
}

// Shows a template in an effect: loaded into it, or as a child made from it.
cGameObject* Show(cGameEffectAnimation* effect, const sObjectTemplate* t, bool inPlace)
{
    // In place the effect itself becomes the shown object. The qualified call is needed because
    // the effect's own three-argument Load hides the base one.
    if (inPlace) {
        effect->cGameObject::Load(t);
        return effect;
    }
    return Singletone<cGameScene>::instance()->CreateObject(t, effect);
}

}  // namespace

// ---------------------------------------------------------------------------
// cGameEffect

cGameEffect::cGameEffect(cBoard* board) : cGameObject("effect", nullptr), m_board(board)
{
    SetAction("stop", MakeCallback(this, &cGameEffect::OnStop));
    SetEnable(false);
}

// Leaves the live list here too, so that the field keeps no pointer to a dead effect.
cGameEffect::~cGameEffect() { Unregister(); }

cGameField* cGameEffect::gameField() const { return m_board != nullptr ? &m_board->GetGameField() : nullptr; }

void cGameEffect::Unregister()
{
    if (cInterfaceHandler<cGameEffect>* list = GetHandler())
        list->Remove(this);
}

void cGameEffect::DoStart(cGameObject* parent)
{
    m_clock = 0.f;
    m_delayExpired = false;
    if (!IsRegistered())
        if (cGameField* field = gameField())
            field->GetLiveEffects().Add(this);
    QueueParent(this, parent);
    // A delay of 0 passes at once (0 <= 0), so the effect begins in the starting call; a delay of
    // 0.5 is left to Update.
    if (!m_delayExpired && m_delay <= m_clock) {
        OnDelayExpired();
        m_delayExpired = true;
    }
}

void cGameEffect::Update(float dt)
{
    // The factor scales both the delay and the playback: at 2, a delay of 1 passes after 0.5 of
    // unscaled time.
    m_frameTime = m_speedFactor == 1.f ? dt : dt * m_speedFactor;
    m_clock += m_frameTime;
    if (!m_delayExpired && m_clock >= m_delay) {
        // OnDelayExpired may end the effect's life, after which no member may be touched.
        cLifeGuard life(this);
        OnDelayExpired();
        if (!life)
            return;
        m_delayExpired = true;
    }
    cGameObject::Update(m_frameTime);
}

void cGameEffect::DoStop()
{
    // Off the list first, since the deletion itself comes later.
    Unregister();
    DeleteLater();
}

// ---------------------------------------------------------------------------
// cManagableGameEffect

cManagableGameEffect::cManagableGameEffect(cBoard* board) : cGameEffect(board) { }

cManagableGameEffect::~cManagableGameEffect() = default;

void cManagableGameEffect::DoStop()
{
    // Without a pool (made outside one, or its pool is gone) the effect
    // stops as a plain one: deleting it here would pull it from under its
    // own update.
    if (cBaseKeyObjectManager* pool = GetManager())
        pool->Destroy(this);
    else
        cGameEffect::DoStop();
}

// Clears what the previous use left, so a delay must be set after this and before the start.
void cManagableGameEffect::OnAdd()
{
    m_tag = 0;
    m_delay = 0.f;
    SetVisible(true);
}

void cManagableGameEffect::OnRemove()
{
    Unregister();
    QueueParent(this, nullptr);
    SetVisible(false);
}

// ---------------------------------------------------------------------------
// cGameEffectAnimation

cGameEffectAnimation::cGameEffectAnimation(cBoard* board) : cManagableGameEffect(board) { }

cGameEffectAnimation::~cGameEffectAnimation() = default;

void cGameEffectAnimation::Load(const res_ptr<cSceneResource>& scene, const sObjectTemplate* t, bool inPlace)
{
    // The scene is held along with the template, which comes out of it.
    m_scene = scene;
    m_template = t;
    if (t != nullptr)
        m_animated = Show(this, t, inPlace);
}

void cGameEffectAnimation::Start(cGameObject* parent, const std::string& motion)
{
    // Stored before DoStart, which with no delay plays the motion at once.
    m_motion = motion;
    DoStart(parent);
}

void cGameEffectAnimation::Start(cGameObject* parent) { Start(parent, std::string()); }

void cGameEffectAnimation::DoStart(cGameObject* parent) { cManagableGameEffect::DoStart(parent); }

void cGameEffectAnimation::OnDelayExpired()
{
    motion().Play(m_motion);
    animation().Play(m_motion);
}

void cGameEffectAnimation::Update(float dt)
{
    cLifeGuard life(this);
    cManagableGameEffect::Update(dt);
    if (!life)
        return;
    // The clock test keeps a waiting effect alive, as nothing plays before the delay is over.
    // Without a motion name the effect stays until it is stopped from elsewhere.
    if (m_stopWhenDone && GetClock() >= m_delay && !m_motion.empty() && !motion().IsPlaying(m_motion) &&
        !animation().IsPlaying(m_motion))
        DoStop();
}

void cGameEffectAnimation::OnAdd()
{
    m_stopWhenDone = true;
    cManagableGameEffect::OnAdd();
}

// ---------------------------------------------------------------------------
// cGameEffectAnimationKey

cGameEffectAnimationKey::cGameEffectAnimationKey(cBoard* board, const res_ptr<cSceneResource>& scene,
                                                 const std::string& name, bool inPlace)
    : m_board(board), m_scene(scene), m_template(scene ? scene->get_by_name(name, nullptr) : nullptr), m_inPlace(inPlace)
{
}

// A null name becomes an empty one, because a std::string must not be built from null.
cGameEffectAnimationKey::cGameEffectAnimationKey(cBoard* board, const res_ptr<cSceneResource>& scene, const char* name,
                                                 bool inPlace)
    : cGameEffectAnimationKey(board, scene, std::string(name != nullptr ? name : ""), inPlace)
{
}

cGameEffectAnimationKey::cGameEffectAnimationKey(cBoard* board, const res_ptr<cSceneResource>& scene, bool inPlace)
    : m_board(board), m_scene(scene), m_template(scene ? scene->get() : nullptr), m_inPlace(inPlace)
{
}

// Each call makes a new effect that is loaded but not started. With a null template it still
// returns one, with nothing loaded to show.
cGameEffectAnimation* cGameEffectAnimationKey::Create() const
{
    cGameEffectAnimation* effect = new cGameEffectAnimation(m_board);
    effect->Load(m_scene, m_template, m_inPlace);
    return effect;
}
