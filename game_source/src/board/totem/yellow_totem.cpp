/*
 * Gives the player points by sending a trail from the totem to the score display. The totem fills
 * in the start, delay, points and frenzy flag and starts the effect; after the delay the trail
 * flies, and the points are added when it lands. The effect then stops itself.
 */
#include "yellow_totem.h"

#include "board.h"
#include "game_magic_emitter.h"
#include "log.h"
#include "profile.h"
#include "sand.h"
#include "xml_parameters.h"

// ---------------------------------------------------------------------------
// cYellowTotemEffect

cYellowTotemEffect::cYellowTotemEffect(cBoard* board) : cGameEffect(board) { }

cYellowTotemEffect::~cYellowTotemEffect() = default;

void cYellowTotemEffect::OnDelayExpired()
{
    cBoard* board = GetBoard();
    if (board == nullptr)
        return;
    cGameMagicEmitter* trail = new cGameMagicEmitter("emitter", board);
    trail->SetResource("wealth_emitter");
    cTotem::PlayBoth(trail, "effect");

    cGameObject* score = board->GetScore();
    const cVector3d to = score->geometry().GetLocalMatrix().GetTranslation();
    // The sideways shift is the flight vector turned by a right angle and cut to a fifth. From (0,
    // 0) to (10, 0) it is (0, 2), and the speed is 10.
    const cVector3d d(to.x - m_start.x, to.y - m_start.y, 0.f);
    // The length as the speed: one second, however far.
    const sSplineAnimatorCalc path = TotemPath(m_start, to, cVector3d(-0.2f * d.y, 0.2f * d.x, 0.f), d.Length());

    sFlyObjectDesc flight;
    flight.trail = trail;
    flight.onArrival = GuardedArrival(this, &cYellowTotemEffect::OnArrive);
    flight.faceFlight = false;
    board->GetFlyAnimator().Animate(flight, path);
    cTotem::PlayBoth(score, "score_by_totem");
    cTotem::PlaySound("totemyellow");
}

void cYellowTotemEffect::OnArrive(sFlyObjectDesc&)
{
    // The score rises on landing, not at activation, so an effect stopped before that adds
    // nothing.
    if (Profile::m_active != nullptr)
        Profile::m_active->GetLevel().m_score += m_points;
    cBoard* board = GetBoard();
    if (m_frenzy && board != nullptr) {
        cTotem::PlayBoth(board->GetScore(), "score_frenzy_by_totem");
        if (cSand* sand = board->GetSand())
            sand->ScoreFrenzy(true);
    }
    DoStop();
}

// ---------------------------------------------------------------------------
// cYellowTotem

cYellowTotem::cYellowTotem(const std::string& name, cGameObject* parent) : cTotem(name, parent)
{
    // Has to be set before Init, which registers the totem under this colour.
    m_color = CHIP_YELLOW;
}

cYellowTotem::~cYellowTotem() = default;

void cYellowTotem::Load(int level)
{
    cTotem::Load(level);
    m_effectStart = FindInFigure("effect_parent");
}

void cYellowTotem::Activate()
{
    // Comes before the key is built, because it raises the activation number in it. The activation
    // is therefore counted even if the start node turns out to be missing.
    cTotem::Activate();
    cBoard* board = GetBoard();
    if (board == nullptr)
        return;
    if (m_effectStart == nullptr) {
        LOG_ERROR("the yellow totem has no \"effect_parent\"; no points are given");
        return;
    }
    std::string key;
    CreateVariableName("add", key);
    cYellowTotemEffect* effect = new cYellowTotemEffect(board);
    effect->m_start = StartPoint(m_effectStart);
    effect->m_delay = ReadDelay(m_effectStart);
    effect->m_points = Singletone<XmlParameters>::instance()->GetInt(key);
    // From level 2 on, the landing also starts the score frenzy on the sand, if the board has any.
    effect->m_frenzy = GetLevel() > 1;
    effect->DoStart(board);
}
