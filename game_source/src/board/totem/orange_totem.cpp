/*
 * Adds seconds to the running level by sending a trail from the totem's figure to the board's
 * clock. Activate reads the seconds, takes an effect from the board's pool and fills in its delay
 * and seconds before Start places it. When the delay is over the trail flies, and its landing adds
 * the time and stops the effect. Because effects are reused, a ticket ties each landing to the use
 * that launched it.
 */
#include "orange_totem.h"

#include "board.h"
#include "game_magic_emitter.h"
#include "game_scene.h"
#include "log.h"
#include "phys_engine2d.h"
#include "profile.h"
#include "scene_resource.h"
#include "xml_parameters.h"

namespace {

const char kEffect[] = "effect";
// The trail's speed, metres a second.
constexpr float kTrailSpeed = 10.f;

}  // namespace

// ---------------------------------------------------------------------------
// cOrangeTotemEffect

cOrangeTotemEffect::cOrangeTotemEffect(cBoard* board) : cManagableGameEffect(board)
{
    // Without the scene the effect object stays null; Activate checks for that and hands the
    // effect back unstarted.
    res_ptr<cSceneResource> scene("orange_totem_effect");
    if (!scene.empty() && scene->get() != nullptr)
        m_effectObject = Singletone<cGameScene>::instance()->CreateObject(scene->get(), this);
}

cOrangeTotemEffect::~cOrangeTotemEffect() = default;

void cOrangeTotemEffect::Start(cGameObject* parent, const cVector3d& start)
{
    m_start = start;
    if (m_effectObject != nullptr) {
        m_effectObject->geometry().SetLocalMatrix(cMatrix4x4(start));
        m_effectObject->geometry().MarkMatrixChanged();
    }
    cTotem::PlayBoth(this, kEffect);
    motion().Stop(kEffect);
    animation().Stop(kEffect);
    DoStart(parent);
}

void cOrangeTotemEffect::OnDelayExpired()
{
    cBoard* board = GetBoard();
    if (board == nullptr)
        return;
    cGameMagicEmitter* trail = new cGameMagicEmitter("emitter", board);
    trail->properties().SetVariable("emitter", "orange_totem_effect1");
    cTotem::PlayBoth(m_effectObject, kEffect);
    cTotem::PlayBoth(trail, kEffect);
    trail->animation().SetLoop(kEffect, true);

    // The clock's world matrix times the inverse of the board's gives its place in board space.
    // With no clock the target stays at m_start.
    cVector3d to = m_start;
    if (const cGameObject* clock = board->GetClock())
        to = (clock->geometry().GetCurrentWorld() * board->geometry().GetCurrentWorld().GetInverse()).GetTranslation();
    const cVector3d d(to.x - m_start.x, to.y - m_start.y, 0.f);
    // The sideways push is d turned by a right angle and cut to a fifth, on a random side: d =
    // (300, 400) gives (80, -60) or (-80, 60), a push of 100 over a distance of 500.
    const float side = math_lib::rand() % 2 == 0 ? 1.f : -1.f;
    const sSplineAnimatorCalc path = TotemPath(
        m_start, to, cVector3d(0.2f * d.y, -0.2f * d.x, 0.f) * side, kTrailSpeed * world_scale::g_MetersToPixels);

    sFlyObjectDesc flight;
    flight.trail = trail;
    flight.onArrival = GuardedArrival(this, &cOrangeTotemEffect::OnEmitterAnimationEnd);
    flight.faceFlight = false;
    // Issue writes the tag into the flight, so it has to come before Animate is given the flight.
    m_ticket.Issue(flight);
    board->GetFlyAnimator().Animate(flight, path);
    cTotem::PlaySound("totemorange");
}

void cOrangeTotemEffect::OnEmitterAnimationEnd(sFlyObjectDesc& desc)
{
    // A flight of an earlier use (the effect was taken back meanwhile).
    if (!m_ticket.Take(desc))
        return;
    cBoard* board = GetBoard();
    // In any state but 2 the landing adds no time, yet the DoStop below still runs and ends the
    // effect.
    if (board != nullptr && board->m_state == 2) {
        if (Profile::m_active != nullptr)
            Profile::m_active->GetLevel().AddTime(m_seconds);
        cTotem::PlayBoth(board, "clock_add_time_effect");
    }
    DoStop();
}

void cOrangeTotemEffect::OnRemove()
{
    // An effect taken back before its trail lands must stop waiting for it, or the late landing
    // could add time.
    m_ticket.Clear();
    cManagableGameEffect::OnRemove();
}

// ---------------------------------------------------------------------------
// cOrangeTotem

cOrangeTotem::cOrangeTotem(const std::string& name, cGameObject* parent) : cTotem(name, parent)
{
    m_color = CHIP_ORANGE;
}

cOrangeTotem::~cOrangeTotem() = default;

void cOrangeTotem::Load(int level)
{
    cTotem::Load(level);
    m_effectStart = FindInFigure("orangeeffect_start");
    if (cBoard* board = GetBoard(); board != nullptr && IsOwned())
        board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cOrangeTotemEffectKey>>().Cache(
            cOrangeTotemEffectKey(board), 2);
}

void cOrangeTotem::Activate()
{
    cTotem::Activate();
    cBoard* board = GetBoard();
    if (board == nullptr)
        return;
    // The base call above has already run, so an activation refused here still went through it.
    if (m_effectStart == nullptr || board->GetClock() == nullptr) {
        LOG_ERROR("the orange totem has no \"%s\"; no time is added",
                  m_effectStart == nullptr ? "orangeeffect_start" : "clock");
        return;
    }
    std::string key;
    CreateVariableName("add", key);
    const float seconds = static_cast<float>(Singletone<XmlParameters>::instance()->GetInt(key));
    auto& pool = board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cOrangeTotemEffectKey>>();
    cOrangeTotemEffect* effect = pool.Create(cOrangeTotemEffectKey(board));
    if (effect == nullptr)
        return;
    if (effect->GetEffectObject() == nullptr) {
        LOG_ERROR("the scene \"orange_totem_effect\" is missing; no time is added");
        // The effect was never started, so it goes back to the pool directly and not through
        // DoStop.
        pool.Destroy(effect);
        return;
    }
    effect->m_delay = ReadDelay(m_effectStart);
    effect->m_seconds = seconds;
    effect->Start(board, StartPoint(m_effectStart));
}
