/*
 * Carries out three bonuses whose effect lies outside the grid: hints, a score multiplier and
 * extra time. Each Apply acts if its conditions hold and ends in Remove whether they did or not.
 * The multiplier splits its work, with Score setting the number on the scorer and Apply only
 * showing the flash. The time adder is asynchronous: Apply just launches a sparkle, and
 * OnTimeAdderEmitterAnimationEnd credits the seconds when it lands, long after the bonus itself
 * has been told to go.
 */
#include "small_bonuses.h"

#include <algorithm>
#include <cmath>

#include "board.h"
#include "bonus_support.h"
#include "fly_object_animator.h"
#include "game_effect.h"
#include "game_field.h"
#include "game_magic_emitter.h"
#include "layer_height.h"
#include "phys_engine2d.h"
#include "profile.h"
#include "scene_resource.h"

const char cHintBonus::sm_typeKey[] = "hint_bonus";
const char cScoreMultiplierBonus::sm_typeKey[] = "score_multiplier_bonus";
const char cTimeAdderBonus::sm_typeKey[] = "time_adder_bonus";

namespace {

// The level is being played.
bool IsPlaying(const cBoard* board) { return board != nullptr && board->m_state == 2; }

}  // namespace

// ---------------------------------------------------------------------------
// cHintBonus

void cHintBonus::Apply(sCell*)
{
    cBoard* board = GetBoard();
    if (IsPlaying(board)) {
        // Looked up at the player's level of this kind, not at m_level of the fired object.
        const int seconds = LevelParameter(sm_typeKey, PlayerBonusLevel(sm_typeKey));
        if (iFieldHints* hints = board->GetGameField().GetParts().hints)
            hints->ShowManyHints(static_cast<float>(seconds));
        PlayBonusSound("hint");
    }
    Remove();
}

// ---------------------------------------------------------------------------
// cScoreMultiplierBonus

int cScoreMultiplierBonus::Multiplier(int level) { return std::max(1, LevelParameter("score_multiplier", level)); }

void cScoreMultiplierBonus::Load()
{
    const int m = LevelParameter("score_multiplier", m_level);
    if (cGameObject* text = children().FindChildRec("text1"))
        text->properties().SetVariable("text", std::to_string(m));
}

void cScoreMultiplierBonus::Score(sCell* cell)
{
    cBoard* board = GetBoard();
    if (board == nullptr || cell == nullptr)
        return;
    Scorer& scorer = board->GetGameField().GetScorer();
    // Multiplier does not go below 1, so a level whose parameter is 0 leaves the score as it is
    // rather than wiping it out.
    scorer.SetMultiplier(Multiplier(m_level));
    scorer.SetPosition(cell->m_center);
}

void cScoreMultiplierBonus::Apply(sCell* cell)
{
    cBoard* board = GetBoard();
    if (board != nullptr && cell != nullptr) {
        const cVector3d at(cell->m_center.x, cell->m_center.y, Singletone<cLayerHeight>::instance()->m_scoreText);
        if (cGameEffectAnimation* flash =
                TakeAnimation(board, res_ptr<cSceneResource>("score_multiplier_effect"), nullptr, FlatAt(at)))
            flash->Start(board, cBonus::kEffect);
    }
    PlayBonusSound("bonus_score");
    Remove();
}

// ---------------------------------------------------------------------------
// cTimeAdderBonus

void cTimeAdderBonus::Apply(sCell* cell)
{
    cBoard* board = GetBoard();
    if (IsPlaying(board) && cell != nullptr) {
        cGameMagicEmitter* sparkle = new cGameMagicEmitter("emitter", board);
        sparkle->SetResource("time_adder_effect");
        PlayMotion(sparkle, cBonus::kEffect);
        // The flight time depends on the distance to the clock, so the picture loops until arrival
        // instead of running out on the way.
        sparkle->animation().SetLoop(cBonus::kEffect, true);

        sFlyObjectDesc flight;
        flight.object = sparkle;
        flight.onArrival = MakeCallback(&OnTimeAdderEmitterAnimationEnd);

        // From the cell to the clock, bowed by a fifth of the way to either
        // side at random.
        const float depth = -500.f;
        sSplineAnimatorCalc path;
        path.from = cVector3d(cell->m_center.x, cell->m_center.y, depth);
        cVector3d end = path.from;
        // Brings the clock's world position into the board's space, in which the cell centres are
        // given. Without a clock the path ends where it starts, its length is 0 and the guarded
        // division below yields no bow.
        if (const cGameObject* clock = board->GetClock())
            end = (clock->geometry().GetCurrentWorld() * board->geometry().inverse()).GetTranslation();
        path.to = cVector3d(end.x, end.y, depth);
        const cVector3d d(path.to.x - path.from.x, path.to.y - path.from.y, 0.f);
        const float length = d.Length();
        const cVector3d u = length > 0.00001f ? d * (1.f / length) : d;
        const float side = math_lib::rand() % 2 == 0 ? 1.f : -1.f;
        // Turns the direction by a quarter and scales it to a fifth of the distance. For a flight
        // from (0, 0) to (100, 0) with side 1 the bow is (0, -20), which puts the control points
        // at (33, -20) and (66, -20).
        const cVector3d bow = cVector3d(u.y, -u.x, 0.f) * (0.2f * length * side);
        path.control1 = path.from + d * 0.33f + bow;
        path.control2 = path.from + d * 0.66f + bow;
        path.speed = kSpeed * world_scale::g_MetersToPixels;
        board->GetFlyAnimator().Animate(flight, path);
        PlayBonusSound("bonus_time");
    }
    Remove();
}

// A sparkle that lands once the level no longer plays (the time is up)
// gives nothing.
void OnTimeAdderEmitterAnimationEnd(sFlyObjectDesc&)
{
    // Checked again on landing because the level may have ended, or the profile gone, during the
    // flight.
    Profile* profile = Profile::m_active;
    if (profile == nullptr || !IsPlaying(cBoard::sm_this))
        return;
    // Read on arrival, so the level that counts is the one the player has now, not the one at
    // launch.
    const int seconds = LevelParameter(cTimeAdderBonus::sm_typeKey, PlayerBonusLevel(cTimeAdderBonus::sm_typeKey));
    profile->GetLevel().AddTime(static_cast<float>(seconds));
    PlayMotion(cBoard::sm_this, "clock_add_time_effect");
}
